// Settings, the saved record, the tick, the factory and the panel.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Message.h"
#include "ScreenSaver.h"
#include "StringView.h"
#include "TendrilProbe.h"
#include "TextView.h"
#include "View.h"

extern "C" BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image);

namespace {

// The record one field a line, in the order the fields were written.
std::vector<std::string> Describe(const BMessage& record) {
  std::vector<std::string> out;
  const char* name;
  type_code type;
  for (int32 i = 0; record.GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK; ++i) {
    std::string line = name;
    if (type == B_INT32_TYPE) {
      int32 v = 0;
      record.FindInt32(name, &v);
      line += " int32 " + std::to_string(v);
    } else if (type == B_BOOL_TYPE) {
      bool v = false;
      record.FindBool(name, &v);
      line += v ? " bool true" : " bool false";
    } else {
      line += " other";
    }
    out.push_back(line);
  }
  return out;
}

TEST(TendrilSettings, EmptyRecordGivesDefaultsAndSavesThem) {
  BMessage settings;
  Tendril t(&settings, 0);
  EXPECT_EQ(t.TickSize(), 200000);
  EXPECT_EQ(TendrilProbe::ncolors(t), 64u);
  EXPECT_EQ(TendrilProbe::eraseSpeedCopy(t), 400u);
  EXPECT_EQ(TendrilProbe::eraseMode(t), -1);
  EXPECT_EQ(TendrilProbe::colormapKind(t), -1);
  EXPECT_FALSE(TendrilProbe::brightColors(t));

  BMessage saved;
  EXPECT_EQ(t.SaveState(&saved), B_OK);
  EXPECT_EQ(Describe(saved), (std::vector<std::string>{
                                 "eraseMode int32 -1", "eraseSpeed int32 400", "delay int32 200000",
                                 "ncolors int32 64", "colormapKind int32 -1",
                                 "brightColors bool false"}));
}

TEST(TendrilSettings, StoredValuesAreReadAndSavedBack) {
  BMessage settings;
  settings.AddInt32("eraseMode", 3);
  settings.AddInt32("eraseSpeed", 0);
  settings.AddInt32("delay", 1234);
  settings.AddInt32("ncolors", 7);
  settings.AddInt32("colormapKind", 1);
  settings.AddBool("brightColors", true);
  Tendril t(&settings, 0);
  EXPECT_EQ(t.TickSize(), 1234);
  EXPECT_EQ(TendrilProbe::eraseSpeedCopy(t), 0u);

  // Saving into the record it came from replaces every value in place.
  EXPECT_EQ(t.SaveState(&settings), B_OK);
  EXPECT_EQ(Describe(settings), (std::vector<std::string>{
                                    "eraseMode int32 3", "eraseSpeed int32 0", "delay int32 1234",
                                    "ncolors int32 7", "colormapKind int32 1",
                                    "brightColors bool true"}));
}

TEST(TendrilSettings, MistypedFieldsTakeTheirDefaults) {
  BMessage settings;
  settings.AddFloat("delay", 5.0f);
  settings.AddBool("ncolors", true);
  settings.AddInt32("brightColors", 1);
  settings.AddFloat("eraseSpeed", 10.0f);
  Tendril t(&settings, 0);
  EXPECT_EQ(t.TickSize(), 200000);
  EXPECT_EQ(TendrilProbe::ncolors(t), 64u);
  EXPECT_EQ(TendrilProbe::eraseSpeedCopy(t), 400u);
  EXPECT_EQ(TendrilProbe::eraseSpeed(t), 400);
  EXPECT_FALSE(TendrilProbe::brightColors(t));
}

TEST(TendrilSettings, DelayIsWidenedWithoutSign) {
  BMessage settings;
  settings.AddInt32("delay", -1);
  Tendril t(&settings, 0);
  EXPECT_EQ(t.TickSize(), 4294967295LL);
}

// "ncolors" is a divisor (at least 1) and an allocation size (capped).
TEST(TendrilSettings, ColourCountIsKeptUsable) {
  struct Case {
    int32 stored;
    uint32 used;
  };
  const Case cases[] = {
      {0, 1u},
      {1, 1u},
      {64, 64u},
      {static_cast<int32>(Tendril::kMaxColors), Tendril::kMaxColors},
      {static_cast<int32>(Tendril::kMaxColors) + 1, Tendril::kMaxColors},
      {INT32_MAX, Tendril::kMaxColors},
      {-1, Tendril::kMaxColors},
      {INT32_MIN, Tendril::kMaxColors},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    BMessage settings;
    settings.AddInt32("ncolors", c.stored);
    Tendril t(&settings, 0);
    EXPECT_EQ(TendrilProbe::ncolors(t), c.used);
    BMessage saved;
    t.SaveState(&saved);
    int32 written = 0;
    ASSERT_EQ(saved.FindInt32("ncolors", &written), B_OK);
    EXPECT_EQ(static_cast<uint32>(written), c.used);
  }
}

TEST(TendrilSettings, FactoryMakesATendril) {
  BMessage settings;
  settings.AddInt32("delay", 99);
  BScreenSaver* saver = instantiate_screen_saver(&settings, 7);
  ASSERT_NE(saver, nullptr);
  EXPECT_NE(dynamic_cast<Tendril*>(saver), nullptr);
  EXPECT_EQ(saver->TickSize(), 99);
  BMessage info;
  saver->SupplyInfo(&info);
  bool randomizable = false;
  EXPECT_EQ(info.FindBool("randomizable", &randomizable), B_OK);
  EXPECT_TRUE(randomizable);
  delete saver;
}

TEST(TendrilSettings, PanelHasTitleAndCredits) {
  BMessage settings;
  Tendril t(&settings, 0);
  BView panel(BRect(0, 0, 300, 200), "panel", 0, 0);
  t.StartConfig(&panel);
  t.StopConfig();
  ASSERT_EQ(panel.CountChildren(), 2);
  auto* title = dynamic_cast<BStringView*>(panel.ChildAt(0));
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->Text(), "Tendril \xE2\x80\x93 an Umbra hack");
  auto* info = dynamic_cast<BTextView*>(panel.ChildAt(1));
  ASSERT_NE(info, nullptr);
  EXPECT_GT(info->TextLength(), 0);
  EXPECT_FALSE(info->IsEditable());
}

}  // namespace
