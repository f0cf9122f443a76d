// A surface over one whole Wayland output, above everything (layer-shell's
// overlay layer, anchored to every edge, the keyboard its own, no pointer
// shown over it): where a full-screen run's module process shows its
// pictures and hears the input that ends the run. A Wayland surface cannot
// be handed to another process, so each module's process opens its own.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Canvas.h"
#include "live/LiveDisplay.h"
#include "live/PixelFormat.h"
#include "live/wayland/ShmBuffer.h"
#include "live/wayland/WaylandClient.h"

struct wl_surface;
struct wl_callback;
struct wl_keyboard;
struct wl_pointer;
struct zwlr_layer_surface_v1;

namespace umbra {

class LayerCover : public LiveDisplay {
 public:
  // Covers the output named so. Throws a HostError (status 1) when the
  // compositor has no layer-shell or no such output, or refuses the
  // surface. `stayWhenClosed`: a surface the compositor closes (its output
  // went, also before the surface was made) ends nothing, and the process
  // waits to be stopped: the run that started it ends its module itself.
  LayerCover(const std::string& output, bool stayWhenClosed);
  ~LayerCover() override;
  LayerCover(const LayerCover&) = delete;
  LayerCover& operator=(const LayerCover&) = delete;

  ViewSize Size() const override { return fSize; }
  // A picture drawn in the buffers SharedPixels gave is attached as it is,
  // the surface damaged only where it marks changes. Another (fitted to a
  // new size, the fade's mix) is packed into a buffer the compositor has
  // let go of, only the boxes marked since that buffer was last written.
  // At most one picture a frame callback: when no buffer is free or a
  // frame is still on its way, the changes wait for the next Show, and
  // Pump asks for one (redraw) once it can go.
  void Show(const Canvas& picture, const std::function<bool()>& stop) override;
  // One of two wl_shm buffers of the surface's size (XRGB8888, the
  // canvas's own order); nullptr before the first configure or for another
  // size.
  pixel_t* SharedPixels(ViewSize size) override;
  // The buffer the canvas is in, unless the compositor holds it (it was
  // attached): then the other, once the compositor lets go of it, brought
  // up to date by copying only the boxes marked since it was last the
  // canvas's. Throws the compositor's failure should it go meanwhile.
  pixel_t* WritablePixels() override;
  void Pump(bigtime_t wait, DisplayEvents* events) override;
  bool WakesOnSignals() const override { return true; }
  double RefreshRate() const override { return fRefresh; }
  bool PointerPosition(int32* x, int32* y) const override;

  // The most buffers a surface cycles through.
  static constexpr size_t kBuffers = 3;
  // More boxes than this owed to a buffer: it is written whole.
  static constexpr size_t kMaxOwed = 512;

 private:
  struct Listeners;

  void Owe(const std::vector<PixelBox>& boxes);
  // Owes `boxes` to `buffer`: all of it once they are too many or the
  // buffer is of another size.
  void OweTo(ShmBuffer& buffer, const std::vector<PixelBox>& boxes);
  // Attaches the buffer with what changed since the last commit damaged,
  // asks for the next frame callback and commits.
  void Commit(ShmBuffer& buffer);
  void ShowInPlace(const Canvas& picture);
  ShmBuffer* FreeBuffer();
  void Close();

  WaylandClient fClient;
  std::string fOutputName;
  bool fStayWhenClosed;
  wl_surface* fSurface = nullptr;
  zwlr_layer_surface_v1* fLayer = nullptr;
  wl_keyboard* fKeyboard = nullptr;
  wl_pointer* fPointer = nullptr;
  wl_callback* fFrame = nullptr;   // the frame callback on its way
  ViewSize fSize{1, 1};
  double fRefresh = 60;
  int32 fOriginX = 0, fOriginY = 0;  // the output's place on the desktop
  bool fConfigured = false;
  bool fClosed = false;
  std::vector<std::unique_ptr<ShmBuffer>> fBuffers;  // for pictures packed on their way
  // The two a picture drawn in place moves between; it is in fPair[fCurrent].
  std::array<std::unique_ptr<ShmBuffer>, 2> fPair;
  size_t fCurrent = 0;
  bool fShownInPlace = false;        // the last picture committed was drawn in place
  std::vector<PixelBox> fBoxes;      // reused
  std::vector<PixelBox> fDamage;     // changed since the last commit, not yet sent
  bool fDamageWhole = true;
  std::unique_ptr<Canvas> fFitted;   // a band of a picture fitted to the surface
  // XRGB8888, with the unused byte set too, as some compositors read it.
  PixelFormat fFormat{0xff0000, 0xff00, 0xff, 0xff000000};
  bool fWaiting = false;             // a Show found no buffer or frame to go in
  // Heard since the last Pump.
  DisplayEvents fHeard;
  bool fHavePointer = false;
  int32 fPointerX = 0, fPointerY = 0;
};

}  // namespace umbra
