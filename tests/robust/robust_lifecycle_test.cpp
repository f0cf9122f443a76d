// Every module plug-in of the build through a whole life — construct, a
// configuration round on a panel, three runs on views of different sizes,
// SaveState, SupplyInfo, delete — in a child process of its own, where
// LeakSanitizer (in the sanitizer build) then looks for anything left
// behind while the plug-in is still loaded, so its report names the code.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Message.h"
#include "plugin/ModuleInstance.h"
#include "run/OfflineRun.h"
#include "plugin/Plugin.h"
#include "Rect.h"
#include "View.h"

#if defined(__SANITIZE_ADDRESS__)
#define UMBRA_LIFECYCLE_LSAN 1
#include <sanitizer/lsan_interface.h>
#endif

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

constexpr int kLeaked = 86;

struct ChildEnd {
  int status = -1;  // exit status, or 128 + signal
  std::string err;
};

// Runs `body` in a child process and returns how it ended, with what it
// wrote to standard error.
ChildEnd in_child(const std::function<int()>& body) {
  ChildEnd end;
  const int errFd = ::memfd_create("lifecycle-stderr", MFD_CLOEXEC);
  if (errFd < 0) return end;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(errFd, STDERR_FILENO);
    ::_exit(body());
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  char buffer[8192];
  const ssize_t n = ::pread(errFd, buffer, sizeof buffer, 0);
  if (n > 0) end.err.assign(buffer, static_cast<size_t>(n));
  ::close(errFd);
  return end;
}

std::vector<fs::path> plugin_files(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".so" && entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// One whole life of a module; 0 when nothing leaked.
int lifecycle(const fs::path& file, const BMessage& record) {
  const std::unique_ptr<Plugin> plugin = Plugin::Load(file, file.stem().string());
  {
    ModuleInstance instance(*plugin, record);
    BScreenSaver& saver = instance.saver();
    {
      BView panel(BRect(0, 0, 299, 199), "panel", B_FOLLOW_LEFT_TOP, B_WILL_DRAW);
      saver.StartConfig(&panel);
      saver.StopConfig();
    }
    struct Round {
      ViewSize size;
      bool preview;
      int32 frames;
    };
    const Round rounds[] = {{{640, 480}, false, 3}, {{160, 120}, true, 6}, {{3, 3}, false, 40}};
    for (const Round& round : rounds) {
      OfflineRunSetup setup;
      setup.size = round.size;
      setup.preview = round.preview;
      OfflineRun run(setup);
      run.Run(saver, [&](int32 draws) { return draws < round.frames; });
      run.Stop(saver);
    }
    (void)instance.Save();
    (void)instance.Info();
  }
#ifdef UMBRA_LIFECYCLE_LSAN
  if (__lsan_do_recoverable_leak_check() != 0) return kLeaked;
#endif
  return 0;
}

TEST(Lifecycle, EveryModuleLivesAndDiesWithoutLeaks) {
  const std::vector<fs::path> files = plugin_files(UMBRA_BUILD_MODULE_DIR);
  ASSERT_FALSE(files.empty()) << "no plug-ins in " << UMBRA_BUILD_MODULE_DIR;
  for (const fs::path& file : files) {
    const ChildEnd end = in_child([&] { return lifecycle(file, BMessage()); });
    EXPECT_EQ(end.status, 0) << file.stem().string() << (end.status == kLeaked ? " leaked" : " failed") << ":\n"
                             << end.err;
  }
}

// The check itself: a module that leaks a block in one Draw is caught, and
// the report names the function.
TEST(Lifecycle, ALeakIsFoundAndNamed) {
#ifndef UMBRA_LIFECYCLE_LSAN
  GTEST_SKIP() << "leaks are looked for in the sanitizer build";
#else
  const fs::path faulty = fs::path(UMBRA_SWEEP_FAULTY_DIR) / "Faulty.so";
  BMessage record;
  record.AddInt32("fault", 256);  // leaks on a 3 x 3 view
  const ChildEnd end = in_child([&] { return lifecycle(faulty, record); });
  EXPECT_EQ(end.status, kLeaked) << end.err;
  EXPECT_NE(end.err.find("Faulty::Draw"), std::string::npos) << end.err;
  const ChildEnd clean = in_child([&] { return lifecycle(faulty, BMessage()); });
  EXPECT_EQ(clean.status, 0) << clean.err;
#endif
}

}  // namespace
}  // namespace umbra::test
