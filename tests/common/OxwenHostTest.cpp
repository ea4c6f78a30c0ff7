#include <gtest/gtest.h>

#include "Oxwen.h"
#include "TestFolder.h"

// On the host a message box is a line on stderr, so a failed OxFileExec
// can be read there.
TEST(OxwenHost, FileExecReportsMissingFilesAndFolders) {
  TTestFolder Dir;
  const struct {
    std::string Path;
    const char* Message;
  } Cases[] = {
      {Dir / "missing.txt", "エラー: 指定されたファイルが見つかりませんでした。\n"},
      {Dir / "missing/x.txt", "エラー: 指定されたパスが見つかりませんでした。\n"},
  };
  for (const auto& C : Cases) {
    testing::internal::CaptureStderr();
    OxFileExec(C.Path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), C.Message) << C.Path;
  }
}
