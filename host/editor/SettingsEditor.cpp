#include "editor/SettingsEditor.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "base/HostError.h"
#include "editor/ApplyButtons.h"
#include "editor/ControlModel.h"
#include "editor/PreviewRun.h"
#include "editor/SaverPage.h"
#include "editor/WindowSize.h"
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
#include "settings/ShownUnit.h"

namespace umbra {

namespace {

// One control of a key: it shows a value and gives it back as --set text.
struct Control {
  const KeyDescription* key = nullptr;
  Gtk::Widget* widget = nullptr;
  std::function<void(const std::string&)> set;  // from --set text
  std::function<std::string()> get;            // as --set text; empty when the field holds garbage
  Gtk::SpinButton* number = nullptr;            // a number's, to take what was typed
};

// What a screen reader reads for a widget: what a sighted person reads
// beside it.
void name_for_readers(Gtk::Widget& widget, const std::string& name) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
}

// A line of text shown only while it says something: an empty label would
// be read out by its class name.
void show_line(Gtk::Label& line, const std::string& text) {
  line.set_text(text);
  line.set_visible(!text.empty());
}

std::string color_text(const Gdk::RGBA& c) {
  char text[16];
  // Clamped, then rounded to the nearest byte: 0.5 gives 127.5, so 128, written 80. An opaque pure
  // red comes out as #ff0000ff.
  auto byte = [](double v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", byte(c.get_red()), byte(c.get_green()), byte(c.get_blue()),
                byte(c.get_alpha()));
  return text;
}

class EditorWindow : public Gtk::Window {
 public:
  EditorWindow(const EditorOptions& options, int* status)
      : fStore(default_config_dir()), fStatus(status) {
    set_title("Umbra settings");
    const ViewSize size = load_editor_window_size(default_config_dir()).value_or(kEditorDefaultSize);
    set_default_size(size.width, size.height);
    fModules = all_modules();

    auto* paned = Gtk::make_managed<Gtk::Paned>(Gtk::Orientation::HORIZONTAL);
    auto* listScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    listScroll->set_size_request(150, -1);
    listScroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    listScroll->set_child(fList);
    paned->set_start_child(*listScroll);
    paned->set_resize_start_child(false);
    paned->set_shrink_start_child(false);

    // The preview beside the controls, so that every control of a module
    // shows at once; the preview takes what the controls leave, up to
    // about half the page.
    auto* right = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    right->set_margin(12);
    auto* sideBySide = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    sideBySide->set_vexpand(true);
    fPreview.set_size_request(200, 150);
    fPreview.set_can_shrink(true);
    fPreview.set_keep_aspect_ratio(true);
    fPreview.set_hexpand(true);
    fPreview.set_valign(Gtk::Align::START);
    fPreview.set_name("preview");
    name_for_readers(fPreview, "Preview");
    sideBySide->append(fPreview);
    auto* controlScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    controlScroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    controlScroll->set_propagate_natural_width(true);
    controlScroll->set_hexpand(true);
    fGrid.set_row_spacing(6);
    fGrid.set_column_spacing(10);
    fGrid.set_valign(Gtk::Align::START);
    controlScroll->set_child(fGrid);
    sideBySide->append(*controlScroll);
    right->append(*sideBySide);
    for (Gtk::Label* line : {&fProblem, &fNote}) {
      line->set_wrap(true);
      line->set_xalign(0);
      line->set_visible(false);
      right->append(*line);
    }
    right->append(*apply_buttons(fReset, fApply));
    paned->set_end_child(*right);
    std::vector<std::string> names;
    for (const ModuleFile& m : fModules) names.push_back(m.name);
    fSaverPage = Gtk::make_managed<SaverPage>(default_config_dir(), std::move(names));
    fPages.append_page(*paned, "Modules");
    fPages.append_page(*fSaverPage, "Screen saver");
    // A tab is read by its page's name, not as "Tab".
    for (Gtk::Widget* page : {static_cast<Gtk::Widget*>(paned), static_cast<Gtk::Widget*>(fSaverPage)})
      if (Gtk::Widget* label = fPages.get_tab_label(*page); label && label->get_parent())
        name_for_readers(*label->get_parent(), fPages.get_tab_label_text(*page));
    set_child(fPages);

    name_for_readers(fList, "Modules");
    for (size_t i = 0; i < fModules.size(); ++i) {
      auto* label = Gtk::make_managed<Gtk::Label>(fModules[i].name);
      label->set_xalign(0);
      label->set_margin(6);
      fList.append(*label);
      // A row is named by its module, for the accessibility tree.
      if (Gtk::ListBoxRow* row = fList.get_row_at_index(static_cast<int>(i)))
        name_for_readers(*row, fModules[i].name);
    }
    fList.signal_row_selected().connect([this](Gtk::ListBoxRow* row) {
      if (row) Open(static_cast<size_t>(row->get_index()));
    });
    fReset.signal_clicked().connect([this] {
      fNotes.clear();
      ShowNotes();
      ShowValues(fDefaults);
    });
    fApply.signal_clicked().connect([this] { Apply(); });
    fFrameReady.connect([this] { ShowFrame(); });
    // The size is kept as it changes (a moment after the last change), so
    // that an editor ended by a signal keeps it too.
    property_default_width().signal_changed().connect([this] { KeepSizeSoon(); });
    property_default_height().signal_changed().connect([this] { KeepSizeSoon(); });

    size_t first = 0;
    for (size_t i = 0; i < fModules.size(); ++i)
      if (fModules[i].name == options.module) first = i;
    if (!options.module.empty() && (fModules.empty() || fModules[first].name != options.module))
      show_line(fProblem, "no module \"" + options.module + "\"");
    if (!fModules.empty()) fList.select_row(*fList.get_row_at_index(static_cast<int>(first)));
  }

  ~EditorWindow() override {
    fPreviewRun.reset();
    if (fKeepSize.connected()) {
      fKeepSize.disconnect();
      KeepSize();
    }
  }

 private:
  void KeepSizeSoon() {
    fKeepSize.disconnect();
    fKeepSize = Glib::signal_timeout().connect([this] {
      KeepSize();
      return false;
    }, 300);
  }

  void KeepSize() {
    int w = 0, h = 0;
    get_default_size(w, h);
    if (w > 0 && h > 0) save_editor_window_size(default_config_dir(), ViewSize{w, h});
  }

  void Open(size_t index) {
    fPreviewRun.reset();
    fControls.clear();
    while (Gtk::Widget* child = fGrid.get_first_child()) fGrid.remove(*child);
    show_line(fProblem, "");
    fNotes.clear();
    ShowNotes();
    try {
      fPlugin = Plugin::Load(fModules[index].file, fModules[index].name);
      {
        TraceMute mute;
        ModuleInstance instance(*fPlugin, BMessage());
        fDefaults = instance.Save();
      }
    } catch (const HostError& e) {
      fPlugin.reset();
      show_line(fProblem, e.what());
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
    show_line(fProblem, problems);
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
    for (const ControlPlan& plan : control_model(fDescription, fDefaults)) {
      const KeyDescription& key = *plan.key;
      const std::string label = key.label.empty() ? key.name : key.label;
      Control c;
      c.key = &key;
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
          b->set_title(label);
          c.widget = b;
          // The button inside is what a reader lands on.
          if (Gtk::Widget* inner = b->get_first_child()) name_for_readers(*inner, label);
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
          // The button inside is what a reader lands on.
          if (Gtk::Widget* inner = d->get_first_child()) name_for_readers(*inner, label);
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
          c.number = NumberControl(plan, label);
          c.widget = c.number;
          const ControlPlan p = plan;
          Gtk::SpinButton* s = c.number;
          c.set = [s, p](const std::string& v) {
            const double stored = std::strtod(v.c_str(), nullptr);
            s->set_value(stored / static_cast<double>(p.unit.scale));
            // Also over garbage typed where the value was the same.
            s->set_text(shown_value(p.unit, stored));
          };
          // What is typed, in the unit shown, as the stored value; a value
          // out of range is the nearest bound, as taking it will say.
          c.get = [s, p] {
            double stored = 0;
            if (!stored_value(p.unit, s->get_text(), &stored)) return std::string();
            stored = std::clamp(stored, p.low, p.high);
            return p.key->type == "int32" ? std::to_string(std::llround(stored)) : bound_text(stored);
          };
          break;
        }
      }
      c.widget->set_halign(Gtk::Align::START);
      c.widget->set_valign(Gtk::Align::CENTER);
      auto* name = Gtk::make_managed<Gtk::Label>(label);
      name->set_xalign(0);
      name->set_tooltip_text(key.meaning.empty() ? key.name : key.meaning);
      c.widget->set_tooltip_text(key.meaning);
      name_for_readers(*c.widget, label);
      fGrid.attach(*name, 0, row);
      fGrid.attach(*c.widget, 1, row);
      if (!plan.note.empty()) {
        auto* unit = Gtk::make_managed<Gtk::Label>(plan.note);
        unit->set_xalign(0);
        fGrid.attach(*unit, 2, row);
      }
      fControls.push_back(std::move(c));
      ++row;
    }
  }

  // A spin button in the unit shown: typed text is read as that unit and
  // converted exactly; a value outside the range is set to the nearest
  // bound, and the page says so.
  Gtk::SpinButton* NumberControl(const ControlPlan& plan, const std::string& label) {
    const double scale = static_cast<double>(plan.unit.scale);
    auto* s = Gtk::make_managed<Gtk::SpinButton>(
        Gtk::Adjustment::create(plan.low / scale, plan.low / scale, plan.high / scale, plan.step, plan.step * 10),
        plan.step, static_cast<guint>(std::max(plan.digits, 0)));
    s->set_numeric(false);
    s->set_width_chars(9);
    s->set_update_policy(Gtk::SpinButton::UpdatePolicy::IF_VALID);
    const ControlPlan p = plan;
    s->signal_output().connect([s, p] {
      s->set_text(shown_value(p.unit, s->get_value() * static_cast<double>(p.unit.scale)));
      return true;
    }, false);
    s->signal_input().connect([this, s, p, label](double& value) {
      // Taken again with nothing new typed (leaving the field, then Apply):
      // what was said about it stands.
      if (std::string(s->get_text()) == shown_value(p.unit, s->get_value() * static_cast<double>(p.unit.scale))) {
        value = s->get_value();
        return 1;
      }
      double stored = 0;
      if (!stored_value(p.unit, s->get_text(), &stored)) return GTK_INPUT_ERROR;
      const std::string key = p.key->name;
      fNotes.erase(key);
      // A time says its unit, since it is not the stored one.
      const bool time = p.unit.unit == "ms" || p.unit.unit == "s";
      const std::string unit = time ? " " + p.unit.unit : "";
      if (stored < p.low || stored > p.high) {
        const bool below = stored < p.low;
        stored = below ? p.low : p.high;
        const std::string bound = shown_value(p.unit, stored) + unit;
        fNotes[key] = label + " is " + (below ? "at least " : "at most ") + bound + ": set to " + bound + ".";
      }
      ShowNotes();
      value = stored / static_cast<double>(p.unit.scale);
      return 1;
    }, false);
    s->signal_changed().connect([this] { Validate(); });
    return s;
  }

  void ShowNotes() {
    std::string text;
    for (const auto& [key, note] : fNotes) text += (text.empty() ? "" : "\n") + note;
    show_line(fNote, text);
  }

  // Each number takes what was typed in it, as Enter or leaving it would.
  void TakeTyped() {
    for (Control& c : fControls)
      if (c.number && !c.get().empty()) c.number->update();
  }

  void ShowValues(const BMessage& record) {
    // Setting a number can fire its changed signal, so Validate may run while later controls still
    // hold old values; the call after the loop settles the marks and Apply.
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
      // The loop goes on after a bad field, so that each bad one gets its mark.
      ok = ok && good;
    }
    fApply.set_sensitive(ok);
    return ok;
  }

  // The controls' values as --set arguments; a key at its default is left
  // out, so that the store keeps only what differs from it, and a record
  // left with nothing is no file (no file means the module's defaults).
  bool Apply() {
    if (!Validate()) return false;
    TakeTyped();
    std::vector<std::string> sets;
    std::vector<std::string> atDefault;
    for (Control& c : fControls) {
      const std::string value = c.get();
      if (value == settable_value(fDefaults, c.key->name.c_str())) atDefault.push_back(c.key->name);
      else sets.push_back(c.key->name + "=" + value);
    }
    auto change = [&](BMessage& record) {
      for (const std::string& name : atDefault) record.RemoveName(name.c_str());
      apply_settings(sets, fDefaults, fPlugin->name(), &record);
    };
    BMessage next = fStore.Load(fPlugin->name()).record;
    change(next);
    std::string error;
    const bool stored = next.IsEmpty() ? fStore.Reset(fPlugin->name(), &error)
                                       : fStore.Update(fPlugin->name(), change, &error);
    if (!stored) {
      show_line(fProblem, "cannot store the settings of " + fPlugin->name() + ": " + error);
      *fStatus = 1;
      return false;
    }
    fStored = fStore.Load(fPlugin->name()).record;
    Restart();
    return true;
  }

  // The preview again, from what the controls show.
  void Restart() {
    // The old thread is joined before the new one starts, so the window has at most one preview
    // running.
    fPreviewRun.reset();
    if (!fPlugin) return;
    // Starts from fStored and not from the defaults, so that stored fields without a control reach
    // the preview too. A control that holds garbage leaves the stored value in place.
    BMessage record = fStored;
    for (Control& c : fControls) {
      const std::string value = c.get();
      if (!value.empty()) apply_settings({c.key->name + "=" + value}, fDefaults, fPlugin->name(), &record);
    }
    // The callback runs on the preview's thread, where GTK must not be touched; the dispatcher
    // passes the call on to ShowFrame in the main loop.
    fPreviewRun = std::make_unique<PreviewRun>(*fPlugin, std::move(record), [this] { fFrameReady.emit(); });
  }

  void ShowFrame() {
    // A signal from an earlier run can arrive after that run was ended. Several signals can also
    // stand for one picture; TakeFrame then returns false and the picture on view stays.
    if (!fPreviewRun) return;
    std::vector<uint8> rgb;
    int32 w = 0, h = 0;
    if (!fPreviewRun->TakeFrame(&rgb, &w, &h) || w <= 0 || h <= 0) return;
    auto bytes = Glib::Bytes::create(rgb.data(), rgb.size());
    fPreview.set_paintable(Gdk::MemoryTexture::create(w, h, Gdk::MemoryTexture::Format::R8G8B8, bytes,
                                                      static_cast<gsize>(w) * 3));
  }

  SettingsStore fStore;
  Gtk::Notebook fPages;
  SaverPage* fSaverPage = nullptr;
  std::vector<ModuleFile> fModules;
  Gtk::ListBox fList;
  Gtk::Picture fPreview;
  Gtk::Label fProblem;
  Gtk::Label fNote;                           // what taking a typed value changed
  std::map<std::string, std::string> fNotes;  // by key
  sigc::connection fKeepSize;
  Gtk::Grid fGrid;
  Gtk::Button fReset, fApply;
  Glib::Dispatcher fFrameReady;
  std::unique_ptr<Plugin> fPlugin;
  // fDefaults is what the module saves when started from an empty record; fStored is the record as
  // the store holds it, with any values out of range still in it.
  BMessage fDefaults, fStored;
  bool fStoreUsable = true;
  SettingsDescription fDescription;
  std::vector<Control> fControls;
  std::unique_ptr<PreviewRun> fPreviewRun;
  int* fStatus;  // the editor's exit status
};

}  // namespace

int run_settings_editor(const EditorOptions& options) {
  // NON_UNIQUE gives each start its own main loop in its own process, so the options and the exit
  // status belong to this call and not to an editor already running.
  auto app = Gtk::Application::create("org.umbra.settings", Gio::Application::Flags::NON_UNIQUE);
  int status = 0;
  app->signal_activate().connect([&] {
    auto* window = new EditorWindow(options, &status);
    app->add_window(*window);
    // Nothing else deletes the window. Doing it here also ends the preview; status is a local of
    // the function and outlives the window, as run() has not returned yet.
    window->signal_hide().connect([window] { delete window; });
    window->present();
  });
  const int ran = app->run(0, nullptr);
  // A failure of the application itself gives 1; otherwise the status the window left counts,
  // which is 1 after a refused Apply in a script.
  return ran != 0 ? 1 : status;
}

}  // namespace umbra
