#include "Fireworks.h"

#include <cmath>
#include <cstdlib>

#include "Rect.h"
#include "hsv.h"

namespace {

constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr rgb_color kWhite = {255, 255, 255, 255};
constexpr bigtime_t kTick = 10000;

const char kTitle[] = "Fireworks \xE2\x80\x93 an Umbra hack";
const char kCredits[] =
    "Rockets fired from the bottom of the screen burst into showers of "
    "sparks that fall, spread and fade.\n\n"
    "Written by the Umbra developers, after a classic fireworks display hack.";

int32 ceil_extent(float extent) { return static_cast<int32>(std::ceil(extent)); }

}  // namespace

Fireworks::Fireworks(BMessage* settings, image_id image) : Umbra(settings, image) {
  GetRGBColor(settings, "foreground", kWhite, &foreground);
  GetRGBColor(settings, "background", kBlack, &background);
  count = static_cast<uint32>(GetInt32(settings, "count", 100));
  frequency = static_cast<uint32>(GetInt32(settings, "frequency", 30));
  scatter = static_cast<uint32>(GetInt32(settings, "scatter", 20));
  if (count == 0) count = 100;
  if (frequency == 0) frequency = 30;
  if (scatter == 0) scatter = 20;
  // A negative "count" reads as billions of records; the pool must stay
  // allocatable, and the capped size is what gets saved.
  if (count > kMaxCount) count = kMaxCount;

  projectiles = nullptr;
  freeList = nullptr;
  projectiles = new projectile[count]();
  for (uint32 i = 0; i < count; ++i) free_projectile(&projectiles[i]);

  SetTickSize(kTick);
}

Fireworks::~Fireworks() { delete[] projectiles; }

status_t Fireworks::StartSaver(BView* view, bool) {
  view->SetViewColor(kBlack);
  view->SetHighColor(foreground);
  view->SetLowColor(background);
  return B_OK;
}

projectile* Fireworks::get_projectile() {
  projectile* p = freeList;
  if (p == nullptr) return nullptr;
  freeList = p->nextFree;
  p->nextFree = nullptr;
  p->onFreeList = false;
  return p;
}

void Fireworks::free_projectile(projectile* p) {
  p->nextFree = freeList;
  freeList = p;
  p->onFreeList = true;
}

void Fireworks::launch(int32 xlim, int32 ystart, int32 fuseDivisor, BView* view) {
  // No x lies strictly between 0 and a limit of 1 or less (a view one pixel
  // wide): the retry below could never end, so there is no launch.
  if (xlim <= 1) return;
  projectile* r = get_projectile();
  if (r == nullptr) return;

  int32 x;
  int32 dx;
  do {
    x = static_cast<int32>(random() % xlim);
    dx = static_cast<int32>(30000 - random() % 60000);
  } while (!(0 < x + 200 * dx && x + 200 * dx < xlim));

  r->x = x;
  r->y = ystart;
  r->dx = dx;
  r->size = 8000;
  r->growth = 0;
  r->dy = static_cast<int32>(random() % 4000) - 13000;
  const int32 t = static_cast<int32>(random() % 500) + 500;
  r->fuse = (std::abs(r->dy / fuseDivisor) * t) / 1000;
  r->isRocket = true;
  hsv_to_rgb(static_cast<int32>(random() % 360), 1.0, 1.0, &r->color);

  const BRect bounds = view->Bounds();
  if (ceil_extent(bounds.bottom - bounds.top) <= 599) {
    // A small view (a preview): slower and shorter flights, same pull.
    r->dx >>= 2;
    r->dy >>= 2;
    r->fuse >>= 3;
  }
}

void Fireworks::shrapnel(projectile* parent) {
  projectile* r = get_projectile();
  if (r == nullptr) return;
  // r may be parent itself: every field is read before it is written.
  r->x = parent->x;
  r->y = parent->y;
  r->dx = static_cast<int32>(random() % 5000) + parent->dx - 2500;
  r->dy = static_cast<int32>(random() % 5000) + parent->dy - 2500;
  r->growth = static_cast<int32>(random() % 50) - 60;
  r->size = (parent->size * 2) / 3;
  r->fuse = 0;
  r->isRocket = false;
  r->color = parent->color;
}

void Fireworks::Draw(BView* view, int32) {
  if (static_cast<uint32>(random()) % frequency == 0) {
    const BRect bounds = view->Bounds();
    viewWidth = ceil_extent(bounds.right - bounds.left);
    viewHeight = ceil_extent(bounds.bottom - bounds.top);
    launch(viewWidth * 1000, viewHeight * 1000, 100, view);
  }

  for (uint32 i = 0; i < count; ++i) {
    projectile* p = &projectiles[i];
    if (p->onFreeList) continue;

    const int32 ox = p->x >> 10;
    const int32 oy = p->y >> 10;
    const int32 os = p->size >> 10;

    p->size += p->growth;
    p->x += p->dx;
    p->y += p->dy;
    p->dy += p->size >> 6;
    if (p->isRocket) p->fuse -= 1;

    view->FillRect(BRect(ox, oy, ox + os, oy + os), B_SOLID_LOW);

    const int32 nx = p->x >> 10;
    const int32 ny = p->y >> 10;
    const int32 ns = p->size >> 10;
    const bool burning = p->isRocket ? p->fuse > 0 : p->size > 0;
    if (burning && 0 < nx && nx < viewWidth && 0 < ny && ny < viewHeight) {
      view->SetHighColor(p->color);
      const BRect square(nx, ny, nx + ns, ny + ns);
      if (ns > 2)
        view->FillEllipse(square, B_SOLID_HIGH);
      else
        view->FillRect(square, B_SOLID_HIGH);
    } else {
      free_projectile(p);
    }

    if (p->isRocket && p->fuse <= 0) {
      // The rocket's record is now the head of the free list, so the first
      // piece takes it over and the rest copy from that piece. A burst can
      // never place more pieces than the pool holds, so a huge "scatter"
      // asks for no more than that.
      uint64 pieces = static_cast<uint64>(random()) % scatter + scatter / 2;
      if (pieces > count) pieces = count;
      for (uint64 k = 0; k < pieces; ++k) shrapnel(p);
    }
  }

  view->Sync();
}

void Fireworks::StartConfig(BView* view) { AddInfo(view, AddTitle(view, kTitle), kCredits, nullptr); }

void Fireworks::StopConfig() {}

status_t Fireworks::SaveState(BMessage* into) const {
  Umbra::SaveState(into);
  PutInt32(into, "count", static_cast<int32>(count));
  PutInt32(into, "frequency", static_cast<int32>(frequency));
  PutInt32(into, "scatter", static_cast<int32>(scatter));
  PutRGBColor(into, "background", &background);
  PutRGBColor(into, "foreground", &foreground);
  return B_OK;
}

UMBRA_EXPORT BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image) {
  return new Fireworks(settings, image);
}
