// The class a screen-saver module derives from, and its factory's type.
#pragma once

#include "Message.h"
#include "PluginInterface.h"
#include "SupportDefs.h"

class BView;
struct direct_buffer_info;

class BScreenSaver {
 public:
  BScreenSaver(BMessage* archive, image_id thisImage);
  virtual ~BScreenSaver();

  // The virtual slots, in the platform's order.
  virtual status_t InitCheck();
  virtual status_t StartSaver(BView* view, bool preview);
  virtual void StopSaver();
  virtual void Draw(BView* view, int32 frame);
  virtual void DirectConnected(direct_buffer_info* info);
  virtual void DirectDraw(int32 frame);
  virtual void StartConfig(BView* configView);
  virtual void StopConfig();
  virtual void SupplyInfo(BMessage* info) const;
  virtual void ModulesChanged(const BMessage* info);
  virtual status_t SaveState(BMessage* into) const;

  // Microseconds between two Draw calls; 50000 until a module sets one.
  void SetTickSize(bigtime_t tickSize);
  bigtime_t TickSize() const;

 private:
  virtual void ReservedScreenSaver1();
  virtual void ReservedScreenSaver2();
  virtual void ReservedScreenSaver3();
  virtual void ReservedScreenSaver4();
  virtual void ReservedScreenSaver5();
  virtual void ReservedScreenSaver6();
  virtual void ReservedScreenSaver7();
  virtual void ReservedScreenSaver8();

  bigtime_t fTickSize;
};

// Every plug-in carries the interface version it was built for (see
// PluginInterface.h).
#if defined(__ELF__)
UMBRA_STAMP_PLUGIN_INTERFACE(UMBRA_PLUGIN_INTERFACE);
#endif

// The one symbol every plug-in exports.
extern "C" {
typedef BScreenSaver* (*instantiate_screen_saver_func)(BMessage* settings, image_id image);
}
