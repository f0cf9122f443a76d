// Where the running program lives: its own file, and the build tree it runs
// from, if it is a build's own program.
#pragma once

#include <filesystem>

namespace umbra {

// The running program's file, links resolved; empty when the system does
// not tell.
std::filesystem::path program_file();

// The file the build leaves in its bin folder beside the program (see
// host/CMakeLists.txt); an installation has none.
inline constexpr const char* kBuildTreeMark = "umbra-build-tree";

// The top of the build tree when the running program sits in a build's bin
// folder (the mark beside it), else empty. Only such a program searches the
// build's folders (its plug-ins, its web program): an installed one must
// not, since the build tree may since have been deleted and made again by
// someone else.
std::filesystem::path build_tree();

// How the program starts itself again (a module's process, the saver's
// modules): from kOwnProgramFile, the very version that runs even once a
// newer one is installed, with kProgramName as its argv[0], so that `ps`
// shows `umbra run …`.
constexpr const char* kOwnProgramFile = "/proc/self/exe";
constexpr const char* kProgramName = "umbra";

// Called first thing: a program started from kOwnProgramFile is named
// "exe" by the kernel (what `ps`, `top` and `pgrep` show); it takes
// kProgramName instead.
void take_program_name();

}  // namespace umbra
