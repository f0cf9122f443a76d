/*
 * Starts from an empty message, so a saver that supplies no "randomizable" field fails both
 * expectations.
 */
#include "ModuleFactory.h"

namespace umbra::test {

void ExpectRandomizable(const BScreenSaver& saver) {
  BMessage info;
  saver.SupplyInfo(&info);
  bool randomizable = false;
  EXPECT_EQ(info.FindBool("randomizable", &randomizable), B_OK);
  EXPECT_TRUE(randomizable);
}

}  // namespace umbra::test
