// What Peaks reads from its settings record, what it writes back, and its
// configuration panel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ConfigPanel.h"
#include "Message.h"
#include "ModuleFactory.h"
#include "ModuleRun.h"
#include "PeaksProbe.h"
#include "settings/RecordFormat.h"
#include "Stage.h"

namespace {

using umbra::format_record;
using umbra::test::TraceCapture;

// With no field to read, every setting takes its default and SaveState writes those defaults out.
// Whole lists are compared, so the order, names and types of the fields are pinned along with
// their values.
TEST(PeaksSettings, DefaultsAreSavedInOrder) {
  BMessage empty;
  TraceCapture trace;
  Peaks p(&empty, 0);
  EXPECT_EQ(p.TickSize(), 0);
  // The capture opens before the object is built, so it covers the constructor as well as
  // TickSize, and the two together may log this one line only.
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{"tick 0"});

  BMessage saved;
  EXPECT_EQ(p.SaveState(&saved), B_OK);
  EXPECT_EQ(format_record(saved), (std::vector<std::string>{"eraseMode int32 -1",
                                                           "eraseSpeed int32 400",
                                                           "delay int32 0",
                                                           "count int32 30",
                                                           "cycles int32 100",
                                                           "ncolors int32 64"}));
}

TEST(PeaksSettings, GridIsFlatBeforeTheFirstLandscape) {
  BMessage empty;
  Peaks p(&empty, 0);
  // Neither StartSaver nor Draw has run, so these heights are what construction alone leaves.
  for (const auto& column : PeaksProbe::heights(p))
    for (const int32 h : column) ASSERT_EQ(h, 0);
}

TEST(PeaksSettings, RunLeavesTheSettingsAsRead) {
  BMessage settings;
  settings.AddInt32("delay", 2500);
  // A negative count must come back from SaveState as -3, so whatever limit a run applies to it
  // may not be written back into the setting.
  settings.AddInt32("count", -3);
  settings.AddInt32("cycles", 7);
  settings.AddInt32("ncolors", 9);
  // eraseSpeed is left out on purpose: the saved record must still carry it, with its default of
  // 400.
  settings.AddInt32("eraseMode", 4);
  Peaks p(&settings, 0);
  EXPECT_EQ(p.TickSize(), 2500);

  srandom(11);
  // A whole landscape, the pause and the start of the next.
  umbra::test::RunFrames(p, 320, 240, 2405);

  BMessage saved;
  EXPECT_EQ(p.SaveState(&saved), B_OK);
  EXPECT_EQ(format_record(saved), (std::vector<std::string>{"eraseMode int32 4",
                                                           "eraseSpeed int32 400",
                                                           "delay int32 2500",
                                                           "count int32 -3",
                                                           "cycles int32 7",
                                                           "ncolors int32 9"}));
}

TEST(PeaksSettings, DelayIsTakenAsUnsignedMicroseconds) {
  BMessage settings;
  // The bits of -1 read as an unsigned 32-bit number are 4294967295, and that is widened to the
  // 64-bit tick. Widening with the sign would give -1.
  settings.AddInt32("delay", -1);
  Peaks p(&settings, 0);
  EXPECT_EQ(p.TickSize(), 4294967295LL);
}

TEST(PeaksSettings, PanelShowsTitleAndCredits) {
  BMessage empty;
  Peaks p(&empty, 0);
  umbra::test::ExpectPanel(p, "Peaks \u2013 an Umbra hack", umbra::test::Credits::kNotEmpty);
}

TEST(PeaksSettings, SupplyInfoDeclaresRandomizable) {
  BMessage empty;
  Peaks p(&empty, 0);
  umbra::test::ExpectRandomizable(p);
}

}  // namespace
