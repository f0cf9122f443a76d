/*
 * Builds the gallery's HTML page as one string, which the caller stores. gallery_page writes the
 * head and the notices, then has write_card add each card, and that calls write_control for each
 * setting. Values reach the controls in the unit shown, with data- attributes that carry what is
 * needed to get back to the stored form. parse_field_line stands apart: it turns a line of text
 * into a field such as the cards hold.
 */
#include "gallery/GalleryPage.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "settings/ShownUnit.h"

namespace umbra {

namespace {

// Replaces both kinds of quotes too, so that the result fits in an attribute's value as well as
// between tags. Text must pass through once only: a second pass would turn "&lt;" into "&amp;lt;".
std::string escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// A path segment as a URL keeps it: unreserved bytes as they are, the rest
// percent-encoded.
std::string url_segment(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // Taken as unsigned, a byte above 127 still gives digit indexes from 0 to 15. A space (0x20)
  // becomes "%20", and the two UTF-8 bytes of "é" become "%C3%A9".
  for (const unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

// Encodes between the slashes and keeps the slashes themselves, so "webp/a b.webp" becomes
// "webp/a%20b.webp".
std::string url_path(const std::string& path) {
  std::string out;
  size_t begin = 0;
  while (true) {
    const size_t slash = path.find('/', begin);
    out += url_segment(path.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin));
    if (slash == std::string::npos) break;
    out += '/';
    begin = slash + 1;
  }
  return out;
}

// "#rrggbbaa" as the colour picker's "#rrggbb" and the alpha it cannot show.
bool colour_value(const std::string& value, std::string* hex, unsigned* alpha) {
  unsigned r, g, b, a;
  char extra;
  // The %c at the end raises the count to 5 when characters are left over, so exactly 4 means that
  // the text was used up. "#ff800040" gives "#ff8000" and alpha 64. The outputs are written only
  // on success.
  if (value.size() != 9 || value[0] != '#' ||
      std::sscanf(value.c_str(), "#%2x%2x%2x%2x%c", &r, &g, &b, &a, &extra) != 4)
    return false;
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", r, g, b);
  *hex = text;
  *alpha = a;
  return true;
}

// The unit a number shows in, by the rule the editor keeps too.
ShownUnit unit_of(const GalleryField& field) {
  // The field's value takes part in choosing the unit, not the key alone; text that is no number
  // counts as 0.
  return shown_unit(field.key, std::strtod(field.value.c_str(), nullptr));
}

// "min=\"0\" max=\"100\"" as the key's description bounds it, in the unit
// shown.
std::string range_attributes(const KeyDescription& key, const ShownUnit& unit) {
  std::string out;
  // A bound the description lacks gets no attribute, so the browser leaves that side open. Bounds
  // are converted like the value, or the two would not compare in the input.
  if (key.min) out += " min=\"" + shown_value(unit, *key.min) + "\"";
  if (key.max) out += " max=\"" + shown_value(unit, *key.max) + "\"";
  return out;
}

// What the label's tooltip says: the meaning, then the range and unit.
std::string tooltip(const KeyDescription& key, const ShownUnit& unit) {
  std::string text = key.meaning;
  // A key with choices gets no range, since its drop-down already lists what is possible. With the
  // unit ms the text ends in "Range: ... ms." when there is a range and in "Unit: ms." when there
  // is none.
  const std::string range = key.choices.empty() ? shown_range_text(key, unit) : std::string();
  if (!range.empty() || !unit.unit.empty()) {
    text += text.empty() ? "" : " ";
    const std::string shown = unit.unit.empty() ? "" : " " + unit.unit;
    text += range.empty() ? "Unit:" + shown + "." : "Range: " + range + shown + ".";
  }
  return text;
}

std::string choice_list(const GalleryField& field, const std::string& common) {
  std::string out = "<select" + common + ">";
  bool listed = false;
  for (const KeyChoice& c : field.key.choices) {
    const std::string value = std::to_string(c.value);
    // The comparison is of text, not of numbers: "3" selects the choice 3, while "03" matches none
    // and is added below as an option of its own.
    const bool chosen = value == field.value;
    listed = listed || chosen;
    out += "<option value=\"" + value + "\"" + (chosen ? " selected" : "") + ">" + escape(c.name) + "</option>";
  }
  // A default the description does not list is still shown as it is.
  if (!listed) out += "<option value=\"" + escape(field.value) + "\" selected>" + escape(field.value) + "</option>";
  return out + "</select>";
}

void write_control(std::ostringstream& out, const GalleryField& field, bool live) {
  const KeyDescription& key = field.key;
  const std::string name = escape(field.name);
  const std::string type = escape(field.type);
  // Every kind of control gets these, the hidden one too, so name and type can be read from each
  // alike. A recorded picture cannot follow a change, hence "disabled" on cards that are not live.
  const std::string common = " name=\"" + name + "\" data-type=\"" + type + "\"" + (live ? "" : " disabled");
  const bool numeric = field.type == "int32" || field.type == "float" || field.type == "double";
  const ShownUnit unit = numeric ? unit_of(field) : ShownUnit{key.unit, 1, 0};
  std::string input;
  std::string hex;
  unsigned alpha = 255;
  // `input` stays empty for an unused key, for a type without a branch here and for a colour that
  // does not parse. All of these end as the hidden input below, which carries the stored value
  // unconverted.
  if (!key.used) {
    // A key the module never reads has nothing to show; it goes back to the
    // module unchanged, as the fields the page has no control for.
  } else if (field.type == "int32" && !key.choices.empty()) {
    input = choice_list(field, common);
  } else if (numeric) {
    // A time in ms or s: the page converts what is typed to the stored µs
    // (data-scale of them a shown unit, at most data-decimals decimals).
    std::string step = field.type == "int32" ? "1" : "any";
    std::string value = field.value;
    std::string scaled;
    // With a scale of 1 the stored text is shown untouched. Otherwise a whole stored number may
    // show as a fraction, as 2500 µs does as 2.5 ms, and a step of 1 would make the browser refuse
    // it; "any" allows it.
    if (unit.scale != 1) {
      step = "any";
      value = shown_value(unit, std::strtod(field.value.c_str(), nullptr));
      scaled = " data-scale=\"" + std::to_string(unit.scale) + "\" data-decimals=\"" +
               std::to_string(unit.decimals) + "\"";
    }
    input = "<input type=\"number\" step=\"" + step + "\"" + common + scaled + range_attributes(key, unit) +
            " value=\"" + escape(value) + "\">";
  } else if (field.type == "bool") {
    input = "<input type=\"checkbox\"" + common + (field.value == "true" ? " checked" : "") + ">";
  } else if (field.type == "color" && colour_value(field.value, &hex, &alpha)) {
    input = "<input type=\"color\"" + common + " value=\"" + hex + "\" data-alpha=\"" + std::to_string(alpha) + "\">";
  }
  if (input.empty()) {
    out << "      <input type=\"hidden\"" << common << " value=\"" << escape(field.value) << "\">\n";
    return;
  }
  const std::string title = tooltip(key, unit);
  // A drop-down takes the whole width of the card, so that its choice is
  // not cut short.
  const bool choice = input.rfind("<select", 0) == 0;
  out << "      <label" << (choice ? " class=\"choice\"" : "") << (title.empty() ? "" : " title=\"" + escape(title) + "\"")
      << "><span class=\"name\">";
  if (!key.label.empty()) out << escape(key.label) << " ";
  out << "<code>" << name << "</code></span><span class=\"value\">" << input;
  if (!unit.unit.empty()) out << "<span class=\"unit\">" << escape(unit.unit) << "</span>";
  out << "</span></label>\n";
}

std::string seconds_text(double seconds) {
  char text[32];
  // %g drops needless zeros: 10.0 reads "10" and 2.5 reads "2.5".
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

void write_card(std::ostringstream& out, const GalleryCard& card, const GalleryPageSetup& setup) {
  const std::string module = escape(card.module);
  // Canvas and picture get the same size, so live and recorded cards line up, and the space is
  // reserved before a picture has loaded.
  const std::string w = std::to_string(setup.size.width), h = std::to_string(setup.size.height);
  out << "  <article class=\"card\" data-module=\"" << module << "\"" << (card.live ? " data-live" : "") << ">\n";
  out << "    <h2 class=\"title\">" << escape(card.title) << "</h2>\n";
  out << "    <div class=\"view\">";
  if (card.live) {
    out << "<canvas width=\"" << w << "\" height=\"" << h << "\" aria-label=\"" << module
        << " running live\"></canvas>";
  } else {
    // Encoded for the URL first and for the attribute second; the other way round, the entities
    // themselves would be percent-encoded.
    out << "<img src=\"" << escape(url_path(card.picture)) << "\" width=\"" << w << "\" height=\"" << h
        << "\" alt=\"" << module << ", recorded\">";
  }
  out << "</div>\n";
  out << "    <p class=\"kind\">"
      << (card.live ? "Live: the module's own code, compiled to WebAssembly"
                    : "Recorded animation, the first " + seconds_text(setup.recordedSeconds) + " seconds")
      << "</p>\n";
  out << "    <p class=\"credits\">" << escape(card.credits) << "</p>\n";
  out << "    <form class=\"settings\" aria-label=\"Settings of " << module << "\">\n";
  for (const GalleryField& field : card.fields) write_control(out, field, card.live);
  out << "    </form>\n";
  // What to type to keep these settings: the page changes it with them.
  out << "    <div class=\"command\"><code class=\"line\">" << escape(card.command)
      << "</code><button type=\"button\" class=\"copy\" title=\"Copy the command to the clipboard\">Copy</button>"
      << "</div>\n";
  out << "    <p class=\"status\" aria-live=\"polite\"></p>\n";
  out << "  </article>\n";
}

}  // namespace

// Splits at the first two spaces only, so the value may contain spaces: "title string Hello big
// world" gives "title", "string" and "Hello big world". A line with no space is all name, and one
// with a single space has no value; the parts not found stay as a new field has them.
GalleryField parse_field_line(const std::string& line) {
  GalleryField field;
  const size_t first = line.find(' ');
  field.name = line.substr(0, first);
  if (first == std::string::npos) return field;
  const size_t second = line.find(' ', first + 1);
  field.type = line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  if (second != std::string::npos) field.value = line.substr(second + 1);
  return field;
}

std::string gallery_page(const std::vector<GalleryCard>& cards, const GalleryPageSetup& setup) {
  size_t live = 0;
  // The two counts decide which notices and scripts the page gets: of 5 cards with 3 live, 2 are
  // recorded and both notices appear.
  for (const GalleryCard& card : cards) live += card.live ? 1 : 0;
  const size_t recorded = cards.size() - live;

  std::ostringstream out;
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      << "<meta name=\"generator\" content=\"umbra gallery\">\n"
      << "<title>Umbra gallery</title>\n"
      << "<link rel=\"icon\" href=\"data:,\">\n"
      << "<link rel=\"stylesheet\" href=\"gallery.css\">\n</head>\n";
  out << "<body data-live=\"" << live << "\" data-recorded=\"" << recorded << "\">\n<header>\n<h1>Umbra</h1>\n";
  out << "<p>Animated screen-saver modules, " << cards.size() << " in this gallery, each at "
      << setup.size.width << " &times; " << setup.size.height << " with its default settings.</p>\n";
  if (live > 0) {
    out << "<p class=\"notice\" id=\"live-notice\">The live views run each module's own code, compiled to "
           "WebAssembly. Change a setting and its module restarts with it, and the card's <code>umbra "
           "settings</code> command, which stores the settings shown, follows; views off screen pause. Moving the "
           "pointer or pressing a key counts as user input, which ends a module's erase transition early, as "
           "it would end a screen saver.</p>\n";
    out << "<noscript><p class=\"notice\">The live views need JavaScript.</p></noscript>\n";
  }
  if (recorded > 0) {
    // The wording depends on the mix: "These are" would be untrue on a page that has live cards
    // too.
    out << "<p class=\"notice\" id=\"recorded-notice\">" << (live == 0 ? "These are recorded animations" : "Some cards are recorded animations")
        << " (animated WebP, the first " << seconds_text(setup.recordedSeconds)
        << " seconds of each module), not live views: " << escape(setup.recordedReason) << ".</p>\n";
  }
  // Starts hidden and empty, as a place for a message that a script can fill in.
  out << "<p id=\"failure\" hidden></p>\n</header>\n<main class=\"cards\">\n";
  for (const GalleryCard& card : cards) write_card(out, card, setup);
  out << "</main>\n<script src=\"gallery.js\"></script>\n";
  // The scripts stand after the cards, so the elements exist when they run. gallery.js runs before
  // umbra-web.js, which a page with only recorded cards does not load.
  if (live > 0) out << "<script src=\"umbra-web.js\"></script>\n";
  out << "</body>\n</html>\n";
  return out.str();
}

}  // namespace umbra
