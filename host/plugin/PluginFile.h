// A plug-in file checked before dlopen sees it.
//
// dlopen's messages are terse about the common mistakes, and the loader
// trusts the file's headers: a segment cut short or moved, a dynamic
// section out of place, a hash table of the wrong shape make it fault
// instead of failing. So the file is read first, as the loader would map
// it, and refused in one line when anything it relies on is out of place.
#pragma once

#include <filesystem>

namespace umbra {

// Throws a HostError (status 1) "<file>: <cause>" when the file is missing,
// is no regular file, is no shared library for this machine, or is a
// damaged one: its ELF header, program headers, section headers or
// dynamic section do not describe a library the loader can map; and
// "<file> carries no plug-in interface version: ..." or "<file> was built
// for Umbra's plug-in interface N, this is M: ..." when its note (see
// PluginInterface.h) is missing or names another version.
void check_plugin_file(const std::filesystem::path& file);

}  // namespace umbra
