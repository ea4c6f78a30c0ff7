// The log of /LOG=FILE, on real files.

#include "InstallLog.h"

#include <gtest/gtest.h>

#include <string>

#include "RealFilesTest.h"
#include "Streams.h"

namespace {

// Writes through one TInstallLog into real files and reads them back as raw bytes, so that the
// UTF-8 mark and the line ends are compared too. Open with false starts a new file and with true
// carries on in one that must exist; each successful opening adds a start line with the time.
// Write does nothing while the log is closed.
class InstallLogTest : public RealFilesTest {
protected:
  // Also runs after a failed ASSERT. Close has to accept a log that is already closed or was never
  // opened.
  void TearDown() override { Log.Close(); }

  static std::string Read(const std::string& Path) {
    // The log may still be open for writing, so this reader must not deny sharing.
    TFileStream File(Path, fmOpenRead | fmShareDenyNone);
    std::string Bytes(size_t(File.Size()), '\0');
    File.ReadBuffer(Bytes.data(), int64_t(Bytes.size()));
    return Bytes;
  }
  // The lines after the first, which holds the time.
  static std::string AfterFirstLine(const std::string& Text) { return Text.substr(Text.find("\r\n") + 2); }

  TInstallLog Log;
};

TEST_F(InstallLogTest, Utf8LinesEndingInCrLfAfterAMarkAndAStartLine) {
  const std::string Path = PathOf("ログ.txt");
  ASSERT_TRUE(Log.Open(Path, false));
  EXPECT_TRUE(Log.Opened());
  Log.Write("フォルダ: C:\\アプリ");
  // Each line-end character becomes one space, so CR LF gives two, and an entry stays on one line.
  Log.Write("two\nlines\r\nin one");
  // Each line is in the file at once, while the log is open.
  const std::string Text = Read(Path);
  EXPECT_EQ(Text.substr(0, 3), "\xEF\xBB\xBF");
  const std::string Start = "ZOVETRIA Installer ログ ";
  EXPECT_EQ(Text.substr(3, Start.size()), Start);
  EXPECT_EQ(AfterFirstLine(Text), "フォルダ: C:\\アプリ\r\ntwo lines  in one\r\n");
  Log.Close();
  EXPECT_FALSE(Log.Opened());
  Log.Write("not written");
  EXPECT_EQ(Read(Path), Text);
  EXPECT_EQ(Log.Path(), Path);
}

TEST_F(InstallLogTest, AppendingCarriesOnAndCreatingStartsAfresh) {
  const std::string Path = PathOf("setup.log");
  ASSERT_TRUE(Log.Open(Path, false));
  Log.Write("first process");
  Log.Close();
  ASSERT_TRUE(Log.Open(Path, true));
  Log.Write("relaunched copy");
  Log.Close();
  const std::string Appended = Read(Path);
  // Searches from byte 1, past the mark at the start.
  EXPECT_EQ(Appended.find("\xEF\xBB\xBF", 1), std::string::npos) << "one mark, at the start";
  EXPECT_NE(Appended.find("first process\r\nZOVETRIA Installer ログ "), std::string::npos);
  // The 15 characters of the text and its CR LF make 17.
  EXPECT_EQ(Appended.substr(Appended.size() - 17), "relaunched copy\r\n");

  ASSERT_TRUE(Log.Open(Path, false));
  Log.Close();
  EXPECT_EQ(Read(Path).find("first process"), std::string::npos);
}

TEST_F(InstallLogTest, AFileThatCannotBeMadeLeavesTheLogClosed) {
  EXPECT_FALSE(Log.Open(PathOf("no such folder\\setup.log"), false));
  EXPECT_FALSE(Log.Opened());
  EXPECT_FALSE(Log.Open(PathOf("missing.log"), true)) << "appending needs the file";
  Log.Write("nothing happens");
  EXPECT_FALSE(Log.Opened());
}

}  // namespace
