// Creating a file only when its name is free, and renaming only to a free
// name, on real files (POSIX natively, Windows under Wine), and console
// programs' message boxes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Application.h"
#include "Streams.h"
#include "TestFolder.h"
#include "os/Files.h"
#include "os/NewFile.h"

namespace {

void WriteFile(const std::string& Path, const char* Text) {
  const os::TFileHandle File = os::FileCreate(Path);
  ASSERT_NE(File, os::InvalidFileHandle);
  os::FileWrite(File, Text, int64_t(std::char_traits<char>::length(Text)));
  os::FileClose(File);
}

std::string Contents(const std::string& Path) {
  std::ifstream In(std::filesystem::u8path(Path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

}  // namespace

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
  auto Size = [](const std::string& Path) { return std::filesystem::file_size(std::filesystem::u8path(Path)); };
  WriteFile(Dir / "a.tmp", "new");
  WriteFile(Dir / "kept.txt", "the user's");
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

// The installer writes each file under a new name and renames it while it
// is still open: the handle keeps the file through a refused and a done
// renaming.
TEST(FileCreateNewOpen, KeepsTheNewFileOpenThroughItsRenaming) {
  TTestFolder Dir;
  WriteFile(Dir / "kept.txt", "the user's");
  os::TFileHandle Handle = os::InvalidFileHandle;
  ASSERT_EQ(os::FileCreateNewOpen(Dir / "a.tmp", Handle), os::nfCreated);
  ASSERT_NE(Handle, os::InvalidFileHandle);
  os::TFileHandle Taken = 0;
  EXPECT_EQ(os::FileCreateNewOpen(Dir / "a.tmp", Taken), os::nfExists);
  EXPECT_EQ(Taken, os::InvalidFileHandle);
  {
    TFileStream Out(Handle, Dir / "a.tmp");
    Out.WriteBuffer("new", 3);
    EXPECT_FALSE(Out.Rename(Dir / "kept.txt"));
    EXPECT_EQ(Out.FileName(), Dir / "a.tmp");
    ASSERT_TRUE(Out.Rename(Dir / "b.txt"));
    EXPECT_EQ(Out.FileName(), Dir / "b.txt");
    EXPECT_EQ(os::GetPathAttributes(Dir / "a.tmp"), os::InvalidFileAttributes);
    Out.WriteBuffer("er", 2);
  }
  EXPECT_EQ(Contents(Dir / "b.txt"), "newer");
  EXPECT_EQ(Contents(Dir / "kept.txt"), "the user's");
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
