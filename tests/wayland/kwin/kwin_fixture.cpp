#include "kwin_fixture.h"

#include <memory>

namespace umbra::test {

namespace {

std::unique_ptr<HeadlessCompositor> gKwin;

// Ends the shared KWin (and its bus) after the last test.
class KwinEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { gKwin.reset(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new KwinEnvironment);

}  // namespace

HeadlessCompositor& KwinTest::Kwin() {
  if (!gKwin) gKwin = std::make_unique<HeadlessCompositor>(HeadlessCompositor::Kind::kKwin, 800, 600);
  return *gKwin;
}

}  // namespace umbra::test
