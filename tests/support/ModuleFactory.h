// What the host asks of a module's plug-in: its factory, and the info the
// instance supplies.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "Message.h"
#include "ScreenSaver.h"

// Every module test program links one module, and so its factory.
extern "C" BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image);

namespace umbra::test {

// Calls the factory as the host does and checks that it made a `Module`
// whose tick is `tick`. Returns what it made (null, after a failure, if
// nothing).
template <class Module>
std::unique_ptr<BScreenSaver> ExpectFactoryMakes(BMessage& settings, image_id image,
                                                 bigtime_t tick) {
  std::unique_ptr<BScreenSaver> saver(instantiate_screen_saver(&settings, image));
  EXPECT_NE(saver.get(), nullptr);
  if (saver != nullptr) {
    EXPECT_NE(dynamic_cast<Module*>(saver.get()), nullptr);
    EXPECT_EQ(saver->TickSize(), tick);
  }
  return saver;
}

// The info `saver` supplies lets the host pick it at random.
void ExpectRandomizable(const BScreenSaver& saver);

}  // namespace umbra::test
