#include <gtest/gtest.h>

#include <io.h>
#include <sys/stat.h>

#include "Exception.h"
#include "Streams.h"
#include "TestFolder.h"
#include "os/Files.h"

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

TEST(FileShare, DeletingAFileSaysWhyItStays) {
  TTestFolder Dir;
  const std::string Path = Dir / "kept.txt";
  TFileStream(Path, fmCreate).WriteBuffer("x", 1);
  {
    TFileStream InUse(Path, fmOpenRead);
    EXPECT_EQ(os::FileDeleteChecked(Path), os::drInUse);
  }
  ASSERT_EQ(_chmod(Path.c_str(), _S_IREAD), 0);  // the read-only attribute; the folder's name is plain ASCII
  EXPECT_NE(os::GetPathAttributes(Path) & os::faReadOnly, 0u);
  EXPECT_EQ(os::FileDeleteChecked(Path), os::drDenied);
  ASSERT_EQ(_chmod(Path.c_str(), _S_IREAD | _S_IWRITE), 0);
  EXPECT_EQ(os::FileDeleteChecked(Path), os::drDeleted);
  EXPECT_EQ(os::FileDeleteChecked(Path), os::drNotFound);
  EXPECT_EQ(os::FileDeleteChecked(Dir.Path()), os::drNotFound) << "a folder is no file";
}
