/*
 * Declares the gallery subcommand on a parser owned by the caller and, after the parse, passes the
 * collected options to gallery_command.
 */
#include "cli/GalleryCommandLine.h"

#include <CLI/CLI.hpp>

namespace umbra {

const char* const kGalleryUsage = "umbra gallery DIR [--force]";

GalleryCommandLine::GalleryCommandLine(CLI::App& app) {
  fGallery = app.add_subcommand(
      "gallery",
      "write a web page with every module: live in the browser where the WebAssembly program was built "
      "(else recorded animations)");
  // The parser writes into this object's own fields, so it must stay in place from construction
  // until the parse is over.
  fGallery->add_option("DIR", fDir, "the folder to write (made when missing)")->required();
  fGallery->add_flag("--force", fOptions.force,
                     "write into a folder that is not empty: the gallery's files replace those of the same "
                     "name, other files are kept (default: refuse)");
}

const char* GalleryCommandLine::Usage() const { return fGallery->parsed() ? kGalleryUsage : nullptr; }

bool GalleryCommandLine::Given() const { return fGallery->parsed(); }

int GalleryCommandLine::Run() {
  // The folder is parsed as text and only copied into the options here.
  fOptions.dir = fDir;
  return gallery_command(fOptions);
}

}  // namespace umbra
