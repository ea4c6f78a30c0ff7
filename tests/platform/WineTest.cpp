#include <gtest/gtest.h>

#include "Wine.h"

// The Windows tests are meant to run under Wine; this fails if they ran
// somewhere else, such as on the build machine by mistake.
TEST(Wine, TheWindowsBuildRunsUnderWine) {
  std::string Version = WineVersion();
  EXPECT_FALSE(Version.empty());
  RecordProperty("wine_version", Version);
}
