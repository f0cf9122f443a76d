// Rockets on ballistic arcs that burst into shrinking, falling pieces of
// their colour. Every rocket and piece is a record of one fixed pool.
#pragma once

#include "GraphicsDefs.h"
#include "Message.h"
#include "SupportDefs.h"
#include "Umbra.h"
#include "View.h"

// A rocket or a piece. Positions, velocities and sizes in 1/1024 pixel.
struct projectile {
  int32 x;
  int32 y;  // grows downwards
  int32 dx;
  int32 dy;  // negative is upwards
  int32 growth;
  int32 size;
  int32 fuse;  // frames left before a rocket bursts
  bool isRocket;
  bool onFreeList;
  rgb_color color;
  projectile* nextFree;
};

class Fireworks : public Umbra {
 public:
  // The largest pool: far more records than a screen can show moving, yet
  // small enough (a few MiB) to allocate at once.
  static constexpr uint32 kMaxCount = 100000;

  Fireworks(BMessage* settings, image_id image);
  ~Fireworks() override;

  status_t StartSaver(BView* view, bool preview) override;
  void Draw(BView* view, int32 frame) override;
  void StartConfig(BView* view) override;
  void StopConfig() override;
  status_t SaveState(BMessage* into) const override;

  projectile* get_projectile();
  void free_projectile(projectile* p);
  void launch(int32 xlim, int32 ystart, int32 fuseDivisor, BView* view);
  void shrapnel(projectile* parent);

 private:
  friend struct FireworksProbe;

  rgb_color background;
  rgb_color foreground;
  uint32 count;
  uint32 frequency;
  uint32 scatter;
  projectile* projectiles;
  projectile* freeList;
  int32 viewWidth = 0;
  int32 viewHeight = 0;
};
