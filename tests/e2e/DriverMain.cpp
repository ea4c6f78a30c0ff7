// The end-to-end driver: scenarios as GoogleTest tests, chosen with
// --gtest_filter, run by the harness (run-scenario) beside the programs
// they work.

#include <gtest/gtest.h>

#include <iostream>

#include "E2eDriver.h"

int main(int ArgumentCount, char** Arguments) {
  testing::InitGoogleTest(&ArgumentCount, Arguments);
  if (!e2e::ReadPlaces()) return 2;
  const int Result = RUN_ALL_TESTS();
  // A filter that matches nothing would otherwise pass.
  if (testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
    std::cerr << "e2e_driver: no scenario matches the filter\n";
    return 1;
  }
  return Result;
}
