// The one loop that sends a picture to a display: what goes out (the marks,
// or all of it, fitted when the sizes differ), in bands, and the stop
// asked for between them.
#include <gtest/gtest.h>

#include <vector>

#include "live/PictureBands.h"
#include "live/PointerSlack.h"

namespace umbra {
namespace {

struct Sent {
  std::vector<PixelBox> areas;
  std::vector<bool> marks;
  int64 pixels = 0;  // in the runs
  bool all = false;
};

Sent send(PictureBands& bands, const Canvas& picture, const PictureBands::Plan& plan, int stopAfter = -1,
          const std::function<void(const PictureBand&)>& look = {}) {
  Sent sent;
  int asked = 0;
  sent.all = bands.Send(picture, plan, [&] { return stopAfter >= 0 && asked++ >= stopAfter; },
                        [&](const PictureBand& band) {
                          sent.areas.push_back(band.area);
                          sent.marks.push_back(band.marks);
                          for (const PixelBox& r : *band.runs) {
                            EXPECT_EQ(r.height, 1);
                            EXPECT_GE(r.top, band.area.top);
                            EXPECT_LT(r.top, band.area.top + band.area.height);
                            EXPECT_GE(r.left, band.area.left);
                            EXPECT_LE(r.left + r.width, band.area.left + band.area.width);
                            sent.pixels += r.width;
                          }
                          if (look) look(band);
                        });
  return sent;
}

PictureBands::Plan plan_for(int32 w, int32 h, int32 rows, bool whole, bool keeps = true) {
  PictureBands::Plan plan;
  plan.width = w;
  plan.height = h;
  plan.bandRows = rows;
  plan.whole = whole;
  plan.keeps = keeps;
  return plan;
}

TEST(PictureBands, WhatGoesOutIsTheMarksOrAllOfItInBandsOfRows) {
  Canvas picture(200, 50);
  picture.ClearChanges();
  PictureBands bands;
  // Nothing marked: nothing goes out.
  Sent none = send(bands, picture, plan_for(200, 50, 8, false));
  EXPECT_TRUE(none.all);
  EXPECT_TRUE(none.areas.empty());

  // Whole: every row once, in bands of 8 and a last one of 2.
  Sent whole = send(bands, picture, plan_for(200, 50, 8, true));
  ASSERT_EQ(whole.areas.size(), 7u);
  EXPECT_EQ(whole.areas.back().top, 48);
  EXPECT_EQ(whole.areas.back().height, 2);
  EXPECT_EQ(whole.pixels, 200 * 50);
  EXPECT_FALSE(whole.marks[0]);

  // A small mark: the bands of its box, and of those only the marked runs.
  picture.FillRect(BRect(100, 20, 103, 21), 0xff0000ffu);
  Sent marked = send(bands, picture, plan_for(200, 50, 8, false));
  ASSERT_FALSE(marked.areas.empty());
  EXPECT_TRUE(marked.marks[0]);
  for (const PixelBox& a : marked.areas) EXPECT_TRUE(a.left <= 100 && a.left + a.width >= 104 && a.width < 200);
  EXPECT_GE(marked.pixels, 8);
  EXPECT_LE(marked.pixels, 64 * 8);  // a tile of marks at most
  // A display that does not keep what it showed gets the marked boxes' bands whole.
  Sent rows = send(bands, picture, plan_for(200, 50, 8, false, /*keeps=*/false));
  EXPECT_EQ(rows.areas.size(), marked.areas.size());
  EXPECT_FALSE(rows.marks[0]);
  int64 area = 0;
  for (const PixelBox& a : rows.areas) area += static_cast<int64>(a.width) * a.height;
  EXPECT_EQ(rows.pixels, area);
  // A display that reads the picture where it is: the same areas, no runs.
  PictureBands::Plan inPlace = plan_for(200, 50, 8, false);
  inPlace.runs = false;
  Sent areas = send(bands, picture, inPlace);
  ASSERT_EQ(areas.areas.size(), marked.areas.size());
  for (size_t i = 0; i < areas.areas.size(); ++i) {
    EXPECT_EQ(areas.areas[i].top, marked.areas[i].top);
    EXPECT_EQ(areas.areas[i].height, marked.areas[i].height);
  }
  EXPECT_EQ(areas.pixels, 0);
}

TEST(PictureBands, APictureOfAnotherSizeIsFittedAndGoesOutWhole) {
  Canvas picture(50, 20);
  picture.Fill(0xff0000ffu);
  for (int32 x = 0; x < 50; ++x) picture.WritableRow(10)[x] = 0xff00ff00u;
  picture.ClearChanges();
  PictureBands bands;
  int64 checked = 0;
  const Sent sent = send(bands, picture, plan_for(100, 40, 6, false), -1, [&](const PictureBand& band) {
    for (const PixelBox& r : *band.runs) {
      const pixel_t* p = band.From(r);
      // Twice the size: display row y shows picture row y / 2.
      const pixel_t expected = r.top / 2 == 10 ? 0xff00ff00u : 0xff0000ffu;
      for (int32 x = 0; x < r.width; ++x) EXPECT_EQ(p[x], expected) << r.top;
      ++checked;
    }
  });
  EXPECT_TRUE(sent.all);
  EXPECT_EQ(sent.pixels, 100 * 40);
  EXPECT_EQ(checked, 40);
}

TEST(PictureBands, StopIsAskedBeforeEachBandAndEndsTheSending) {
  Canvas picture(64, 64);
  PictureBands bands;
  const Sent stopped = send(bands, picture, plan_for(64, 64, 8, true), 3);
  EXPECT_FALSE(stopped.all);
  EXPECT_EQ(stopped.areas.size(), 3u);
  const Sent atOnce = send(bands, picture, plan_for(64, 64, 8, true), 0);
  EXPECT_FALSE(atOnce.all);
  EXPECT_TRUE(atOnce.areas.empty());
  // Bands of about a given size: never none, never more than the display.
  EXPECT_EQ(PictureBands::RowsFor(1 << 20, 3840 * 4, 2160), 68);
  EXPECT_EQ(PictureBands::RowsFor(16, 1 << 20, 100), 1);
  EXPECT_EQ(PictureBands::RowsFor(1 << 20, 4, 10), 10);
}

TEST(PointerSlack, OnlyAMoveBeyondAFewPixelsFromWhereTheWatchBeganCounts) {
  struct Case {
    int32 x, y;
    bool beyond;
  };
  PointerSlack slack;
  slack.Start(100, 100);
  for (const Case& c : {Case{103, 104, false}, Case{95, 100, false}, Case{104, 104, true}, Case{100, 94, true},
                        Case{-2147483647, 100, true}})
    EXPECT_EQ(slack.Beyond(c.x, c.y), c.beyond) << c.x << "," << c.y;
  // Not known yet: the first place seen is where the watch begins.
  slack.Forget();
  EXPECT_FALSE(slack.Beyond(500, 500));
  EXPECT_FALSE(slack.Beyond(503, 496));
  EXPECT_TRUE(slack.Beyond(506, 500));
}

}  // namespace
}  // namespace umbra
