// What Wavetrail reads from its settings record, what it writes back, and its
// configuration panel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ConfigPanel.h"
#include "Message.h"
#include "ModuleRun.h"
#include "settings/RecordFormat.h"
#include "Stage.h"
#include "WavetrailProbe.h"

namespace {

using umbra::format_record;
using umbra::test::Stage;
using umbra::test::TraceCapture;

// Checks the settings as a round trip: a record goes into the constructor, SaveState writes
// another, and format_record turns that into lines of name, type and value to compare. The
// comparisons are exact, so a new, renamed or reordered setting breaks them. The other tests trace
// what StartSaver sets on the view and look at the configuration panel.
TEST(WavetrailSettings, DefaultsAreSavedInOrder) {
  BMessage empty;
  TraceCapture trace;
  Wavetrail w(&empty, 0);
  EXPECT_EQ(w.TickSize(), 30000);
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{"tick 30000"});
  BMessage saved;
  EXPECT_EQ(w.SaveState(&saved), B_OK);
  EXPECT_EQ(format_record(saved), (std::vector<std::string>{"eraseMode int32 -1",
                                                           "eraseSpeed int32 400",
                                                           "count int32 10",
                                                           "delay int32 30000",
                                                           "cycles int32 1500",
                                                           "ncolors int32 64"}));
}

TEST(WavetrailSettings, RunLeavesTheSettingsAsRead) {
  BMessage settings;
  // A count of -4 makes each start pick its own number of lines; the record saved after the run
  // must still say -4, not the number picked. eraseMode is left out, so its default of -1 is saved
  // beside the values given.
  settings.AddInt32("count", -4);
  settings.AddInt32("delay", 777);
  settings.AddInt32("cycles", 0);
  settings.AddInt32("ncolors", 5);
  settings.AddInt32("eraseSpeed", 12);
  Wavetrail w(&settings, 0);
  EXPECT_EQ(w.TickSize(), 777);
  // Fixes the random choices of the run, so it goes the same way each time.
  srandom(1);
  umbra::test::RunFrames(w, 200, 100, 20);
  EXPECT_EQ(w.TickSize(), 777);
  BMessage saved;
  EXPECT_EQ(w.SaveState(&saved), B_OK);
  EXPECT_EQ(format_record(saved), (std::vector<std::string>{"eraseMode int32 -1",
                                                           "eraseSpeed int32 12",
                                                           "count int32 -4",
                                                           "delay int32 777",
                                                           "cycles int32 0",
                                                           "ncolors int32 5"}));
}

TEST(WavetrailSettings, StartSaverSetsBlackViewAndLowColour) {
  BMessage empty;
  Wavetrail w(&empty, 0);
  Stage stage(64, 64);
  // Started after the constructor, so the tick it sets is not in the trace. The exact match also
  // shows that StartSaver itself draws nothing.
  TraceCapture trace;
  w.StartSaver(&stage.view(), false);
  EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"viewcolor 0 0 0 255", "low 0 0 0 255"}));
}

TEST(WavetrailSettings, PanelShowsTitleAndCredits) {
  BMessage empty;
  Wavetrail w(&empty, 0);
  // Only the title is spelled out here, with its en dash written as an escape.
  umbra::test::ExpectPanel(w, "Wavetrail \u2013 an Umbra hack", umbra::test::Credits::kAnyText);
}

}  // namespace
