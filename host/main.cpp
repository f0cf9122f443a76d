#include "CommandLine.h"

int main(int argc, char** argv) { return umbra::run_command_line(argc, argv); }
