// The host's own rules, tested directly: the tick schedule and the colour
// forms of --set and the record text.
#include <gtest/gtest.h>

#include <limits>

#include "settings/FieldText.h"
#include "run/TickSchedule.h"

namespace umbra {
namespace {

TEST(TickSchedule, NextDrawStartsOneTickLaterOrWhenTheLastReturned) {
  struct Case {
    bigtime_t started, returned, tick, next;
  };
  const Case cases[] = {
      {0, 0, 50000, 50000},             // on time
      {0, 30000, 50000, 50000},         // a Draw that took part of its tick
      {0, 80000, 50000, 80000},         // an overrun: followed at once, no catch-up
      {100, 100, 0, 1100},              // never less than 1 ms
      {100, 100, -5, 1100},             // nor for a negative tick
      {100, 100, 999, 1100},
      {100, 100, 1001, 1101},
      {std::numeric_limits<bigtime_t>::max() - 10, std::numeric_limits<bigtime_t>::max() - 10, 1000000,
       std::numeric_limits<bigtime_t>::max()},  // no wrap into the past
  };
  for (const Case& c : cases) EXPECT_EQ(next_draw_start(c.started, c.returned, c.tick), c.next) << c.tick;
}

TEST(ColorForms, ParseEveryFormAndRejectTheRest) {
  struct Case {
    const char* text;
    bool ok;
    rgb_color color;
  };
  const Case cases[] = {
      {"#000000", true, {0, 0, 0, 255}},         {"#a0B1c2", true, {0xa0, 0xb1, 0xc2, 255}},
      {"#01020304", true, {1, 2, 3, 4}},         {"0,0,0", true, {0, 0, 0, 255}},
      {"255,128,7,0", true, {255, 128, 7, 0}},   {"007,8,9", true, {7, 8, 9, 255}},
      {"", false, {}},                           {"#", false, {}},
      {"#1234", false, {}},                      {"#12345g", false, {}},
      {"#1234567", false, {}},                   {"1,2", false, {}},
      {"1,2,3,4,5", false, {}},                  {"1,,3", false, {}},
      {"1,2,3,", false, {}},                     {"256,0,0", false, {}},
      {" 1,2,3", false, {}},                     {"1.5,2,3", false, {}},
      {"0x10,2,3", false, {}},
      // As `umbra settings` prints it.
      {"1 2 3 4", true, {1, 2, 3, 4}},           {"1 2 3", true, {1, 2, 3, 255}},
      {"1  2 3", false, {}},                     {"1 2,3", false, {}},
      {"1 2 3 4 5", false, {}},                  {"1 2 3 ", false, {}},
  };
  for (const Case& c : cases) {
    rgb_color out{9, 9, 9, 9};
    EXPECT_EQ(parse_color(c.text, &out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.color) << c.text;
    }
  }
}

}  // namespace
}  // namespace umbra
