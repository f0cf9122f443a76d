// The editor's page for the screen saver's settings (saver.toml): the times
// as text with their unit, as the file and `umbra saver --set` write them,
// the modules to show as check buttons, the lock command. Apply stores
// through the settings file's own writer; a field that holds what it would
// refuse is marked and keeps Apply off.
#pragma once

#include <gtkmm.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "settings/SaverSettings.h"

namespace umbra {

class SaverPage : public Gtk::Box {
 public:
  // `modules`: the names of the modules installed, offered for the list.
  SaverPage(std::filesystem::path configDir, std::vector<std::string> modules);

  // The settings as the file holds them again (problems shown).
  void Load();
  // The fields show the defaults; nothing is stored until Apply.
  void ShowDefaults();
  // Stores the fields; false when Apply is off or the file refused them.
  bool Apply();

 private:
  void Show(const SaverSettings& settings);
  bool Validate();
  // The fields as KEY=VALUE changes; a field's reason in `errors` when it
  // holds what set_saver_setting refuses.
  std::vector<std::string> Changes(std::map<std::string, std::string>* errors) const;

  std::filesystem::path fConfigDir;
  std::vector<std::string> fModules;
  bool fDamaged = false;
  std::string fFileProblems;
  std::map<std::string, Gtk::Entry*> fTexts;  // the times and the lock command
  Gtk::Switch* fRandom = nullptr;
  std::vector<std::pair<std::string, Gtk::CheckButton*>> fPicked;  // by module name, in the list's order
  Gtk::Box* fModuleBox = nullptr;
  Gtk::Label fProblem;
  Gtk::Button fReset, fApply;
};

}  // namespace umbra
