// The one X error trap: errors taken instead of ending the program, traps
// nested and ended in any order, another handler between them (as SDL puts
// its own), and the handler before them back once they are gone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

// After gtest: Xlib defines None.
#include <X11/Xlib.h>

#include "live/x11/XErrorTrap.h"
#include "live_x11.h"

namespace umbra::test {
namespace {

std::vector<int> gHeard;  // what the handler of the program heard
int program_handler(Display*, XErrorEvent* e) {
  gHeard.push_back(e->error_code);
  return 0;
}

// One who puts a handler in front of the traps and hands on what it gets.
XErrorHandler gBehindForeign = nullptr;
int gForeignCalls = 0;
int foreign_handler(Display* d, XErrorEvent* e) {
  ++gForeignCalls;
  return gBehindForeign(d, e);
}

bool only_bad_window(int error, int) { return error == BadWindow; }

class XErrorTrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    fX = std::make_unique<Xvfb>("64x64");
    ASSERT_TRUE(fX->Started());
    fBefore = XSetErrorHandler(program_handler);
    gHeard.clear();
  }
  void TearDown() override {
    if (fX && fX->Started()) XSetErrorHandler(fBefore);
  }

  // A request on a window that is not there, answered with BadWindow.
  void BadWindowError() {
    XWindowAttributes a;
    XGetWindowAttributes(fX->display(), 0x3ffffff, &a);
    XSync(fX->display(), False);
  }
  // And one answered with BadDrawable.
  void BadDrawableError() {
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    XGetGeometry(fX->display(), 0x3ffffff, &root, &x, &y, &w, &h, &border, &depth);
    XSync(fX->display(), False);
  }

  std::unique_ptr<Xvfb> fX;
  XErrorHandler fBefore = nullptr;
};

TEST_F(XErrorTrapTest, TheNewestTrapThatTakesAnErrorHearsItAndTheHandlerBeforeComesBack) {
  {
    XErrorTrap outer;
    {
      XErrorTrap inner(only_bad_window);
      BadWindowError();
      EXPECT_EQ(inner.Last(), BadWindow);
      EXPECT_EQ(outer.Last(), 0);
      BadDrawableError();  // not the inner one's
      EXPECT_EQ(outer.Last(), BadDrawable);
      inner.Clear();
      EXPECT_EQ(inner.Last(), 0);
    }
    BadWindowError();
    EXPECT_EQ(outer.Last(), BadWindow);
    EXPECT_TRUE(gHeard.empty());
  }
  BadWindowError();
  EXPECT_EQ(gHeard, std::vector<int>{BadWindow});
  // Nothing of the traps is left in front of the program's handler.
  EXPECT_EQ(XSetErrorHandler(program_handler), program_handler);
}

TEST_F(XErrorTrapTest, TrapsEndedOutOfOrderLeaveTheChainWhole) {
  auto* first = new XErrorTrap(only_bad_window);
  auto* second = new XErrorTrap(only_bad_window);
  delete first;
  BadWindowError();
  EXPECT_EQ(second->Last(), BadWindow);
  BadDrawableError();  // neither trap's: the program's handler
  EXPECT_EQ(gHeard, std::vector<int>{BadDrawable});
  delete second;
  BadWindowError();
  EXPECT_EQ(gHeard, (std::vector<int>{BadDrawable, BadWindow}));
  EXPECT_EQ(XSetErrorHandler(program_handler), program_handler);
}

TEST_F(XErrorTrapTest, AHandlerBetweenTrapsHandsBackWhatItDoesNotWant) {
  gForeignCalls = 0;
  {
    XErrorTrap below;
    gBehindForeign = XSetErrorHandler(foreign_handler);
    {
      XErrorTrap above(only_bad_window);
      BadDrawableError();  // past `above`, through the foreign one, to `below`: once each
      EXPECT_EQ(gForeignCalls, 1);
      EXPECT_EQ(below.Last(), BadDrawable);
      EXPECT_EQ(above.Last(), 0);
    }
    // As SDL does when it closes: its handler goes, the one it found comes back.
    XSetErrorHandler(gBehindForeign);
    BadWindowError();
    EXPECT_EQ(below.Last(), BadWindow);
  }
  EXPECT_TRUE(gHeard.empty());
  EXPECT_EQ(XSetErrorHandler(program_handler), program_handler);
}

}  // namespace
}  // namespace umbra::test
