// What a live display shows of a module is what its canvas marked as
// changed; these runs check that the marks never miss a pixel: for every
// module, at two sizes, over a few hundred Draws, every pixel outside the
// reported boxes is as it was at the last look (after each Draw and at
// Syncs, as the live run presents).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ChangeWitness.h"
#include "Message.h"
#include "plugin/ModuleInstance.h"
#include "plugin/Plugin.h"
#include "private/HostHooks.h"
#include "run/OfflineRun.h"

namespace umbra {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> module_files() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(UMBRA_BUILD_MODULE_DIR, ec))
    if (entry.path().extension() == ".so" && entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

struct Size {
  int32 width, height;
};

TEST(LiveChanges, EveryModuleMarksEveryPixelItChanges) {
  const std::vector<fs::path> files = module_files();
  ASSERT_FALSE(files.empty()) << "no plug-ins in " << UMBRA_BUILD_MODULE_DIR;
  // A width that is no multiple of the 64-pixel segments (so that they
  // straddle rows), and a larger one.
  const Size sizes[] = {{97, 61}, {320, 200}};
  constexpr int32 kDraws = 300;
  for (const fs::path& file : files) {
    const std::unique_ptr<Plugin> plugin = Plugin::Load(file, file.stem().string());
    for (const Size size : sizes) {
      SCOPED_TRACE(file.stem().string() + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
      OfflineRunSetup setup;
      setup.size = ViewSize{size.width, size.height};
      setup.seed = 1;
      OfflineRun run(setup);
      ModuleInstance instance(*plugin, BMessage(), 1);
      // Inkblot Syncs thousands of times a Draw: every 97th of them is
      // looked at, and the end of every Draw.
      test::ChangeWitness witness(&run.view().canvas(), 97);
      ViewHooks::SetWindow(run.view().view(), &witness);
      bool before = true;  // more() is asked twice for each Draw
      run.Run(instance.saver(), [&](int32 done) {
        if (before) witness.Look();
        before = !before;
        return done < kDraws;
      });
      witness.Look();
      run.Stop(instance.saver());
      EXPECT_EQ(witness.Missed(), 0) << witness.FirstMiss();
      EXPECT_GT(witness.Looks(), kDraws);
    }
  }
}

}  // namespace
}  // namespace umbra
