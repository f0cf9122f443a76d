#include "editor/SettingsEditor.h"

#include <gtkmm.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include "base/HostError.h"
#include "base/ResultOutput.h"
#include "editor/ApplyButtons.h"
#include "editor/ControlModel.h"
#include "editor/PreviewRun.h"
#include "editor/SaverPage.h"
#include "plugin/ModuleInstance.h"
#include "plugin/ModuleLookup.h"
#include "plugin/Plugin.h"
#include "run/TraceMute.h"
#include "settings/CheckedRecord.h"
#include "settings/FieldText.h"
#include "settings/RecordFormat.h"
#include "settings/SettingArgument.h"
#include "settings/SettingsDescription.h"
#include "settings/SettingsStore.h"

namespace umbra {

namespace {

// One control of a key: it shows a value and gives it back as --set text.
struct Control {
  const KeyDescription* key = nullptr;
  Gtk::Widget* widget = nullptr;
  const char* kind = "";  // switch, colour, choice or number
  std::function<void(const std::string&)> set;  // from --set text
  std::function<std::string()> get;            // as --set text; empty when the field holds garbage
};

std::string color_text(const Gdk::RGBA& c) {
  char text[16];
  auto byte = [](double v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", byte(c.get_red()), byte(c.get_green()), byte(c.get_blue()),
                byte(c.get_alpha()));
  return text;
}

class EditorWindow : public Gtk::Window {
 public:
  EditorWindow(const EditorOptions& options, int* status)
      : fStore(default_config_dir()), fOptions(options), fStatus(status) {
    set_title("Umbra settings");
    set_default_size(900, 560);
    fModules = all_modules();

    auto* paned = Gtk::make_managed<Gtk::Paned>(Gtk::Orientation::HORIZONTAL);
    auto* listScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    listScroll->set_size_request(180, -1);
    listScroll->set_child(fList);
    paned->set_start_child(*listScroll);
    paned->set_resize_start_child(false);

    auto* right = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    right->set_margin(12);
    fPreview.set_size_request(320, 240);
    fPreview.set_can_shrink(true);
    fPreview.set_name("preview");
    right->append(fPreview);
    fProblem.set_wrap(true);
    fProblem.set_xalign(0);
    right->append(fProblem);
    auto* controlScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    controlScroll->set_vexpand(true);
    fGrid.set_row_spacing(6);
    fGrid.set_column_spacing(12);
    controlScroll->set_child(fGrid);
    right->append(*controlScroll);
    right->append(*apply_buttons(fReset, fApply));
    paned->set_end_child(*right);
    std::vector<std::string> names;
    for (const ModuleFile& m : fModules) names.push_back(m.name);
    fSaverPage = Gtk::make_managed<SaverPage>(default_config_dir(), std::move(names));
    fPages.append_page(*paned, "Modules");
    fPages.append_page(*fSaverPage, "Screen saver");
    set_child(fPages);

    for (size_t i = 0; i < fModules.size(); ++i) {
      auto* label = Gtk::make_managed<Gtk::Label>(fModules[i].name);
      label->set_xalign(0);
      label->set_margin(6);
      fList.append(*label);
      // A row is named by its module, for the accessibility tree.
      if (Gtk::ListBoxRow* row = fList.get_row_at_index(static_cast<int>(i)))
        gtk_accessible_update_property(GTK_ACCESSIBLE(row->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       fModules[i].name.c_str(), -1);
    }
    fList.signal_row_selected().connect([this](Gtk::ListBoxRow* row) {
      if (row) Open(static_cast<size_t>(row->get_index()));
    });
    fReset.signal_clicked().connect([this] { ShowValues(fDefaults); });
    fApply.signal_clicked().connect([this] { Apply(); });
    fFrameReady.connect([this] { ShowFrame(); });

    size_t first = 0;
    for (size_t i = 0; i < fModules.size(); ++i)
      if (fModules[i].name == options.module) first = i;
    if (!options.module.empty() && (fModules.empty() || fModules[first].name != options.module))
      fProblem.set_text("no module \"" + options.module + "\"");
    if (!fModules.empty()) fList.select_row(*fList.get_row_at_index(static_cast<int>(first)));
    if (!options.script.empty()) Glib::signal_idle().connect_once([this] { RunScript(); });
  }

  ~EditorWindow() override { fPreviewRun.reset(); }

 private:
  void Open(size_t index) {
    fPreviewRun.reset();
    fControls.clear();
    while (Gtk::Widget* child = fGrid.get_first_child()) fGrid.remove(*child);
    fProblem.set_text("");
    try {
      fPlugin = Plugin::Load(fModules[index].file, fModules[index].name);
      {
        TraceMute mute;
        ModuleInstance instance(*fPlugin, BMessage());
        fDefaults = instance.Save();
      }
    } catch (const HostError& e) {
      fPlugin.reset();
      fProblem.set_text(e.what());
      fApply.set_sensitive(false);
      return;
    }
    fDescription = load_description(description_file(fPlugin->file()), fDefaults);
    std::string problems;
    if (!fDescription.missing)
      for (const std::string& line : fDescription.problems) problems += (problems.empty() ? "" : "\n") + line;
    const SettingsStore::LoadResult stored = fStore.Load(fPlugin->name());
    fStored = stored.record;
    fStoreUsable = stored.status == SettingsStore::Status::kLoaded || stored.status == SettingsStore::Status::kMissing;
    if (!fStoreUsable) problems += (problems.empty() ? "" : "\n") + stored.error + " (the file is left as it is)";
    BMessage shown = fStored;
    for (const std::string& line : drop_out_of_range(fDescription, fStore.PathFor(fPlugin->name()), fPlugin->name(), &shown))
      problems += (problems.empty() ? "" : "\n") + line;
    fProblem.set_text(problems);
    BuildControls();
    ShowValues(Merged(shown));
    Restart();
  }

  // The defaults with the stored values of the same type over them.
  BMessage Merged(const BMessage& stored) const {
    BMessage out = fDefaults;
    for (const KeyDescription& key : fDescription.keys) {
      const std::string value = settable_value(stored, key.name.c_str());
      if (value.empty()) continue;
      try {
        apply_settings({key.name + "=" + value}, fDefaults, fPlugin->name(), &out);
      } catch (const HostError&) {
        // Stored with another type: the control shows the default.
      }
    }
    return out;
  }

  void BuildControls() {
    int row = 0;
    for (const ControlPlan& plan : control_model(fDescription)) {
      const KeyDescription& key = *plan.key;
      Control c;
      c.key = &key;
      c.kind = control_kind_name(plan.kind);
      switch (plan.kind) {
        case ControlKind::kSwitch: {
          auto* s = Gtk::make_managed<Gtk::Switch>();
          c.widget = s;
          c.set = [s](const std::string& v) { s->set_active(v == "true"); };
          c.get = [s] { return std::string(s->get_active() ? "true" : "false"); };
          break;
        }
        case ControlKind::kColour: {
          auto* b = Gtk::make_managed<Gtk::ColorButton>();
          b->set_use_alpha(true);
          c.widget = b;
          c.set = [b](const std::string& v) {
            rgb_color rgb{};
            if (!parse_color(v, &rgb)) return;
            Gdk::RGBA color;
            color.set_rgba(rgb.red / 255.0, rgb.green / 255.0, rgb.blue / 255.0, rgb.alpha / 255.0);
            b->set_rgba(color);
          };
          c.get = [b] { return color_text(b->get_rgba()); };
          break;
        }
        case ControlKind::kChoice: {
          std::vector<Glib::ustring> names;
          for (const KeyChoice& choice : key.choices) names.push_back(choice.name);
          auto* d = Gtk::make_managed<Gtk::DropDown>(names);
          c.widget = d;
          c.set = [d, &key](const std::string& v) {
            for (size_t i = 0; i < key.choices.size(); ++i)
              if (std::to_string(key.choices[i].value) == v) d->set_selected(static_cast<guint>(i));
          };
          c.get = [d, &key] {
            const guint i = d->get_selected();
            return i < key.choices.size() ? std::to_string(key.choices[i].value) : std::string();
          };
          break;
        }
        case ControlKind::kNumber: {
          auto* s = Gtk::make_managed<Gtk::SpinButton>(
              Gtk::Adjustment::create(plan.low, plan.low, plan.high, plan.step, plan.step * 10), plan.step,
              static_cast<guint>(plan.digits));
          s->set_numeric(false);
          c.widget = s;
          c.set = [s](const std::string& v) {
            s->set_value(std::strtod(v.c_str(), nullptr));
            s->set_text(v);
          };
          // The text as typed: garbage or a value out of range marks the field.
          c.get = [s, &key, this] {
            const std::string text = s->get_text();
            BMessage probe;
            try {
              apply_settings({key.name + "=" + text}, fDefaults, fPlugin->name(), &probe);
            } catch (const HostError&) {
              return std::string();
            }
            if (!check_value(key, probe, fPlugin->name()).empty()) return std::string();
            return text;
          };
          s->signal_changed().connect([this] { Validate(); });
          break;
        }
      }
      c.widget->set_halign(Gtk::Align::START);
      auto* label = Gtk::make_managed<Gtk::Label>(key.label.empty() ? key.name : key.label);
      label->set_xalign(0);
      label->set_tooltip_text(key.meaning.empty() ? key.name : key.meaning);
      c.widget->set_tooltip_text(key.meaning);
      // The key's name, for the accessibility tree (and so for the tests).
      gtk_accessible_update_property(GTK_ACCESSIBLE(c.widget->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, key.name.c_str(), -1);
      fGrid.attach(*label, 0, row);
      fGrid.attach(*c.widget, 1, row);
      auto* unit = Gtk::make_managed<Gtk::Label>(plan.note);
      unit->set_xalign(0);
      fGrid.attach(*unit, 2, row);
      fControls.push_back(std::move(c));
      ++row;
    }
  }

  void ShowValues(const BMessage& record) {
    for (Control& c : fControls) c.set(settable_value(record, c.key->name.c_str()));
    Validate();
  }

  // Apply stays off while any field holds what cannot be stored.
  bool Validate() {
    bool ok = fPlugin != nullptr && fStoreUsable;
    for (Control& c : fControls) {
      const bool good = !c.get().empty();
      if (good) c.widget->remove_css_class("error");
      else c.widget->add_css_class("error");
      ok = ok && good;
    }
    fApply.set_sensitive(ok);
    return ok;
  }

  // The controls' values as --set arguments; a key at its default is left
  // out, so that the store keeps only what differs from it.
  bool Apply() {
    if (!Validate()) return false;
    std::vector<std::string> sets;
    std::vector<std::string> atDefault;
    for (Control& c : fControls) {
      const std::string value = c.get();
      if (value == settable_value(fDefaults, c.key->name.c_str())) atDefault.push_back(c.key->name);
      else sets.push_back(c.key->name + "=" + value);
    }
    std::string error;
    const bool stored = fStore.Update(
        fPlugin->name(),
        [&](BMessage& record) {
          for (const std::string& name : atDefault) record.RemoveName(name.c_str());
          apply_settings(sets, fDefaults, fPlugin->name(), &record);
        },
        &error);
    if (!stored) {
      fProblem.set_text("cannot store the settings of " + fPlugin->name() + ": " + error);
      *fStatus = 1;
      return false;
    }
    fStored = fStore.Load(fPlugin->name()).record;
    Restart();
    return true;
  }

  // The preview again, from what the controls show.
  void Restart() {
    fPreviewRun.reset();
    if (!fPlugin) return;
    BMessage record = fStored;
    for (Control& c : fControls) {
      const std::string value = c.get();
      if (!value.empty()) apply_settings({c.key->name + "=" + value}, fDefaults, fPlugin->name(), &record);
    }
    fPreviewRun = std::make_unique<PreviewRun>(*fPlugin, std::move(record), [this] { fFrameReady.emit(); });
  }

  void ShowFrame() {
    if (!fPreviewRun) return;
    std::vector<uint8> rgb;
    int32 w = 0, h = 0;
    if (!fPreviewRun->TakeFrame(&rgb, &w, &h) || w <= 0 || h <= 0) return;
    auto bytes = Glib::Bytes::create(rgb.data(), rgb.size());
    fPreview.set_paintable(Gdk::MemoryTexture::create(w, h, Gdk::MemoryTexture::Format::R8G8B8, bytes,
                                                      static_cast<gsize>(w) * 3));
  }

  // Items "KEY=VALUE" or "reset" are for the module's page; "saver.KEY=VALUE"
  // and "saver.reset" for the saver's (see SaverPage::Set). Each page that
  // has items is applied after them.
  void RunScript() {
    std::FILE* out = result_output();
    std::fprintf(out, "module %s\n", fPlugin ? fPlugin->name().c_str() : "-");
    for (const Control& c : fControls)
      std::fprintf(out, "control %s %s %s\n", c.key->name.c_str(), c.kind, c.get().c_str());
    std::vector<std::string> moduleItems, saverItems;
    std::stringstream script(fOptions.script);
    for (std::string item; std::getline(script, item, ',');)
      (item.rfind("saver.", 0) == 0 ? saverItems : moduleItems).push_back(item);
    if (!saverItems.empty()) {
      fPages.set_current_page(1);
      for (const std::string& line : fSaverPage->Describe()) std::fprintf(out, "saver control %s\n", line.c_str());
    }
    for (const std::string& item : moduleItems) {
      if (item == "reset") {
        ShowValues(fDefaults);
        continue;
      }
      const size_t equals = item.find('=');
      for (Control& c : fControls)
        if (c.key->name == item.substr(0, equals)) c.set(item.substr(equals + 1));
    }
    for (const std::string& item : saverItems) {
      const size_t equals = item.find('=');
      if (item == "saver.reset") fSaverPage->ShowDefaults();
      else if (equals == std::string::npos || !fSaverPage->Set(item.substr(6, equals - 6), item.substr(equals + 1)))
        std::fprintf(out, "no saver field %s\n", item.c_str());
    }
    if (!moduleItems.empty()) {
      const bool applied = Validate() && Apply();
      std::fprintf(out, "%s\n", applied ? "applied" : "apply is off");
      if (!applied) *fStatus = 1;
    }
    if (!saverItems.empty()) {
      const bool applied = fSaverPage->Apply();
      std::fprintf(out, "saver %s\n", applied ? "applied" : "apply is off");
      if (!applied) *fStatus = 1;
    }
    std::fflush(out);
    // Frames of the preview, so that a test sees it moving.
    Glib::signal_timeout().connect_once([this] {
      std::fprintf(result_output(), "preview frames %llu\n", static_cast<unsigned long long>(fPreviewRun ? fPreviewRun->Frames() : 0));
      std::fflush(result_output());
      close();
    }, 500);
  }

  SettingsStore fStore;
  EditorOptions fOptions;
  Gtk::Notebook fPages;
  SaverPage* fSaverPage = nullptr;
  std::vector<ModuleFile> fModules;
  Gtk::ListBox fList;
  Gtk::Picture fPreview;
  Gtk::Label fProblem;
  Gtk::Grid fGrid;
  Gtk::Button fReset, fApply;
  Glib::Dispatcher fFrameReady;
  std::unique_ptr<Plugin> fPlugin;
  BMessage fDefaults, fStored;
  bool fStoreUsable = true;
  SettingsDescription fDescription;
  std::vector<Control> fControls;
  std::unique_ptr<PreviewRun> fPreviewRun;
  int* fStatus;  // the editor's exit status
};

}  // namespace

int run_settings_editor(const EditorOptions& options) {
  auto app = Gtk::Application::create("org.umbra.settings", Gio::Application::Flags::NON_UNIQUE);
  int status = 0;
  app->signal_activate().connect([&] {
    auto* window = new EditorWindow(options, &status);
    app->add_window(*window);
    window->signal_hide().connect([window] { delete window; });
    window->present();
  });
  const int ran = app->run(0, nullptr);
  return ran != 0 ? 1 : status;
}

}  // namespace umbra
