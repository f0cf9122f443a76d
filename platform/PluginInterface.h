// The plug-in interface version, and the note that carries it in a plug-in.
//
// A plug-in compiles the platform's inline paths (the canvas's pixel order
// and its records of change among them) into its own code, so one built
// against another layout would draw wrong colours or mark the wrong pixels.
// Every file that includes ScreenSaver.h (every plug-in, since its factory
// returns a BScreenSaver) is stamped with the version in an ELF note, which
// the host reads from the file before loading it: nothing to export,
// nothing for the module to call.
//
// This number is the one home of the interface version: the build reads it
// from here for the platform library's SONAME and the kit's package
// version. Raise it whenever a plug-in built against the old headers would
// misbehave with the new platform.
#pragma once

#define UMBRA_PLUGIN_INTERFACE 3

// The note: owner "Umbra", type 1, the version as a 32-bit number. In a
// group of its own per version, so that a plug-in made of many files keeps
// one copy.
#define UMBRA_PLUGIN_INTERFACE_NOTE_TYPE 1
#define UMBRA_PLUGIN_INTERFACE_STRING2(v) #v
#define UMBRA_PLUGIN_INTERFACE_STRING(v) UMBRA_PLUGIN_INTERFACE_STRING2(v)
#define UMBRA_STAMP_PLUGIN_INTERFACE(version)                                                             \
  asm(".pushsection .note.umbra.interface,\"aG\",%note,umbra.interface." UMBRA_PLUGIN_INTERFACE_STRING(  \
      version) ",comdat\n"                                                                               \
               ".balign 4\n"                                                                             \
               ".long 6\n"                                                                               \
               ".long 4\n"                                                                               \
               ".long " UMBRA_PLUGIN_INTERFACE_STRING(UMBRA_PLUGIN_INTERFACE_NOTE_TYPE) "\n"               \
               ".asciz \"Umbra\"\n"                                                                      \
               ".balign 4\n"                                                                             \
               ".long " UMBRA_PLUGIN_INTERFACE_STRING(version) "\n"                                        \
               ".popsection\n")
