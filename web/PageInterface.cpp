// What the page calls: the module table, the slots, their pixels and state.
//
// None of these runs module code or waits, so the page may call them while
// the run loop is suspended.
#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Canvas.h"
#include "ModuleTable.h"
#include "PagePixels.h"
#include "settings/SettingsLine.h"
#include "settings/RecordFormat.h"
#include "Scheduler.h"
#include "run/ScreenPicture.h"

using umbra::web::kModuleCount;
using umbra::web::kModules;
using umbra::web::Scheduler;
using umbra::web::Slot;

namespace {

// The largest view the page may ask for; bigger ones would only exhaust
// the program's memory.
constexpr int32 kMaxSide = 4096;

bool parse(const char* text, BMessage* record) {
  std::string error;
  if (text != nullptr && !umbra::parse_record(text, record, &error)) {
    std::fprintf(stderr, "umbra: %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int32 umbra_web_module_count() { return kModuleCount; }

EMSCRIPTEN_KEEPALIVE const char* umbra_web_module_name(int32 index) {
  return index >= 0 && index < kModuleCount ? kModules[index].name : nullptr;
}

// A slot running module `index` on a width x height view, built from the
// record's text; -1 for a bad index, size or record.
EMSCRIPTEN_KEEPALIVE int32 umbra_web_add(int32 index, int32 width, int32 height, const char* record) {
  if (index < 0 || index >= kModuleCount || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    return -1;
  BMessage settings;
  if (!parse(record, &settings)) return -1;
  return Scheduler::Get().Add(kModules[index], width, height, std::move(settings));
}

// 0 when the slot restarts with the new record; -1 for a bad slot or record.
EMSCRIPTEN_KEEPALIVE int32 umbra_web_restart(int32 slot, const char* record) {
  Slot* s = Scheduler::Get().At(slot);
  BMessage settings;
  if (s == nullptr || !parse(record, &settings)) return -1;
  s->Restart(std::move(settings));
  return 0;
}

// Only visible slots run.
EMSCRIPTEN_KEEPALIVE void umbra_web_set_visible(int32 slot, int32 visible) {
  if (Slot* s = Scheduler::Get().At(slot)) s->SetVisible(visible != 0);
}

EMSCRIPTEN_KEEPALIVE void umbra_web_note_input() { Scheduler::Get().clock().NoteInput(); }

EMSCRIPTEN_KEEPALIVE const uint8* umbra_web_pixels(int32 slot) {
  Slot* s = Scheduler::Get().At(slot);
  return s ? s->Pixels() : nullptr;
}

EMSCRIPTEN_KEEPALIVE int32 umbra_web_width(int32 slot) {
  Slot* s = Scheduler::Get().At(slot);
  return s ? s->width() : 0;
}

EMSCRIPTEN_KEEPALIVE int32 umbra_web_height(int32 slot) {
  Slot* s = Scheduler::Get().At(slot);
  return s ? s->height() : 0;
}

EMSCRIPTEN_KEEPALIVE uint32 umbra_web_version(int32 slot) {
  Slot* s = Scheduler::Get().At(slot);
  return s ? s->version() : 0;
}

EMSCRIPTEN_KEEPALIVE int32 umbra_web_generation(int32 slot) {
  Slot* s = Scheduler::Get().At(slot);
  return s ? s->generation() : 0;
}

EMSCRIPTEN_KEEPALIVE double umbra_web_draws(int32 slot) {
  Slot* s = Scheduler::Get().At(slot);
  return s ? static_cast<double>(s->draws()) : 0;
}

EMSCRIPTEN_KEEPALIVE double umbra_web_snoozes(int32 slot) {
  Slot* s = Scheduler::Get().At(slot);
  return s ? static_cast<double>(s->snoozes()) : 0;
}

EMSCRIPTEN_KEEPALIVE double umbra_web_busy(int32 slot) {
  Slot* s = Scheduler::Get().At(slot);
  return s ? static_cast<double>(s->busy()) : 0;
}

EMSCRIPTEN_KEEPALIVE double umbra_web_tick(int32 slot) {
  Slot* s = Scheduler::Get().At(slot);
  return s ? static_cast<double>(s->TickSize()) : 0;
}

// What idle_time gives outside a module's restart: µs since the page's last
// pointer or key event.
EMSCRIPTEN_KEEPALIVE double umbra_web_idle_time() {
  return static_cast<double>(Scheduler::Get().clock().IdleTime());
}

EMSCRIPTEN_KEEPALIVE const char* umbra_web_saved(int32 slot) {
  Slot* s = Scheduler::Get().At(slot);
  return s ? s->saved().c_str() : nullptr;
}

// The built-in screen picture at a size, as a view starts showing it; kept
// per size for the life of the page.
EMSCRIPTEN_KEEPALIVE const uint8* umbra_web_screen(int32 width, int32 height) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
  static std::map<std::pair<int32, int32>, std::vector<uint8>> pictures;
  std::vector<uint8>& picture = pictures[{width, height}];
  if (picture.empty()) page_pixels(umbra::builtin_screen_picture(width, height), &picture);
  return picture.data();
}

// The record's text with each value in the form `umbra settings` prints
// (what the page shows in its controls); null for a bad record.
EMSCRIPTEN_KEEPALIVE const char* umbra_web_settable(const char* record) {
  static std::string text;
  BMessage parsed;
  if (record == nullptr || !parse(record, &parsed)) return nullptr;
  text.clear();
  for (const std::string& line : umbra::format_settable_record(parsed)) text += line + "\n";
  return text.c_str();
}

// The `umbra settings` line that gives `shown` over `defaults` (both record
// texts); null for a bad record.
EMSCRIPTEN_KEEPALIVE const char* umbra_web_settings_line(const char* module, const char* defaults, const char* shown) {
  static std::string line;
  BMessage base, record;
  if (module == nullptr || defaults == nullptr || shown == nullptr || !parse(defaults, &base) || !parse(shown, &record))
    return nullptr;
  line = umbra::settings_line(module, base, record);
  return line.c_str();
}

}  // extern "C"

int main() { Scheduler::Get().Run(); }
