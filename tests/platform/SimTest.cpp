/*
 * Checks the simulated Windows system that stands behind the file and message box calls. Windows
 * paths are mapped to folders below a test folder, files can be marked as in use or read-only, and
 * drives can be switched off. Message boxes are recorded and answered from a queue instead of
 * being shown.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Application.h"
#include "Streams.h"
#include "TestFolder.h"
#include "os/Files.h"
#include "sim/Sim.h"

class SimTest : public testing::Test {
protected:
  // Root is a member, so its folder exists before SetUp hands the path to the sim. Each test
  // starts on a folder of its own.
  void SetUp() override { sim::Reset(Root.Path()); }
  TTestFolder Root;
};

TEST_F(SimTest, DrivePathsLiveUnderTheRoot) {
  const std::string R = Root.Path();
  struct TCase {
    const char* Windows;
    // Empty where the sim has no host path for the name, as for a network share.
    std::string Host;
  } Cases[] = {
      {"C:\\A\\b.txt", R + "/C/A/b.txt"},
      {"d:/x", R + "/D/x"},
      {"C:\\A\\..\\..\\..\\etc", R + "/C/etc"},  // never above the drive
      {"C:\\.\\A\\\\B\\", R + "/C/A/B"},
      {"\\x", R + "/C/x"},
      {"C:", R + "/C"},
      {"\\\\server\\share\\x", ""},
      {"", ""},
  };
  // The drive letter becomes an upper-case folder, either slash separates, and a path without a
  // drive lies on C. In C:\A\..\..\..\etc the first ".." removes A and the other two have nothing
  // left to remove, which gives /C/etc.
  for (const TCase& C : Cases) EXPECT_EQ(sim::HostPath(C.Windows), C.Host) << C.Windows;
}

TEST_F(SimTest, FilesOpenThroughTheirWindowsPaths) {
  {
    TFileStream Out("C:\\setup.log", fmCreate);
    Out.WriteBuffer("ok", 2);
  }
  // Looks at the host's file system directly, to prove that the stream wrote to the mapped place.
  EXPECT_TRUE(std::filesystem::is_regular_file(Root / "C/setup.log"));
  EXPECT_EQ(TFileStream("c:\\setup.log", fmOpenRead).Size(), 2);
  // Drive D has no folder yet, so nothing can be made on it.
  EXPECT_THROW(TFileStream("D:\\a", fmCreate), EFCreateError);

  // The drive letter may be given in either case: switched off as 'c', on again as 'C'.
  sim::SetDriveReady('c', false);
  EXPECT_THROW(TFileStream("C:\\setup.log", fmOpenRead), EFOpenError);
  sim::SetDriveReady('C', true);
  EXPECT_NO_THROW(TFileStream("C:\\setup.log", fmOpenRead));
}

TEST_F(SimTest, AFileInUseOrReadOnlyStaysWhereItIs) {
  // The sim keeps the case of names: one spelling throughout.
  TFileStream("C:\\a.txt", fmCreate).WriteBuffer("x", 1);
  sim::SetFileInUse("C:\\a.txt", true);
  // The error class follows the mode asked for, not the cause: the same busy file gives
  // EFOpenError or EFCreateError.
  EXPECT_THROW(TFileStream("C:\\a.txt", fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream("C:\\a.txt", fmCreate), EFCreateError);
  EXPECT_EQ(os::FileDeleteChecked("C:\\a.txt"), os::drInUse);
  sim::SetFileInUse("C:\\a.txt", false);
  sim::SetFileReadOnly("C:\\a.txt", true);
  EXPECT_EQ(os::GetPathAttributes("C:\\a.txt"), os::faNormal | os::faReadOnly);
  EXPECT_NO_THROW(TFileStream("C:\\a.txt", fmOpenRead));
  EXPECT_THROW(TFileStream("C:\\a.txt", fmOpenWrite), EFOpenError);
  // Deleting tells the two obstacles apart: drInUse for a busy file, drDenied for a read-only one.
  EXPECT_EQ(os::FileDeleteChecked("C:\\a.txt"), os::drDenied);
  sim::SetFileReadOnly("C:\\a.txt", false);
  {
    TFileStream Open("C:\\a.txt", fmOpenRead | fmShareDenyNone);  // no stream shares deleting
    EXPECT_EQ(os::FileDeleteChecked("C:\\a.txt"), os::drInUse);
  }
  EXPECT_EQ(os::FileDeleteChecked("C:\\a.txt"), os::drDeleted);
  EXPECT_EQ(os::FileDeleteChecked("C:\\a.txt"), os::drNotFound);
  // A folder, here the drive's own, counts as no file.
  EXPECT_EQ(os::FileDeleteChecked("C:\\"), os::drNotFound);
}

TEST_F(SimTest, MessageBoxesAreRecordedAndAnsweredFromTheQueue) {
  Application->Title = "Setup";
  // One answer serves one box, so only the first of the three boxes below gets idCancel.
  sim::AnswerMessageBox(idCancel);
  EXPECT_EQ(Application->MessageBox("中断しますか？", "キャンセル", mbOkCancel), idCancel);
  // Nothing queued: the first button.
  EXPECT_EQ(Application->MessageBox("次へ", "確認", mbOkCancel), idOk);
  Application->ShowException(EFOpenError("ファイル x を開けません。"));

  const auto& Boxes = sim::MessageBoxes();
  // An assertion, because the indexing below needs all three entries. ShowException adds the
  // third, with the application's title as its caption.
  ASSERT_EQ(Boxes.size(), 3u);
  EXPECT_EQ(Boxes[0].Text, "中断しますか？");
  EXPECT_EQ(Boxes[0].Caption, "キャンセル");
  EXPECT_EQ(Boxes[0].Flags, unsigned(mbOkCancel));
  EXPECT_EQ(Boxes[2].Text, "ファイル x を開けません。");
  EXPECT_EQ(Boxes[2].Caption, "Setup");
  EXPECT_EQ(Boxes[2].Flags, unsigned(mbOk | mbIconError));
}
