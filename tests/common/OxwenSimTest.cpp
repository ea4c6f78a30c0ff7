/*
 * Runs the Oxwen calls against a simulated system, then reads back the message boxes,
 * shell-execute calls and fonts it recorded. The fixture resets the simulation onto its own test
 * folder before each test, and a drive is a subfolder there: E/Setup is seen as E:\Setup.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Application.h"
#include "Oxwen.h"
#include "TestFolder.h"
#include "sim/Sim.h"

// What the simulated Windows lets a test set up: drives without disks,
// shell-execute results, memory figures and the fonts created.

class OxwenSim : public testing::Test {
protected:
  void SetUp() override { sim::Reset(Root.Path()); }
  TTestFolder Root;
};

TEST_F(OxwenSim, ExistenceOnADriveWithoutADisk) {
  std::filesystem::create_directories(Root / "E/Setup");
  EXPECT_TRUE(FolderIsExist("E:\\Setup"));
  // The folder stays on disk, so the answers below change only because the drive is not ready.
  sim::SetDriveReady('E', false);
  EXPECT_FALSE(FolderIsExist("E:\\Setup"));
  EXPECT_FALSE(FileIsExist("E:\\Setup\\Data1.pak"));
  EXPECT_FALSE(FolderIsExist("E:\\"));
  EXPECT_TRUE(sim::MessageBoxes().empty());
}

TEST_F(OxwenSim, FileExecRunsInTheFilesFolderAndShowsNothingOnSuccess) {
  std::filesystem::create_directories(Root / "C/Prog");
  { std::ofstream(Root / "C/Prog/app.exe"); }
  OxFileExec("C:\\Prog\\app.exe");
  OxFileExec("");
  // No readme file is created here, so a queued result answers for the shell; 33 and 42 count as
  // success, while 32 is still a failure.
  sim::QueueShellExecuteResult(33);
  OxFileExec("C:\\readme.txt");
  sim::QueueShellExecuteResult(42);
  OxFileExec("D:readme.txt");

  const auto& Calls = sim::ShellExecutes();
  // Four calls leave three records, as the empty path never reaches the shell.
  ASSERT_EQ(Calls.size(), 3u);
  EXPECT_EQ(Calls[0].File, "C:\\Prog\\app.exe");
  EXPECT_EQ(Calls[0].Parameters, "");
  EXPECT_EQ(Calls[0].Directory, "C:\\Prog");
  // A file in the drive's root keeps the backslash in its folder, while D:readme.txt, which has
  // none, gives plain D:.
  EXPECT_EQ(Calls[1].Directory, "C:\\");
  EXPECT_EQ(Calls[2].Directory, "D:");
  EXPECT_TRUE(sim::MessageBoxes().empty());
}

TEST_F(OxwenSim, FileExecShowsTheMessageForEachFailure) {
  const struct {
    int Result;
    const char* Message;
  } Cases[] = {
      {0, "システムに､ メモリまたはリソースが足りません。"},
      {2, "指定されたファイルが見つかりませんでした。"},
      {3, "指定されたパスが見つかりませんでした。"},
      {11, ".EXEファイルが無効です (Win32 .EXEではないか､ .EXEイメージ内のエラーです)。"},
      {26, "共有違反が発生しました。"},
      {27, "ファイル名の関連付けが不完全､ または無効です。"},
      {28, "要求タイム アウトのためにDDEトランザクションを完了できませんでした。"},
      {29, "DDEトランザクションが失敗しました。"},
      {30, "ほかのDDEトランザクションが処理されているために､ DDEトランザクションを完了できませんでした。"},
      {31, "指定されたファイル名拡張子には､ アプリケーションが関連付けられていません。"},
      {5, "不明なエラー"},
      {32, "不明なエラー"},
  };
  for (const auto& C : Cases) {
    sim::QueueShellExecuteResult(C.Result);
    OxFileExec("C:\\x.txt");
  }
  // Nothing queued and no such file: the shell's own "file not found".
  OxFileExec("C:\\missing.exe");

  const auto& Boxes = sim::MessageBoxes();
  ASSERT_EQ(Boxes.size(), std::size(Cases) + 1);
  for (size_t I = 0; I < std::size(Cases); ++I) {
    EXPECT_EQ(Boxes[I].Text, Cases[I].Message) << Cases[I].Result;
    EXPECT_EQ(Boxes[I].Caption, "エラー");
    EXPECT_EQ(Boxes[I].Flags, unsigned(mbOk | mbIconError));
  }
  EXPECT_EQ(Boxes.back().Text, "指定されたファイルが見つかりませんでした。");
}

TEST_F(OxwenSim, MemoryFiguresStopAt32Bits) {
  // The figures are total and available physical, then total and available virtual. 6 << 30 is
  // 6442450944, above the 32-bit limit of 4294967295, so it must stop there and not wrap to
  // 2147483648; 123456789 passes unchanged.
  sim::SetMemoryStatus({uint64_t(6) << 30, 123456789, uint64_t(128) << 40, 0xFFFFFFFF});
  EXPECT_EQ(TotalPhysicalMemory(), 0xFFFFFFFFu);
  EXPECT_EQ(AvailPhysicalMemory(), 123456789u);
  EXPECT_EQ(TotalVirtualMemory(), 0xFFFFFFFFu);
  EXPECT_EQ(AvailVirtualMemory(), 0xFFFFFFFFu);
}

TEST_F(OxwenSim, FontsAreDescribedFromTheFont) {
  TFontDesc Plain;
  Plain.Name = "default";
  Plain.Height = -12;
  Plain.Charset = 128;
  Plain.Pitch = fpVariable;
  TFontDesc Styled;
  Styled.Name = "ＭＳ Ｐゴシック with a face name far too long to keep";
  Styled.Height = 20;
  Styled.Pitch = fpFixed;
  Styled.Bold = Styled.Italic = Styled.Underline = Styled.StrikeOut = true;

  EXPECT_NE(GetAntiAliasedFont(Plain), nullptr);
  EXPECT_NE(GetNonAntiAliasedFont(Styled), nullptr);

  const auto& Fonts = sim::FontsCreated();
  ASSERT_EQ(Fonts.size(), 2u);
  TLogFont A;
  A.Height = -12;
  A.Weight = 400;
  A.CharSet = 128;
  A.Quality = 4;
  A.PitchAndFamily = 2;
  A.FaceName = u"MS UI Gothic";
  EXPECT_EQ(Fonts[0], A);

  TLogFont B;
  B.Height = 20;
  B.Weight = 700;
  B.Italic = B.Underline = B.StrikeOut = 1;
  B.CharSet = 1;
  B.Quality = 3;
  B.PitchAndFamily = 1;
  // A Windows face name holds 32 UTF-16 units including the terminator, so 31 are kept, counted in
  // UTF-16 and not in UTF-8 bytes.
  B.FaceName = std::u16string(u"ＭＳ Ｐゴシック with a face name far too long to keep").substr(0, 31);
  EXPECT_EQ(Fonts[1], B);
}
