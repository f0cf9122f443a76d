// The base class of every display module: the two erase settings, typed
// settings access with defaults, the configuration panel, and the point and
// polyline helpers.
#pragma once

#include "GraphicsDefs.h"
#include "Message.h"
#include "Point.h"
#include "ScreenSaver.h"
#include "SupportDefs.h"
#include "TextView.h"
#include "View.h"

class Umbra : public BScreenSaver {
 public:
  Umbra(BMessage* settings, image_id image);
  ~Umbra() override;

  void SupplyInfo(BMessage* info) const override;
  status_t SaveState(BMessage* into) const override;

  // Getters: the first field of that name and type, else the default.
  int32 GetInt32(const BMessage* settings, const char* name, int32 defaultValue);
  bool GetBool(const BMessage* settings, const char* name, bool defaultValue);
  float GetFloat(const BMessage* settings, const char* name, float defaultValue);
  double GetDouble(const BMessage* settings, const char* name, double defaultValue);
  void GetRGBColor(const BMessage* settings, const char* name, const rgb_color& defaultValue,
                   rgb_color* out);

  // Putters: replace index 0 of a field of that name and type, else add one.
  void PutInt32(BMessage* settings, const char* name, int32 value) const;
  void PutBool(BMessage* settings, const char* name, bool value) const;
  void PutFloat(BMessage* settings, const char* name, float value) const;
  void PutDouble(BMessage* settings, const char* name, double value) const;
  void PutRGBColor(BMessage* settings, const char* name, const rgb_color* value) const;

  // Panel helpers; the created views belong to the panel.
  float AddTitle(BView* panel, const char* title) const;
  float AddInfo(BView* panel, float top, const char* text, const text_run_array* runs) const;

  // Single-pixel points and an open polyline in the view's high colour.
  void XDrawPoints(BView* view, BPoint* points, uint32 count);
  void XDrawLines(BView* view, BPoint* points, uint32 count);

 protected:
  int32 eraseMode;
  int32 eraseSpeed;
};

// The factory every plug-in defines; the only symbol a plug-in exports.
#define UMBRA_EXPORT extern "C" __attribute__((visibility("default")))
