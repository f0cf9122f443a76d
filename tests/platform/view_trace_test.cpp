// BView: what each call logs, what it draws, and the view tree.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Canvas.h"
#include "Stage.h"
#include "Trace.h"
#include "View.h"
#include "Window.h"
#include "private/HostHooks.h"

namespace umbra::test {
namespace {

// Drives a view through its public calls and checks three results: the text lines a capture
// collects, the pixels that reach a small canvas, and the state the view keeps. Drawing tests put
// a fresh Stage around a view, call the view through it, then read pixels back from the same
// Stage. Logging tests open a TraceCapture after the setup and before the calls under test,
// because lines are logged while the log is on. The state and tree tests build views directly and
// need no canvas.
const rgb_color kBlack{0, 0, 0, 255};
const rgb_color kWhite{255, 255, 255, 255};
const rgb_color kRed{255, 0, 0, 255};

TEST(ViewTrace, EachCallLogsOneLineInTheLogFormat) {
  // 1.5 and 4.25 are exact in binary, 0.1f is not: it must log as 0.100000001, nine significant
  // digits, enough to tell any two floats apart.
  const BPoint tri[3] = {{1.5f, 2}, {3, 4.25f}, {-1, 0.1f}};
  BBitmap bitmap(BRect(0, 0, 3, 2), B_RGB32);
  // Calls that leave out the pattern expect "high", and a polygon without a closed argument logs
  // 1, closed. Forms that share a shape share a line: the ellipse with centre (5, 5) and radii 2
  // and 1 logs its rectangle, 3 4 7 6. A null point array logs a count of 0 whatever count was
  // passed.
  const struct {
    std::function<void(BView&)> call;
    const char* line;
  } cases[] = {
      {[](BView& v) { v.SetHighColor(255, 255, 255); }, "high 255 255 255 255"},
      {[](BView& v) { v.SetLowColor(rgb_color{1, 2, 3, 0}); }, "low 1 2 3 0"},
      {[](BView& v) { v.SetViewColor(0, 0, 0); }, "viewcolor 0 0 0 255"},
      {[](BView& v) { v.FillRect(BRect(0, 0, 639, 479), B_SOLID_LOW); }, "fillrect 0 0 639 479 low"},
      {[](BView& v) { v.FillRect(BRect(0.5f, 1, 2, 3)); }, "fillrect 0.5 1 2 3 high"},
      {[](BView& v) { v.StrokeRect(BRect(1, 2, 3, 4), B_SOLID_HIGH); }, "strokerect 1 2 3 4 high"},
      {[](BView& v) { v.StrokeLine(BPoint(1.5f, 2), BPoint(3, 4), B_SOLID_HIGH); }, "line 1.5 2 3 4 high"},
      {[](BView& v) { v.StrokeLine(BPoint(0.1f, 0), BPoint(0.1f, 0), B_SOLID_LOW); }, "line 0.100000001 0 0.100000001 0 low"},
      {[](BView& v) { v.BeginLineArray(3); }, "beginlines 3"},
      {[](BView& v) { v.AddLine(BPoint(0, 0), BPoint(1, 1), kRed); }, "addline 0 0 1 1 255 0 0 255"},
      {[](BView& v) { v.EndLineArray(); }, "endlines"},
      {[](BView& v) { v.FillArc(BPoint(319, 239), 639, 639, 0, 5.625f, B_SOLID_HIGH); },
       "fillarc 319 239 639 639 0 5.625 high"},
      {[](BView& v) { v.FillArc(BPoint(1, 2), 3, 4, 90, -1.5f, B_SOLID_LOW); }, "fillarc 1 2 3 4 90 -1.5 low"},
      // The rectangle form logs the centre form it stands for.
      {[](BView& v) { v.FillArc(BRect(0, 0, 10, 6), 10, 20); }, "fillarc 5 3 5 3 10 20 high"},
      {[](BView& v) { v.FillEllipse(BRect(2, 3, 4, 5), B_SOLID_HIGH); }, "fillellipse 2 3 4 5 high"},
      {[](BView& v) { v.FillEllipse(BPoint(5, 5), 2, 1, B_SOLID_LOW); }, "fillellipse 3 4 7 6 low"},
      {[&](BView& v) { v.FillPolygon(tri, 3, B_SOLID_HIGH); }, "fillpolygon 3 1.5 2 3 4.25 -1 0.100000001 high"},
      {[&](BView& v) { v.StrokePolygon(tri, 2, false, B_SOLID_LOW); }, "strokepolygon 2 0 1.5 2 3 4.25 low"},
      {[&](BView& v) { v.StrokePolygon(tri, 3); }, "strokepolygon 3 1 1.5 2 3 4.25 -1 0.100000001 high"},
      {[](BView& v) { v.FillPolygon(nullptr, 3); }, "fillpolygon 0 high"},
      {[](BView& v) { v.CopyBits(BRect(1, 2, 3, 4), BRect(0, 2, 2, 4)); }, "copybits 1 2 3 4 0 2 2 4"},
      {[&](BView& v) { v.DrawBitmapAsync(&bitmap, BRect(0, 0, 3, 2), BRect(0, 0, 9, 9)); },
       "drawbitmap 0 0 3 2 0 0 9 9"},
      {[&](BView& v) { v.DrawBitmap(&bitmap, BRect(0, 0, 3, 2), BRect(1, 1, 2, 2)); },
       "drawbitmap 0 0 3 2 1 1 2 2"},
      {[](BView& v) { v.DrawBitmapAsync(nullptr, BRect(0, 0, 1, 1), BRect(0, 0, 1, 1)); },
       "drawbitmap 0 0 1 1 0 0 1 1"},
      {[](BView& v) { v.Sync(); }, "sync"},
  };
  for (const auto& k : cases) {
    // With and without a canvas: a view that cannot draw still logs.
    for (bool withCanvas : {true, false}) {
      Stage stage(16, 12);
      // The canvas is taken away before the capture starts, so the capture holds the lines of the
      // call alone.
      if (!withCanvas) ViewHooks::SetCanvas(stage.view(), nullptr);
      TraceCapture capture;
      k.call(stage.view());
      // Comparing the whole vector also catches a second line, as when one form of a call forwards
      // to another and both log.
      EXPECT_EQ(capture.Lines(), std::vector<std::string>{k.line});
    }
  }
}

// Both forms of StrokeLine leave the pen at the end of the line. The two-point call ends at (2,
// 0), so the next one-point call starts there and not at (4, 5). MovePenTo itself logs nothing.
TEST(ViewTrace, PenFormLogsThePenStartAndMovesThePen) {
  Stage stage(8, 8);
  TraceCapture capture;
  stage->MovePenTo(BPoint(1, 1));
  stage->StrokeLine(BPoint(4, 1));
  stage->StrokeLine(BPoint(4, 5), B_SOLID_LOW);
  stage->StrokeLine(BPoint(0, 0), BPoint(2, 0));
  stage->StrokeLine(BPoint(2, 3));
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"line 1 1 4 1 high", "line 4 1 4 5 low", "line 0 0 2 0 high",
                                                        "line 2 0 2 3 high"}));
  EXPECT_EQ(stage->PenLocation(), BPoint(2, 3));
}

TEST(ViewTrace, NothingIsLoggedWhileTheLogIsOff) {
  Stage stage(4, 4);
  // The premise of the test: with a log already on, the fill below would be logged.
  ASSERT_FALSE(trace::active());
  stage->FillRect(BRect(0, 0, 3, 3));
  TraceCapture capture;
  EXPECT_TRUE(capture.Lines().empty());
}

TEST(ViewDrawing, PatternsPickTheHighOrLowColour) {
  Stage stage(4, 2);
  stage->SetHighColor(kRed);
  stage->SetLowColor(rgb_color{0, 0, 200, 0});  // alpha is not drawn
  // Rectangle edges are inclusive: 0 to 1 covers two pixels, and a top equal to the bottom is one
  // row.
  stage->FillRect(BRect(0, 0, 1, 0), B_SOLID_HIGH);
  stage->FillRect(BRect(2, 0, 3, 0), B_SOLID_LOW);
  stage->StrokeLine(BPoint(0, 1), BPoint(3, 1), B_SOLID_LOW);
  EXPECT_EQ(stage.pixel(1, 0), kRed);
  EXPECT_EQ(stage.pixel(2, 0), (rgb_color{0, 0, 200, 255}));
  EXPECT_EQ(stage.pixel(3, 1), (rgb_color{0, 0, 200, 255}));
  EXPECT_EQ(stage->HighColor(), kRed);
  // The view keeps the alpha of 0 it was given, although the pixels read back as 255.
  EXPECT_EQ(stage->LowColor(), (rgb_color{0, 0, 200, 0}));
}

// The counts follow from inclusive edges. The filled rectangle is 3 x 2 = 6 and the stroked one 3
// x 3 less its centre = 8. The filled triangle has rows of 4, 3, 2 and 1, so 10. Its closed
// outline is three sides of 4 pixels less 3 shared corners = 9; left open it loses the two inner
// pixels of the last side, giving 7. A full arc and an ellipse of radius 2 differ on purpose here,
// 13 against 21.
TEST(ViewDrawing, EachShapeReachesTheCanvas) {
  const BPoint tri[3] = {{0, 0}, {3, 0}, {0, 3}};
  const struct {
    std::function<void(BView&)> call;
    int64 pixels;
  } cases[] = {
      {[](BView& v) { v.FillRect(BRect(0, 0, 2, 1)); }, 6},
      {[](BView& v) { v.StrokeRect(BRect(0, 0, 2, 2)); }, 8},
      {[](BView& v) { v.StrokeLine(BPoint(0, 0), BPoint(5, 2)); }, 6},
      {[](BView& v) { v.FillArc(BPoint(4, 4), 2, 2, 0, 360); }, 13},
      {[](BView& v) { v.FillArc(BRect(2, 2, 6, 6), 0, 360); }, 13},
      {[](BView& v) { v.FillEllipse(BRect(0, 0, 4, 4)); }, 21},
      {[](BView& v) { v.FillEllipse(BPoint(2, 2), 2, 2); }, 21},
      {[&](BView& v) { v.FillPolygon(tri, 3); }, 10},
      {[&](BView& v) { v.StrokePolygon(tri, 3, true); }, 9},
      {[&](BView& v) { v.StrokePolygon(tri, 3, false); }, 7},
  };
  for (const auto& k : cases) {
    Stage stage(10, 10);
    k.call(stage.view());
    // Counting white works because a new view draws in white on a canvas of another colour.
    EXPECT_EQ(stage.CountPixels(kWhite), k.pixels);
  }
}

TEST(ViewDrawing, LineArrayLinesAreDrawnAtOnceInTheirOwnOpaqueColour) {
  Stage stage(4, 4);
  stage->BeginLineArray(2);
  stage->AddLine(BPoint(0, 0), BPoint(1, 1), rgb_color{9, 8, 7, 0});
  // Read before EndLineArray, so a version that held lines back until the end would fail here.
  EXPECT_EQ(stage.pixel(1, 1), (rgb_color{9, 8, 7, 255}));
  stage->AddLine(BPoint(3, 0), BPoint(3, 3), kRed);
  stage->EndLineArray();
  EXPECT_EQ(stage.CountPixels(kRed), 4);
  EXPECT_EQ(stage->HighColor(), kWhite);  // the line colours leave the view's alone
}

TEST(ViewDrawing, CopyBitsAndBitmapsReachTheCanvas) {
  Stage stage(6, 4);
  stage->FillRect(BRect(0, 0, 0, 0));
  stage->CopyBits(BRect(0, 0, 1, 1), BRect(4, 2, 5, 3));
  EXPECT_EQ(stage.pixel(4, 2), kWhite);
  // One pixel is the source and one its copy: copying leaves the source in place.
  EXPECT_EQ(stage.CountPixels(kWhite), 2);

  BBitmap bitmap(BRect(0, 0, 1, 0), B_RGB32);
  auto* bits = static_cast<pixel_t*>(bitmap.Bits());
  // The bitmap is a single row, so plain indexing reaches both pixels without regard to the row
  // stride.
  bits[0] = pack_opaque(kRed);
  bits[1] = pack_opaque(rgb_color{0, 255, 0, 255});
  stage->DrawBitmapAsync(&bitmap, bitmap.Bounds(), BRect(0, 0, 5, 3));  // each pixel 3 x 4
  EXPECT_EQ(stage.pixel(2, 3), kRed);
  EXPECT_EQ(stage.pixel(3, 0), (rgb_color{0, 255, 0, 255}));
  // Red fills columns 0 to 2 over 4 rows, 3 x 4 = 12.
  EXPECT_EQ(stage.CountPixels(kRed), 12);
}

TEST(ViewState, ViewColourSetsTheFlag) {
  BView view(BRect(0, 0, 9, 9), "v", 0, 0);
  EXPECT_FALSE(ViewHooks::ViewColorSet(view));
  view.SetViewColor(kRed);
  EXPECT_TRUE(ViewHooks::ViewColorSet(view));
  EXPECT_EQ(view.ViewColor(), kRed);
  // Clearing the flag leaves the colour, so the two are separate state.
  ViewHooks::ClearViewColorSet(view);
  EXPECT_FALSE(ViewHooks::ViewColorSet(view));
  EXPECT_EQ(view.ViewColor(), kRed);
}

TEST(ViewState, FrameBoundsResizeAndMove) {
  BView view(BRect(10, 20, 49, 39), nullptr, B_FOLLOW_LEFT_TOP, B_WILL_DRAW);
  EXPECT_STREQ(view.Name(), "");
  // Width and height are differences of edges: 49 - 10 = 39 and 39 - 20 = 19.
  EXPECT_EQ(view.Bounds(), BRect(0, 0, 39, 19));
  view.ResizeTo(99, 9);
  // ResizeTo keeps the left top corner: 10 + 99 = 109 and 20 + 9 = 29. MoveTo then keeps the size.
  EXPECT_EQ(view.Frame(), BRect(10, 20, 109, 29));
  view.MoveTo(0, 5);
  EXPECT_EQ(view.Frame(), BRect(0, 5, 99, 14));
  EXPECT_EQ(view.Bounds(), BRect(0, 0, 99, 9));
  EXPECT_EQ(view.ResizingMode(), static_cast<uint32>(B_FOLLOW_LEFT_TOP));
  EXPECT_EQ(view.Flags(), static_cast<uint32>(B_WILL_DRAW));
}

TEST(ViewState, SetFontCopiesThroughTheMask) {
  BView view(BRect(0, 0, 9, 9), "v", 0, 0);
  view.SetFont(be_bold_font);
  BFont font;
  view.GetFont(&font);
  EXPECT_EQ(font, *be_bold_font);
  view.SetFont(nullptr);  // ignored
  view.GetFont(&font);
  EXPECT_EQ(font, *be_bold_font);
}

// Counts its destructions, to see that a parent deletes its children.
class CountedView : public BView {
 public:
  explicit CountedView(int* deaths) : BView(BRect(0, 0, 1, 1), "counted", 0, 0), fDeaths(deaths) {}
  ~CountedView() override { ++*fDeaths; }

 private:
  // Borrowed; the counter must outlive the view, since the destructor writes to it.
  int* fDeaths;
};

TEST(ViewTree, ChildrenBelongToTheirParent) {
  // Declared outside the block, so it can still be read after root has gone.
  int deaths = 0;
  BWindow window(BRect(0, 0, 99, 99));
  {
    BView root(BRect(0, 0, 99, 99), "root", 0, 0);
    // Set on the root alone; the views below find the window by way of their parents.
    ViewHooks::SetWindow(root, &window);
    auto* a = new CountedView(&deaths);
    auto* b = new CountedView(&deaths);
    auto* grandchild = new CountedView(&deaths);
    root.AddChild(a);
    root.AddChild(b);
    a->AddChild(grandchild);
    root.AddChild(nullptr);
    root.AddChild(&root);
    // Adding null or the view itself changed nothing.
    EXPECT_EQ(root.CountChildren(), 2);
    EXPECT_EQ(root.ChildAt(1), b);
    EXPECT_EQ(root.ChildAt(2), nullptr);
    EXPECT_EQ(root.ChildAt(-1), nullptr);
    EXPECT_EQ(a->Parent(), &root);
    EXPECT_EQ(grandchild->Window(), &window);  // through its parents
    // An ancestor cannot become a child of its descendant.
    grandchild->AddChild(a);
    EXPECT_EQ(grandchild->CountChildren(), 0);
    // Moving a child to another parent takes it from the first.
    b->AddChild(grandchild);
    EXPECT_EQ(a->CountChildren(), 0);
    EXPECT_EQ(grandchild->Parent(), b);
    // Removal hands the view back to the caller, who must then delete it. A second removal finds
    // nothing and returns false.
    EXPECT_TRUE(root.RemoveChild(a));
    EXPECT_FALSE(root.RemoveChild(a));
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(a->Window(), nullptr);
    delete a;
    // Only a has died, since its grandchild had moved to b; had it stayed, deleting a would have
    // taken it along.
    EXPECT_EQ(deaths, 1);
  }
  // The end of the block destroys root, which deletes b, which deletes the grandchild: 1 + 2 = 3.
  EXPECT_EQ(deaths, 3);
}

TEST(ViewTree, DeletingAChildDetachesIt) {
  BView root(BRect(0, 0, 9, 9), "root", 0, 0);
  auto* child = new BView(BRect(0, 0, 1, 1), "child", 0, 0);
  root.AddChild(child);
  // The child must take itself off its parent's list as it dies, or root would delete it again at
  // the end of the test.
  delete child;
  EXPECT_EQ(root.CountChildren(), 0);
}

}  // namespace
}  // namespace umbra::test
