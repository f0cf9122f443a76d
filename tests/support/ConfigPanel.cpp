/*
 * Runs a saver's configuration on a local view and inspects the children it leaves there. The
 * checks come after StopConfig, so the children must outlast that call. A failed ASSERT ends only
 * this function, not the calling test.
 */
#include "ConfigPanel.h"

#include <gtest/gtest.h>

#include "StringView.h"
#include "TextView.h"
#include "View.h"

namespace umbra::test {

void ExpectPanel(BScreenSaver& saver, const char* title, Credits credits) {
  BView panel(BRect(0, 0, 300, 200), "panel", 0, 0);
  saver.StartConfig(&panel);
  saver.StopConfig();
  ASSERT_EQ(panel.CountChildren(), 2);
  auto* titleView = dynamic_cast<BStringView*>(panel.ChildAt(0));
  ASSERT_NE(titleView, nullptr);
  EXPECT_STREQ(titleView->Text(), title);
  auto* info = dynamic_cast<BTextView*>(panel.ChildAt(1));
  ASSERT_NE(info, nullptr);
  if (credits == Credits::kNotEmpty) {
    EXPECT_GT(info->TextLength(), 0);
  }
  EXPECT_FALSE(info->IsEditable());
}

}  // namespace umbra::test
