// The end-to-end driver: scenarios as GoogleTest tests, chosen with
// --gtest_filter, run by the harness (run-scenario) beside the programs
// they work.

#include <gtest/gtest.h>

#include "E2eDriver.h"

int main(int ArgumentCount, char** Arguments) {
  testing::InitGoogleTest(&ArgumentCount, Arguments);
  if (!e2e::ReadPlaces()) return 2;
  return RUN_ALL_TESTS();
}
