// A render as an animated WebP, encoded on the machine's cores as the frames
// come.
//
// The frames are cut into segments, each beginning with a key frame; the
// segments are encoded at the same time on threads of their own, each
// written out as soon as it is done into an unnamed temporary file beside
// the output, and Finish joins them into one animation. Only the segments in
// flight are held in memory, never the animation, so memory stays the same
// however long the render.
//
// A segment's length is counted in changed pixels, and is as short as the
// file's size allows: from the segments done so far, the bytes of a key
// frame against those of the changes, each segment is made long enough that
// its key frame adds at most a sixth to it. A module that repaints the whole
// view gets short segments, which keep the cores busy; one whose few changes
// cost little beside a whole picture gets long ones.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "output/FrameSink.h"

namespace umbra {

class WebpAnimation : public FrameSink {
 public:
  // The largest side WebP can hold.
  static constexpr int32 kMaxSide = 16383;

  // How the frames are cut and how many are in memory at once.
  struct Plan {
    // A segment ends once its frames changed at least this many views'
    // worth of pixels (the key frame counts as one whole view), and also
    // the frames queued for one segment …
    double segmentWork;
    // … or once it has this many frames, which bounds the encoded frames
    // an encoder holds.
    int64 segmentFrames;
    int inFlight;        // segments encoded at the same time
    int64 queuedFrames;  // frames copied and not yet encoded, in all
  };
  // For frames of `size` on a machine with `cores` cores: as many segments
  // at once as there are cores, as far as a fixed memory budget allows.
  static Plan PlanFor(ViewSize size, unsigned cores);

  // A size beyond kMaxSide is a usage error; an output that cannot be
  // written a HostError (status 1). Both before anything runs.
  WebpAnimation(const std::filesystem::path& file, const FrameOutputSetup& setup);
  WebpAnimation(const std::filesystem::path& file, const FrameOutputSetup& setup, const Plan& plan);
  // Unfinished: the encoders stop, and nothing is left behind.
  ~WebpAnimation() override;
  WebpAnimation(const WebpAnimation&) = delete;
  WebpAnimation& operator=(const WebpAnimation&) = delete;

  bool Add(const Canvas& frame, const std::vector<PixelBox>& changed, int64 index, bigtime_t time) override;
  void Finish(bigtime_t end) override;

 private:
  struct Segment;
  class Spool;

  bool OpenSegment(int firstMs);
  void CloseSegment(int endMs);
  void Encode(Segment* segment);
  std::string EncodeSegment(Segment* segment);
  void ReapFinished(std::unique_lock<std::mutex>& lock);
  void StopAll();
  bool Failed();
  void Join();
  // The changed pixels, in views, after which the open segment ends.
  double SegmentWork();

  // The share of the view that changed since the frame before, as the
  // bounding rectangle of the changed boxes (as the encoder will cut it out).
  static double ChangedShare(const Canvas& frame, const std::vector<PixelBox>& changed);

  ViewSize fSize;
  Plan fPlan;
  AtomicFile fFile;
  std::unique_ptr<Spool> fSpool;

  // Between the render's thread and the encoders' threads.
  std::mutex fMutex;
  std::condition_variable fChanged;
  std::list<std::unique_ptr<Segment>> fSegments;  // started, not yet reaped
  int fBusy = 0;                                  // of them, still encoding
  int64 fQueued = 0;                              // frames waiting in them
  bool fStop = false;
  std::string fError;
  // Of the segments done: their key frames' bytes, the other frames'
  // bytes, and those frames' changed pixels in views.
  double fKeyBytes = 0, fChangeBytes = 0, fChangeWork = 0;
  int64 fDoneSegments = 0;

  // The render's thread only.
  Segment* fOpen = nullptr;  // the segment taking frames
  double fOpenWork = 0;      // its changed pixels, in views
  int64 fSegmentCount = 0;
  int64 fFrames = 0;
  int fLastMillisecond = -1;
};

}  // namespace umbra
