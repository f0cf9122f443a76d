// The gallery's page: one card per module with its panel's title and
// credits, its view, a control per setting of its default record (made
// from the module's settings description where it has one), and the
// `umbra settings` line that gives the settings shown.
#pragma once

#include <string>
#include <vector>

#include "base/ViewSize.h"
#include "settings/SettingsDescription.h"

namespace umbra {

// One line of a settings record: "<name> <type> <value>".
struct GalleryField {
  std::string name;
  std::string type;   // int32, bool, float, double, color or data:<hex>
  std::string value;  // as `umbra settings` prints it
  // Label, meaning, unit, range or choices, and whether the module reads
  // it; only the name and type for a module without a description.
  KeyDescription key;
};

struct GalleryCard {
  std::string module;
  std::string title;
  std::string credits;
  std::vector<GalleryField> fields;
  // The `umbra settings` line that gives the settings shown (SettingsLine.h).
  std::string command;
  // A live card runs in the page; any other shows `picture`, a recorded
  // animation (a path relative to the page).
  bool live = false;
  std::string picture;
};

struct GalleryPageSetup {
  ViewSize size;
  double recordedSeconds = 0;
  // Why some or all cards are recorded: empty when all are live.
  std::string recordedReason;
};

// Splits "<name> <type> <value>" at its first two blanks.
GalleryField parse_field_line(const std::string& line);

// The whole page (HTML). Live cards need gallery.js and umbra-web.js beside
// it, recorded ones their pictures; gallery.css styles both.
std::string gallery_page(const std::vector<GalleryCard>& cards, const GalleryPageSetup& setup);

}  // namespace umbra
