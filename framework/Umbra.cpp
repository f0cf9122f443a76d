#include "Umbra.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Clock.h"
#include "Font.h"
#include "Rect.h"
#include "StringView.h"

namespace {

// The panel's children keep their distance to the panel's left and top
// edges and draw themselves.
constexpr uint32 kPanelResizingMode = 0x1212;
constexpr uint32 kPanelViewFlags = 0x20000000;
// Room left between the panel's edge and its text.
constexpr float kPanelInset = 4.0f;
// Space below an item before the next one.
constexpr float kItemGap = 8.0f;
// Every font property: name, size, shear, rotation, spacing, encoding,
// face and flags.
constexpr uint32 kAllFontProperties = 255;
// A colour is stored as its four bytes red, green, blue, alpha.
constexpr ssize_t kColorBytes = 4;

}  // namespace

Umbra::Umbra(BMessage* settings, image_id image) : BScreenSaver(settings, image) {
  eraseMode = GetInt32(settings, "eraseMode", -1);
  eraseSpeed = GetInt32(settings, "eraseSpeed", 400);
  srandom(static_cast<unsigned>(umbra::clock().CalendarSeconds()));
}

Umbra::~Umbra() = default;

void Umbra::SupplyInfo(BMessage* info) const { PutBool(info, "randomizable", true); }

status_t Umbra::SaveState(BMessage* into) const {
  PutInt32(into, "eraseMode", eraseMode);
  PutInt32(into, "eraseSpeed", eraseSpeed);
  return B_OK;
}

// A missing record reads as an empty one and takes no writes, so that a
// host that passes none cannot bring a module down.

int32 Umbra::GetInt32(const BMessage* settings, const char* name, int32 defaultValue) {
  int32 value;
  if (settings != nullptr && settings->FindInt32(name, &value) == B_OK) return value;
  return defaultValue;
}

bool Umbra::GetBool(const BMessage* settings, const char* name, bool defaultValue) {
  bool value;
  if (settings != nullptr && settings->FindBool(name, &value) == B_OK) return value;
  return defaultValue;
}

float Umbra::GetFloat(const BMessage* settings, const char* name, float defaultValue) {
  float value;
  if (settings != nullptr && settings->FindFloat(name, &value) == B_OK) return value;
  return defaultValue;
}

double Umbra::GetDouble(const BMessage* settings, const char* name, double defaultValue) {
  double value;
  if (settings != nullptr && settings->FindDouble(name, &value) == B_OK) return value;
  return defaultValue;
}

void Umbra::GetRGBColor(const BMessage* settings, const char* name, const rgb_color& defaultValue,
                        rgb_color* out) {
  const void* data = nullptr;
  ssize_t size = 0;
  if (settings != nullptr &&
      settings->FindData(name, B_RGB_COLOR_TYPE, &data, &size) == B_OK && size == kColorBytes) {
    std::memcpy(out, data, kColorBytes);
  } else {
    *out = defaultValue;
  }
}

void Umbra::PutInt32(BMessage* settings, const char* name, int32 value) const {
  if (settings == nullptr) return;
  if (settings->HasInt32(name))
    settings->ReplaceInt32(name, 0, value);
  else
    settings->AddInt32(name, value);
}

void Umbra::PutBool(BMessage* settings, const char* name, bool value) const {
  if (settings == nullptr) return;
  if (settings->HasBool(name))
    settings->ReplaceBool(name, 0, value);
  else
    settings->AddBool(name, value);
}

void Umbra::PutFloat(BMessage* settings, const char* name, float value) const {
  if (settings == nullptr) return;
  if (settings->HasFloat(name))
    settings->ReplaceFloat(name, 0, value);
  else
    settings->AddFloat(name, value);
}

void Umbra::PutDouble(BMessage* settings, const char* name, double value) const {
  if (settings == nullptr) return;
  if (settings->HasDouble(name))
    settings->ReplaceDouble(name, 0, value);
  else
    settings->AddDouble(name, value);
}

void Umbra::PutRGBColor(BMessage* settings, const char* name, const rgb_color* value) const {
  if (settings == nullptr || value == nullptr) return;
  if (settings->HasData(name, B_RGB_COLOR_TYPE))
    settings->ReplaceData(name, B_RGB_COLOR_TYPE, 0, value, kColorBytes);
  else
    settings->AddData(name, B_RGB_COLOR_TYPE, value, kColorBytes, true, 1);
}

float Umbra::AddTitle(BView* panel, const char* title) const {
  BRect r = panel->Bounds();
  r.InsetBy(kPanelInset, kPanelInset);

  BStringView* view =
      new BStringView(r, "Title", title, kPanelResizingMode, kPanelViewFlags);
  view->SetFont(be_bold_font, kAllFontProperties);
  panel->AddChild(view);

  font_height height;
  view->GetFontHeight(&height);
  view->ResizeTo(view->Bounds().Width(), height.ascent + height.descent);

  const BRect bounds = view->Bounds();
  return bounds.top + bounds.Height() + height.leading + kItemGap;
}

float Umbra::AddInfo(BView* panel, float top, const char* text, const text_run_array* runs) const {
  if (text == nullptr) text = "";
  const size_t length = std::strlen(text);

  BRect r = panel->Bounds();
  r.InsetBy(kPanelInset, kPanelInset);
  r.top = top;
  BRect textRect(0, 0, r.right - r.left, r.bottom - top);

  BTextView* view = new BTextView(r, "Info", textRect, kPanelResizingMode, kPanelViewFlags);
  view->SetViewColor(panel->ViewColor());
  view->SetMaxBytes(static_cast<int32>(length + 1));
  view->MakeEditable(false);
  view->SetStylable(true);
  view->Insert(text, runs);
  panel->AddChild(view);

  // Line numbers past the last line are clamped, so this is every line.
  const float h = view->TextHeight(0, static_cast<int32>(length));
  textRect.bottom = h;
  view->SetTextRect(textRect);
  view->ResizeTo(r.right - r.left, h);

  const BRect bounds = view->Bounds();
  return bounds.top + bounds.Height() + kItemGap;
}

void Umbra::XDrawPoints(BView* view, BPoint* points, uint32 count) {
  // One batch holds at most 255 lines; a larger set goes point by point
  // rather than in several batches.
  if (count <= 255) {
    const rgb_color color = view->HighColor();
    view->BeginLineArray(static_cast<int32>(count));
    for (uint32 i = 0; i < count; ++i) view->AddLine(points[i], points[i], color);
    view->EndLineArray();
  } else {
    for (uint32 i = 0; i < count; ++i) view->StrokeLine(points[i], points[i], B_SOLID_HIGH);
  }
}

void Umbra::XDrawLines(BView* view, BPoint* points, uint32 count) {
  view->StrokePolygon(points, static_cast<int32>(count), false, B_SOLID_HIGH);
}
