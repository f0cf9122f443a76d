// A render as a folder of numbered PNG frames: frame-000000.png, …
//
// The folder appears whole or not at all: the frames are written into a
// hidden folder beside it, which takes the folder's place at the end. A
// folder that holds only frames (of an earlier render) is replaced, so no
// stale frame stays; one that holds anything else is refused, or with
// `force` gets the new frames among its other files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "output/FrameSink.h"

namespace umbra {

class FrameFolder : public FrameSink {
 public:
  // Checks the folder and makes the hidden one; throws a HostError when the
  // folder is refused (status 2) or cannot be written (status 1).
  FrameFolder(const std::filesystem::path& folder, const FrameOutputSetup& setup);
  // Unfinished: the hidden folder goes, and folders made for it.
  ~FrameFolder() override;
  FrameFolder(const FrameFolder&) = delete;
  FrameFolder& operator=(const FrameFolder&) = delete;

  bool Add(const Canvas& frame, const std::vector<PixelBox>& changed, int64 index, bigtime_t time) override;
  void Finish(bigtime_t end) override;

  static std::string FrameName(int64 index);
  // Whether `entry` is a frame a render writes: a regular file named as
  // FrameName names them, beginning as a PNG file does.
  static bool IsFrame(const std::filesystem::directory_entry& entry);

 private:
  void Discard();
  void ReplaceFolder();
  void MoveFramesIn();

  std::filesystem::path fTarget;
  std::filesystem::path fWork;  // the hidden folder
  // Folders made on the way to the target, innermost first.
  std::vector<std::filesystem::path> fMadeFolders;
  // The target holds files other than frames (with `force`), or cannot
  // be replaced: the frames move into it one by one.
  bool fMerge = false;
  int64 fNextIndex = 0;
  std::string fError;
  bool fFinished = false;
};

}  // namespace umbra
