/*
 * Builds a form over the saver's settings and keeps it checked while it is edited. Load reads the
 * file and Show fills the widgets from the result. An edit then runs Validate, which has Changes
 * turn the widgets into KEY=VALUE text, trying each value on a scratch copy, and switches the
 * Apply button by the outcome. Apply goes through the same two methods, hands the text to the
 * file's writer and loads again.
 */
#include "editor/SaverPage.h"

#include <algorithm>

#include "editor/ApplyButtons.h"
#include "saver/Locker.h"

namespace umbra {

namespace {

struct TextField {
  const char* key;
  const char* label;
  const char* meaning;
  const char* example;  // one that the key's own check takes
};

// The keys of saver.toml that are text in the editor, in the file's order.
const TextField kTextFields[] = {
    {"timeout", "Start after", "No input for this long starts the saver.", "10m"},
    {"cycle", "Next module after", "The next module is shown after this long; 0s keeps the first.", "90s"},
    {"blank_after", "Blank after", "A black screen (monitors off where the X server has DPMS) this long after the start; 0s never.", "1h"},
    {"lock_after", "Lock after", "The lock command starts this long after the start; 0s never.", "30m"},
    {"lock_command", "Lock command", "The command line that locks the session.", nullptr},
    {"fade", "Fade", "How long the hand-over between screens takes; 0s cuts at once.", "250ms"},
};

// What a time field takes, from the check it is put to: "1s to 1d, such as 10m".
std::string time_hint(const TextField& f) {
  // `f.example` must not be null here; the constructor asks for a hint only where there is one,
  // which leaves out the lock command.
  return saver_time_range(f.key) + ", such as " + f.example;
}

void mark(Gtk::Widget& widget, bool good) {
  if (good) widget.remove_css_class("error");
  else widget.add_css_class("error");
}

}  // namespace

SaverPage::SaverPage(std::filesystem::path configDir, std::vector<std::string> modules)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 8), fConfigDir(std::move(configDir)), fModules(std::move(modules)) {
  set_margin(12);
  auto* grid = Gtk::make_managed<Gtk::Grid>();
  grid->set_row_spacing(6);
  grid->set_column_spacing(12);
  int row = 0;
  // Holds `row` by reference, so a label lands in the row being filled; `row` moves on only once
  // that row's widgets are attached.
  auto label = [&](const std::string& text, const std::string& meaning) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_tooltip_text(meaning);
    grid->attach(*l, 0, row);
  };
  for (const TextField& f : kTextFields) {
    label(f.label, f.meaning);
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_tooltip_text(f.meaning);
    entry->set_hexpand(std::string(f.key) == "lock_command");
    // Read by its label, as it is seen.
    gtk_accessible_update_property(GTK_ACCESSIBLE(entry->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, f.label, -1);
    entry->signal_changed().connect([this] { Validate(); });
    grid->attach(*entry, 1, row);
    if (f.example) {
      auto* hint = Gtk::make_managed<Gtk::Label>(time_hint(f));
      hint->set_xalign(0);
      grid->attach(*hint, 2, row);
    }
    fTexts[f.key] = entry;
    ++row;
  }
  label("Every module at random", "Off: only the modules ticked below, one after another.");
  fRandom = Gtk::make_managed<Gtk::Switch>();
  fRandom->set_halign(Gtk::Align::START);
  gtk_accessible_update_property(GTK_ACCESSIBLE(fRandom->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 "Every module at random", -1);
  fRandom->property_active().signal_changed().connect([this] { Validate(); });
  grid->attach(*fRandom, 1, row++);
  label("Modules", "The modules shown, in this order, when not every module is shown at random.");
  fModuleBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  grid->attach(*fModuleBox, 1, row++);

  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_vexpand(true);
  scroll->set_child(*grid);
  append(*scroll);
  fProblem.set_wrap(true);
  fProblem.set_xalign(0);
  append(fProblem);
  append(*apply_buttons(fReset, fApply));
  fReset.signal_clicked().connect([this] { ShowDefaults(); });
  fApply.signal_clicked().connect([this] { Apply(); });
  // Comes last because filling the fields fires the signals connected above, and Validate then
  // needs every entry, the switch and the module box.
  Load();
}

void SaverPage::Load() {
  const SaverSettingsFile file = load_saver_settings(fConfigDir);
  fDamaged = file.damaged;
  fFileProblems.clear();
  for (const std::string& problem : file.problems) fFileProblems += (fFileProblems.empty() ? "" : "\n") + problem;
  if (fDamaged) fFileProblems += " (the file is left as it is)";
  Show(file.settings);
}

// Only the widgets change: fDamaged and fFileProblems stay as the last Load left them, so a
// damaged file still keeps Apply off.
void SaverPage::ShowDefaults() { Show(SaverSettings()); }

void SaverPage::Show(const SaverSettings& settings) {
  // A text that changes runs Validate while the module list is still the old one; the call at the
  // end of Show gives the result that counts.
  for (auto& [key, entry] : fTexts) entry->set_text(saver_setting_text(settings, key));
  // The modules the file names, in its order (installed or not, so that
  // Apply keeps what it cannot offer), then the other modules installed.
  std::vector<std::string> names = settings.modules;
  // If the file names c, a and the installed modules are a, b, c, the list becomes c, a, b with c
  // and a ticked.
  for (const std::string& m : fModules)
    if (std::find(names.begin(), names.end(), m) == names.end()) names.push_back(m);
  while (Gtk::Widget* child = fModuleBox->get_first_child()) fModuleBox->remove(*child);
  // The buttons just removed were managed and are gone, so their pointers must be dropped before
  // Validate next walks the list.
  fPicked.clear();
  for (const std::string& name : names) {
    const bool installed = std::find(fModules.begin(), fModules.end(), name) != fModules.end();
    auto* check = Gtk::make_managed<Gtk::CheckButton>(installed ? name : name + " (not installed)");
    check->set_active(std::find(settings.modules.begin(), settings.modules.end(), name) != settings.modules.end());
    // Connected after set_active, so that setting the tick does not run Validate on a half-built
    // list.
    check->signal_toggled().connect([this] { Validate(); });
    fModuleBox->append(*check);
    fPicked.emplace_back(name, check);
  }
  // An empty module list stands for random. The switch signals only when its state changes, hence
  // the separate Validate call below.
  fRandom->set_active(settings.modules.empty());
  Validate();
}

// Each value is tried on `scratch`, which is then thrown away. A refused field is left out of the
// result, so the list is complete only when `errors` stays empty; the caller passes in an empty
// map.
std::vector<std::string> SaverPage::Changes(std::map<std::string, std::string>* errors) const {
  std::vector<std::string> changes;
  SaverSettings scratch;
  std::string error;
  for (const TextField& f : kTextFields) {
    const std::string text = fTexts.at(f.key)->get_text();
    if (!set_saver_setting(&scratch, f.key, text, &error)) {
      (*errors)[f.key] = error;
      continue;
    }
    // Looked for here as `saver --set` looks for it, so that a locker that
    // is not there is not stored to fail at the next lock.
    if (std::string(f.key) == "lock_command") {
      // Checks the command as set_saver_setting parsed it into `scratch`, so this has to follow
      // that call.
      const std::string problem = Locker::CommandProblem(scratch.lockCommand);
      if (!problem.empty()) {
        (*errors)[f.key] = "bad lock_command \"" + scratch.lockCommand + "\": " + problem;
        continue;
      }
    }
    changes.push_back(std::string(f.key) + "=" + text);
  }
  // The ticked modules in the list's order; none ticked is refused below.
  std::string modules = "random";
  // With the switch on, the ticks are ignored and the change is "modules=random"; with it off and
  // c and a ticked in that order, it is "modules=c,a".
  if (!fRandom->get_active()) {
    modules.clear();
    for (const auto& [name, check] : fPicked)
      if (check->get_active()) modules += (modules.empty() ? "" : ",") + name;
  }
  if (set_saver_setting(&scratch, "modules", modules, &error)) changes.push_back("modules=" + modules);
  else (*errors)["modules"] = "no module is ticked and not every module is shown at random";
  return changes;
}

// Checks the whole page again whichever widget changed, using only the errors from Changes. File
// problems come first in the text, then the field errors in the map's key order, not the page's.
bool SaverPage::Validate() {
  std::map<std::string, std::string> errors;
  Changes(&errors);
  std::string problems = fFileProblems;
  for (auto& [key, entry] : fTexts) mark(*entry, !errors.count(key));
  mark(*fModuleBox, !errors.count("modules"));
  for (const auto& [key, error] : errors) problems += (problems.empty() ? "" : "\n") + error;
  fProblem.set_text(problems);
  const bool ok = errors.empty() && !fDamaged;
  fApply.set_sensitive(ok);
  // Greyed buttons keep their ticks, so switching random off again brings the selection back,
  // unless Show has rebuilt the list meanwhile.
  for (auto& [name, check] : fPicked) check->set_sensitive(!fRandom->get_active());
  return ok;
}

bool SaverPage::Apply() {
  if (!Validate()) return false;
  std::map<std::string, std::string> errors;
  const std::vector<std::string> changes = Changes(&errors);
  std::string error;
  if (!update_saver_settings(fConfigDir, changes, &error)) {
    // The fields stay as typed, so the user can try again; the next Validate replaces this
    // message.
    fProblem.set_text("cannot store the saver's settings: " + error);
    return false;
  }
  // Rebuilds the module list from the file: with c, a, b listed and only c and b ticked, "c,b"
  // read back puts b ahead of a.
  Load();
  return true;
}

}  // namespace umbra
