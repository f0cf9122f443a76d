#include "output/WebpAnimation.h"

#include <fcntl.h>
#include <stdlib.h>  // mkostemp
#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "base/HostError.h"
#include "base/TerminationSignals.h"

namespace fs = std::filesystem;

namespace umbra {

namespace {

// Lossy at a good quality: the frames are pictures, and a lossless clip of a
// full-HD animation would be many times larger.
constexpr float kQuality = 75.0f;
// A middle setting: method 0 is visibly worse, 4 and up cost much more time
// for little gain over hundreds of frames.
constexpr int kMethod = 2;
// Drawn where no frame covers the canvas; the frames here always do.
constexpr uint32 kBackground = 0xff000000;

// What the frames in memory may take at once: the copies waiting to be
// encoded, and each encoder's own pictures (about kEncoderFrames frames'
// worth: its canvases, the candidates it tries, the frame it encodes).
constexpr double kMemoryBudget = 512.0 * 1024 * 1024;
constexpr double kEncoderFrames = 5;
// The least work of a segment, in whole views, and the frames queued for
// one: with a key frame as dear as a whole view of changes (a module that
// repaints everything), it adds about a fifth to its segment.
constexpr double kSegmentWork = 5;
// A segment's key frame adds at most 1 / kKeyFrameShare to it.
constexpr double kKeyFrameShare = 6;
// The raw frames a segment may stand for, which bounds what its encoder
// holds until the segment is done: the encoded frames, rarely a quarter of
// their raw size.
constexpr double kSegmentRawBytes = 1024.0 * 1024 * 1024;

// How often a wait looks at the termination signals.
constexpr auto kSignalPoll = std::chrono::milliseconds(50);

// The largest RIFF payload (libwebp's limit: 4 GiB less a chunk header).
constexpr uint64 kMaxRiffSize = 0xFFFFFFFFull - 8 - 1;
// What the RIFF payload holds before the frames: "WEBP", VP8X and ANIM.
constexpr uint64 kContainerHead = 4 + (8 + 10) + (8 + 6);
// The largest duration an ANMF chunk can hold (24 bits of milliseconds).
constexpr int kMaxFrameDuration = 0xFFFFFF;

int milliseconds(bigtime_t time) {
  const bigtime_t ms = (time + 500) / 1000;
  return static_cast<int>(std::min<bigtime_t>(ms, INT_MAX));
}

uint32 le32(const uint8* p) {
  return static_cast<uint32>(p[0]) | static_cast<uint32>(p[1]) << 8 | static_cast<uint32>(p[2]) << 16 |
         static_cast<uint32>(p[3]) << 24;
}

void put_le(std::string* out, uint64 value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void put_chunk_header(std::string* out, const char* fourcc, uint32 size) {
  out->append(fourcc, 4);
  put_le(out, size, 4);
}

// The frames of a segment as the ANMF chunks of the whole animation, taken
// from the animation libwebp made of it. libwebp makes a still image of a
// segment with one frame (or frames all alike): that becomes one frame
// lasting `durationMs`. False when the data is not the WebP file expected.
bool segment_frames(const WebPData& data, ViewSize size, int durationMs, std::string* out, bool* alpha) {
  const uint8* bytes = data.bytes;
  const size_t length = data.size;
  if (length < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WEBP", 4) != 0) return false;
  std::string image;
  for (size_t at = 12; at < length;) {
    if (length - at < 8) return false;
    const uint8* chunk = bytes + at;
    const uint32 size = le32(chunk + 4);
    if (size > length - at - 8) return false;
    const size_t whole = 8 + static_cast<size_t>(size);
    std::string* to = nullptr;
    if (std::memcmp(chunk, "VP8X", 4) == 0) {
      if (size >= 1 && (chunk[8] & 0x10)) *alpha = true;
    } else if (std::memcmp(chunk, "ANMF", 4) == 0) {
      to = out;
    } else if (std::memcmp(chunk, "ALPH", 4) == 0) {
      *alpha = true;
      to = &image;
    } else if (std::memcmp(chunk, "VP8 ", 4) == 0 || std::memcmp(chunk, "VP8L", 4) == 0) {
      to = &image;
    }
    if (to) {
      to->append(reinterpret_cast<const char*>(chunk), whole);
      if (size & 1) to->push_back('\0');  // chunks keep even sizes
    }
    at += whole + (size & 1);
  }
  for (int left = durationMs; !image.empty() && left > 0;) {
    // Longer than a frame can say: the same picture again for the rest.
    const int duration = std::min(left, kMaxFrameDuration);
    put_chunk_header(out, "ANMF", static_cast<uint32>(16 + image.size()));
    put_le(out, 0, 3);  // x / 2
    put_le(out, 0, 3);  // y / 2
    put_le(out, static_cast<uint32>(size.width - 1), 3);
    put_le(out, static_cast<uint32>(size.height - 1), 3);
    put_le(out, static_cast<uint32>(duration), 3);
    out->push_back(0x02);  // no blending, no disposal: it covers the canvas
    out->append(image);
    left -= duration;
  }
  return true;
}

ViewSize checked_size(const fs::path& file, ViewSize size) {
  if (size.width > WebpAnimation::kMaxSide || size.height > WebpAnimation::kMaxSide)
    throw usage_error("cannot write " + file.string() + ": " + std::to_string(size.width) + "x" +
                      std::to_string(size.height) + " is larger than WebP allows (at most " +
                      std::to_string(WebpAnimation::kMaxSide) + " pixels a side)");
  return size;
}

}  // namespace

// The segments' frames, in an unnamed file that goes with the process
// whatever happens, kept in the order they were finished; Finish copies
// them out in the order of the animation.
class WebpAnimation::Spool {
 public:
  // Next to `output` when its folder can take an unnamed file, else in the
  // folder for temporary files. Throws a HostError naming `output`.
  explicit Spool(const fs::path& output) {
    const fs::path folder = output.has_parent_path() ? output.parent_path() : fs::path(".");
    std::error_code ec;
    const fs::path temporary = fs::temp_directory_path(ec);
    for (const fs::path& place : {folder, ec ? fs::path("/tmp") : temporary}) {
      fFd = open(place.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      if (fFd >= 0) return;
    }
    // A file system without unnamed files: a named one, unlinked at once.
    std::string pattern = ((ec ? fs::path("/tmp") : temporary) / "umbra-webp-XXXXXX").string();
    fFd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fFd < 0) throw failure("cannot write " + output.string() + ": " + std::strerror(errno));
    unlink(pattern.c_str());
  }
  ~Spool() { close(fFd); }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Keeps segment `index`; 0 or the errno of the failed write.
  int Put(int64 index, const std::string& frames, bool alpha) {
    off_t at;
    {
      std::lock_guard<std::mutex> lock(fMutex);
      at = fEnd;
      fEnd += static_cast<off_t>(frames.size());
      if (fPieces.size() <= static_cast<size_t>(index)) fPieces.resize(static_cast<size_t>(index) + 1);
      fPieces[static_cast<size_t>(index)] = {at, frames.size()};
      fAlpha = fAlpha || alpha;
    }
    for (size_t done = 0; done < frames.size();) {
      const ssize_t n = pwrite(fFd, frames.data() + done, frames.size() - done, at + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n < 0 ? errno : EIO;
      done += static_cast<size_t>(n);
    }
    return 0;
  }

  uint64 Size() {
    std::lock_guard<std::mutex> lock(fMutex);
    return static_cast<uint64>(fEnd);
  }
  bool Alpha() {
    std::lock_guard<std::mutex> lock(fMutex);
    return fAlpha;
  }

  // The segments in order into `out`; 0 or the errno of the failed read or
  // write. Stops early (EINTR) when a termination signal arrives.
  int CopyTo(std::FILE* out) const {
    std::vector<char> buffer(1 << 20);
    for (const auto& [offset, size] : fPieces) {
      if (TerminationSignals::Requested()) return EINTR;
      for (size_t done = 0; done < size;) {
        const ssize_t n = pread(fFd, buffer.data(), std::min(buffer.size(), size - done),
                                offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        if (std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n))
          return errno ? errno : EIO;
        done += static_cast<size_t>(n);
      }
    }
    return 0;
  }

 private:
  int fFd = -1;
  std::mutex fMutex;
  off_t fEnd = 0;
  std::vector<std::pair<off_t, size_t>> fPieces;
  bool fAlpha = false;
};

struct WebpAnimation::Segment {
  struct Frame {
    WebPPicture picture;
    int ms;
  };
  ~Segment() {
    for (Frame& frame : frames) WebPPictureFree(&frame.picture);
  }

  int64 index = 0;
  int firstMs = 0;
  int64 count = 0;  // frames given to it (the render's thread only)
  std::thread thread;
  // Under the animation's mutex:
  std::deque<Frame> frames;
  bool closed = false;
  int endMs = 0;
  double work = 0;  // changed pixels in views, the key frame's 1 with them
  bool done = false;
};

WebpAnimation::Plan WebpAnimation::PlanFor(ViewSize size, unsigned cores) {
  const double frameBytes = 4.0 * size.width * size.height;
  Plan plan;
  plan.segmentWork = kSegmentWork;
  plan.segmentFrames = std::max<int64>(1, static_cast<int64>(kSegmentRawBytes / frameBytes));
  // As many encoders as cores, each with a segment's frames queued, while
  // the budget allows; very large frames go one at a time.
  const double perSegment = frameBytes * (kSegmentWork + kEncoderFrames);
  plan.inFlight = static_cast<int>(std::clamp<double>(std::floor(kMemoryBudget / perSegment), 1, std::max(1u, cores)));
  const double queueRoom = std::floor(kMemoryBudget / frameBytes - plan.inFlight * kEncoderFrames);
  plan.queuedFrames = static_cast<int64>(std::clamp<double>(queueRoom, 1, plan.inFlight * kSegmentWork));
  return plan;
}

WebpAnimation::WebpAnimation(const fs::path& file, const FrameOutputSetup& setup)
    : WebpAnimation(file, setup, PlanFor(setup.size, std::thread::hardware_concurrency())) {}

WebpAnimation::WebpAnimation(const fs::path& file, const FrameOutputSetup& setup, const Plan& plan)
    : fSize(checked_size(file, setup.size)),
      fPlan(plan),
      fFile(open_output_file(file)),
      fSpool(std::make_unique<Spool>(file)) {
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options)) throw failure("the WebP library does not match its headers");
}

WebpAnimation::~WebpAnimation() { StopAll(); }

void WebpAnimation::StopAll() {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fStop = true;
  }
  fChanged.notify_all();
  Join();
}

void WebpAnimation::Join() {
  for (const std::unique_ptr<Segment>& segment : fSegments) {
    if (segment->thread.joinable()) segment->thread.join();
  }
  fSegments.clear();
  fOpen = nullptr;
}

bool WebpAnimation::Failed() {
  std::lock_guard<std::mutex> lock(fMutex);
  return fStop || !fError.empty();
}

void WebpAnimation::ReapFinished(std::unique_lock<std::mutex>&) {
  for (auto it = fSegments.begin(); it != fSegments.end();) {
    if (!(*it)->done) {
      ++it;
      continue;
    }
    // Done means the thread only has its return left.
    (*it)->thread.join();
    it = fSegments.erase(it);
  }
}

bool WebpAnimation::OpenSegment(int firstMs) {
  std::unique_lock<std::mutex> lock(fMutex);
  ReapFinished(lock);
  while (fBusy >= fPlan.inFlight && fError.empty() && !fStop && !TerminationSignals::Requested()) {
    fChanged.wait_for(lock, kSignalPoll);
    ReapFinished(lock);
  }
  if (!fError.empty() || fStop || TerminationSignals::Requested()) return false;
  auto segment = std::make_unique<Segment>();
  segment->index = fSegmentCount;
  segment->firstMs = firstMs;
  try {
    segment->thread = std::thread(&WebpAnimation::Encode, this, segment.get());
  } catch (const std::system_error& e) {
    fError = "cannot write " + fFile.target().string() + ": cannot start an encoder (" + e.what() + ")";
    return false;
  }
  ++fSegmentCount;
  ++fBusy;
  fOpen = segment.get();
  fSegments.push_back(std::move(segment));
  return true;
}

double WebpAnimation::SegmentWork() {
  std::lock_guard<std::mutex> lock(fMutex);
  if (fDoneSegments == 0) return fPlan.segmentWork;
  if (fChangeBytes <= 0 || fChangeWork <= 0) return 1e18;  // nothing but key frames to judge by
  // A segment of work W costs key + (W - 1) * change bytes; one piece would
  // cost W * change instead: W = 1 + share * key / change keeps the excess
  // below 1 / share.
  const double key = fKeyBytes / static_cast<double>(fDoneSegments);
  const double change = fChangeBytes / fChangeWork;
  return std::max(fPlan.segmentWork, 1 + kKeyFrameShare * key / change);
}

void WebpAnimation::CloseSegment(int endMs) {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fOpen->closed = true;
    fOpen->endMs = endMs;
    fOpen->work = fOpenWork;
  }
  fChanged.notify_all();
  fOpen = nullptr;
}

bool WebpAnimation::Add(const Canvas& frame, const std::vector<PixelBox>& changedBoxes, int64, bigtime_t time) {
  if (Failed()) return false;
  if (fSpool->Size() > kMaxRiffSize - kContainerHead) {
    // Known as soon as it is so, not after the rest of a long render.
    std::lock_guard<std::mutex> lock(fMutex);
    fError = "cannot write " + fFile.target().string() + ": the animation is larger than a WebP file can hold (4 GiB)";
    return false;
  }
  // Timestamps must grow; two samples within one millisecond share it.
  const int ms = std::max(milliseconds(time), fLastMillisecond + 1);
  const double changed = ChangedShare(frame, changedBoxes);
  if (fOpen && changed == 0) {
    // The frame before goes on showing: libwebp would merge this one into
    // it, and a segment never begins with one, so that the animation has
    // the frames it would have in one piece.
    ++fOpen->count;
    ++fFrames;
    fLastMillisecond = ms;
    return true;
  }
  if (fOpen && (fOpen->count >= fPlan.segmentFrames || fOpenWork + changed > SegmentWork())) CloseSegment(ms);
  if (!fOpen) {
    if (!OpenSegment(ms)) return false;
    fOpenWork = 1;  // the key frame
  } else {
    fOpenWork += changed;
  }
  {
    // A long segment of small changes waits for its encoder rather than
    // fill the memory with frames no other encoder can take.
    const size_t segmentRoom = static_cast<size_t>(std::ceil(fPlan.segmentWork));
    std::unique_lock<std::mutex> lock(fMutex);
    while ((fQueued >= fPlan.queuedFrames || fOpen->frames.size() >= segmentRoom) && fError.empty() && !fStop &&
           !TerminationSignals::Requested())
      fChanged.wait_for(lock, kSignalPoll);
    if (!fError.empty() || fStop || TerminationSignals::Requested()) return false;
  }
  Segment::Frame copy;
  if (!WebPPictureInit(&copy.picture)) {
    std::lock_guard<std::mutex> lock(fMutex);
    fError = "the WebP library does not match its headers";
    return false;
  }
  copy.picture.use_argb = 1;
  copy.picture.width = frame.width();
  copy.picture.height = frame.height();
  copy.ms = ms;
  // The canvas's pixels are WebP's own 0xAARRGGBB numbers, opaque: in
  // memory BGRX on a little-endian machine; elsewhere they go in as numbers.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const bool imported =
      WebPPictureImportBGRX(&copy.picture, reinterpret_cast<const uint8_t*>(frame.pixels()), frame.width() * 4);
#else
  const bool imported = WebPPictureAlloc(&copy.picture);
  if (imported) {
    for (int32 y = 0; y < frame.height(); ++y)
      std::memcpy(copy.picture.argb + static_cast<size_t>(y) * copy.picture.argb_stride, frame.row(y),
                  static_cast<size_t>(frame.width()) * sizeof(pixel_t));
  }
#endif
  if (!imported) {
    WebPPictureFree(&copy.picture);
    std::lock_guard<std::mutex> lock(fMutex);
    fError = "cannot write " + fFile.target().string() + ": out of memory";
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fOpen->frames.push_back(copy);
    ++fQueued;
  }
  fChanged.notify_all();
  ++fOpen->count;
  fLastMillisecond = ms;
  ++fFrames;
  return true;
}

double WebpAnimation::ChangedShare(const Canvas& frame, const std::vector<PixelBox>& changed) {
  if (changed.empty()) return 0;
  int32 left = frame.width(), top = frame.height(), right = 0, bottom = 0;
  for (const PixelBox& b : changed) {
    left = std::min(left, b.left);
    top = std::min(top, b.top);
    right = std::max(right, b.left + b.width);
    bottom = std::max(bottom, b.top + b.height);
  }
  if (right <= left || bottom <= top) return 0;
  return static_cast<double>(right - left) * (bottom - top) / (static_cast<double>(frame.width()) * frame.height());
}

void WebpAnimation::Encode(Segment* segment) {
  const std::string error = EncodeSegment(segment);
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (!error.empty() && fError.empty()) {
      fError = "cannot write " + fFile.target().string() + ": " + error;
      fStop = true;
    }
    segment->done = true;
    --fBusy;
  }
  fChanged.notify_all();
}

std::string WebpAnimation::EncodeSegment(Segment* segment) {
  WebPAnimEncoderOptions options;
  WebPConfig config;
  if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config))
    return "the WebP library does not match its headers";
  options.anim_params.loop_count = 0;  // play forever
  options.anim_params.bgcolor = kBackground;
  config.quality = kQuality;
  config.method = kMethod;
  config.thread_level = 1;  // libwebp's own helper thread for the lossy path
  const std::unique_ptr<WebPAnimEncoder, void (*)(WebPAnimEncoder*)> encoder(
      WebPAnimEncoderNew(fSize.width, fSize.height, &options), WebPAnimEncoderDelete);
  if (!encoder) return "out of memory";
  auto failed = [&] {
    const char* why = WebPAnimEncoderGetError(encoder.get());
    return std::string("WebP encoding failed (") + (why ? why : "") + ")";
  };
  for (;;) {
    Segment::Frame frame;
    {
      std::unique_lock<std::mutex> lock(fMutex);
      fChanged.wait(lock, [&] { return fStop || !segment->frames.empty() || segment->closed; });
      if (fStop) return {};
      if (segment->frames.empty()) break;
      frame = segment->frames.front();
      segment->frames.pop_front();
      --fQueued;
    }
    fChanged.notify_all();
    const bool added = WebPAnimEncoderAdd(encoder.get(), &frame.picture, frame.ms, &config) != 0;
    WebPPictureFree(&frame.picture);
    if (!added) return failed();
  }
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAdd(encoder.get(), nullptr, segment->endMs, nullptr) ||
      !WebPAnimEncoderAssemble(encoder.get(), &data)) {
    WebPDataClear(&data);
    return failed();
  }
  std::string frames;
  bool alpha = false;
  const bool read = segment_frames(data, fSize, segment->endMs - segment->firstMs, &frames, &alpha);
  WebPDataClear(&data);
  if (!read || frames.size() < 8) return "WebP encoding failed (a segment came out unreadable)";
  if (const int error = fSpool->Put(segment->index, frames, alpha)) return std::strerror(error);
  // The first chunk is the key frame.
  const double keyBytes = 8.0 + le32(reinterpret_cast<const uint8*>(frames.data()) + 4);
  std::lock_guard<std::mutex> lock(fMutex);
  fKeyBytes += keyBytes;
  fChangeBytes += static_cast<double>(frames.size()) - keyBytes;
  fChangeWork += segment->work - 1;
  ++fDoneSegments;
  return {};
}

void WebpAnimation::Finish(bigtime_t end) {
  const std::string target = fFile.target().string();
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fError.empty() && fFrames == 0) fError = "cannot write " + target + ": no frames";
  }
  if (fOpen) CloseSegment(std::max(milliseconds(end), fLastMillisecond + 1));
  {
    std::unique_lock<std::mutex> lock(fMutex);
    while (fBusy > 0 && fError.empty() && !TerminationSignals::Requested()) fChanged.wait_for(lock, kSignalPoll);
  }
  if (TerminationSignals::Requested() || Failed()) {
    std::string error;
    {
      std::lock_guard<std::mutex> lock(fMutex);
      error = fError;
    }
    StopAll();
    TerminationSignals::ThrowIfRequested();
    throw failure(error);
  }
  Join();

  const uint64 riffSize = kContainerHead + fSpool->Size();
  if (riffSize > kMaxRiffSize)
    throw failure("cannot write " + target + ": the animation is larger than a WebP file can hold (4 GiB)");
  std::string head = "RIFF";
  put_le(&head, riffSize, 4);
  head += "WEBP";
  put_chunk_header(&head, "VP8X", 10);
  head.push_back(static_cast<char>(0x02 | (fSpool->Alpha() ? 0x10 : 0)));  // animation, alpha
  put_le(&head, 0, 3);
  put_le(&head, static_cast<uint32>(fSize.width - 1), 3);
  put_le(&head, static_cast<uint32>(fSize.height - 1), 3);
  put_chunk_header(&head, "ANIM", 6);
  put_le(&head, kBackground, 4);  // blue, green, red, alpha
  put_le(&head, 0, 2);            // loop forever
  errno = 0;
  int error = std::fwrite(head.data(), 1, head.size(), fFile.stream()) == head.size() ? 0 : (errno ? errno : EIO);
  if (!error) error = fSpool->CopyTo(fFile.stream());
  TerminationSignals::ThrowIfRequested();
  if (error) throw failure("cannot write " + target + ": " + std::strerror(error));
  fFile.Commit();
}

}  // namespace umbra
