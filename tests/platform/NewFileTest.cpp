// Creating a file only when its name is free, on real files (POSIX natively,
// Windows under Wine), and console programs' message boxes.

#include <gtest/gtest.h>

#include <filesystem>

#include "Application.h"
#include "TestFolder.h"
#include "os/Files.h"
#include "os/NewFile.h"

TEST(FileCreateNew, CreatesOnlyAFreeName) {
  TTestFolder Dir;
  const std::string Path = Dir / "a.tmp";
  ASSERT_EQ(os::FileCreateNew(Path), os::nfCreated);
  EXPECT_EQ(os::GetPathAttributes(Path) & os::faDirectory, 0u);
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::u8path(Path)), 0u);
  // Taken now, by this process as by any other; an existing file is left as it is.
  {
    const os::TFileHandle File = os::FileOpen(Path, 2);
    ASSERT_NE(File, os::InvalidFileHandle);
    EXPECT_EQ(os::FileWrite(File, "kept", 4), 4);
    os::FileClose(File);
  }
  EXPECT_EQ(os::FileCreateNew(Path), os::nfExists);
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::u8path(Path)), 4u);
  // A folder of that name takes it too.
  std::filesystem::create_directory(std::filesystem::u8path(Dir / "d.tmp"));
  EXPECT_EQ(os::FileCreateNew(Dir / "d.tmp"), os::nfExists);
  // Not being able to create is not the name being taken.
  EXPECT_EQ(os::FileCreateNew(Dir / "missing/a.tmp"), os::nfFailed);
}

TEST(FileRename, MovesAFileOnlyToAFreeName) {
  TTestFolder Dir;
  auto Write = [](const std::string& Path, const char* Text) {
    const os::TFileHandle File = os::FileCreate(Path);
    ASSERT_NE(File, os::InvalidFileHandle);
    os::FileWrite(File, Text, int64_t(std::char_traits<char>::length(Text)));
    os::FileClose(File);
  };
  auto Size = [](const std::string& Path) { return std::filesystem::file_size(std::filesystem::u8path(Path)); };
  Write(Dir / "a.tmp", "new");
  Write(Dir / "kept.txt", "the user's");
  std::filesystem::create_directory(std::filesystem::u8path(Dir / "folder"));
  // A name that is taken, by a file or a folder, stays as it was.
  EXPECT_FALSE(os::FileRename(Dir / "a.tmp", Dir / "kept.txt"));
  EXPECT_FALSE(os::FileRename(Dir / "a.tmp", Dir / "folder"));
  EXPECT_EQ(Size(Dir / "a.tmp"), 3u);
  EXPECT_EQ(Size(Dir / "kept.txt"), 10u);
  ASSERT_TRUE(os::FileRename(Dir / "a.tmp", Dir / "b.txt"));
  EXPECT_EQ(os::GetPathAttributes(Dir / "a.tmp"), os::InvalidFileAttributes);
  EXPECT_EQ(Size(Dir / "b.txt"), 3u);
  EXPECT_FALSE(os::FileRename(Dir / "missing.tmp", Dir / "c.txt"));
}

// A console program's boxes must never wait for a click. A real box would
// wait here (or fail, under Wine with no display), and the line be missing.
TEST(ConsoleProgram, MessageBoxesBecomeOneStderrLineAnsweredOk) {
  Application->ConsoleProgram = true;
  const std::string OldTitle = Application->Title;
  Application->Title = "oxpack";
  testing::internal::CaptureStderr();
  const int Answer = Application->MessageBox("first\r\nsecond\nthird", "確認", mbOkCancel | mbIconQuestion);
  Application->ShowException(Exception("ファイルa.txtが開けません。"));
  Application->Title = "";
  Application->ShowException(Exception("no caption"));
  const std::string Err = testing::internal::GetCapturedStderr();
  Application->ConsoleProgram = false;
  Application->Title = OldTitle;
  EXPECT_EQ(Answer, idOk);
  EXPECT_EQ(Err, "確認: first second third\noxpack: ファイルa.txtが開けません。\nno caption\n");
}
