// Where the running program lives: its own file, and whether it is the
// program of the build tree it was compiled in.
#pragma once

#include <filesystem>

namespace umbra {

// The running program's file, links resolved; empty when the system does
// not tell.
std::filesystem::path program_file();

// Whether the running program sits in its build's bin folder. Only such a
// program searches the build's folders (its plug-ins, its web program): an
// installed one must not, since the build tree may since have been deleted
// and made again by someone else.
bool runs_from_build_tree();

}  // namespace umbra
