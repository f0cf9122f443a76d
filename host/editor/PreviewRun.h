// A module running in real time in a thread of its own, for the editor's
// preview: its pictures are handed over one at a time, so that neither a
// long Draw nor an erase can hold up the window.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Message.h"
#include "plugin/Plugin.h"

namespace umbra {

class PreviewRun {
 public:
  // Starts the module on a preview view; `notify` is called from the run's
  // thread whenever a new picture is waiting.
  PreviewRun(const Plugin& plugin, BMessage record, std::function<void()> notify);
  // Ends the run and waits for its thread.
  ~PreviewRun();
  PreviewRun(const PreviewRun&) = delete;
  PreviewRun& operator=(const PreviewRun&) = delete;

  // The newest picture as RGB bytes, when there is one not yet taken.
  bool TakeFrame(std::vector<uint8>* rgb, int32* width, int32* height);
  // How many pictures the run has shown.
  uint64 Frames() const { return fFrames.load(); }

  class Mailbox;

 private:
  void Main(const Plugin& plugin, BMessage record);

  std::function<void()> fNotify;
  std::mutex fLock;
  std::condition_variable fWake;
  bool fStop = false;
  bool fFresh = false;
  std::vector<uint8> fRgb;
  int32 fWidth = 0, fHeight = 0;
  std::atomic<uint64> fFrames{0};
  std::thread fThread;
};

}  // namespace umbra
