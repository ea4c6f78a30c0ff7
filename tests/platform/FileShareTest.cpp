#include <gtest/gtest.h>

#include "Exception.h"
#include "Streams.h"
#include "TestFolder.h"

// Share modes are the system's to enforce, so this runs on Windows only.
TEST(FileShare, ShareModesDecideWhoElseMayOpen) {
  TTestFolder Dir;
  std::string Path = Dir / "shared.bin";
  {
    // Without a share mode a stream has the file to itself.
    TFileStream Alone(Path, fmCreate);
    EXPECT_THROW(TFileStream(Path, fmOpenRead | fmShareDenyNone), EFOpenError);
  }
  {
    TFileStream Reader(Path, fmOpenRead | fmShareDenyWrite);
    EXPECT_NO_THROW(TFileStream(Path, fmOpenRead | fmShareDenyWrite));
    EXPECT_THROW(TFileStream(Path, fmOpenReadWrite | fmShareDenyNone), EFOpenError);
  }
  {
    TFileStream Writer(Path, fmCreate | fmShareDenyWrite);
    EXPECT_NO_THROW(TFileStream(Path, fmOpenRead | fmShareDenyNone));
    EXPECT_THROW(TFileStream(Path, fmOpenWrite | fmShareDenyNone), EFOpenError);
  }
}
