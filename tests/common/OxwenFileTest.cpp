/*
 * Compares what the existence functions say about a scratch folder with a table of answers, and
 * checks that the memory figures fit together.
 */
#include <gtest/gtest.h>

#include "Encoding.h"
#include "Oxwen.h"
#include "Streams.h"
#include "TestFolder.h"

// Existence tests and memory figures on the machine's real files and memory.

TEST(OxwenExistence, TellsFilesFromFoldersAndMissingPaths) {
  TTestFolder Dir;
  // A name outside ASCII makes a wrong conversion between encodings show up as a missing file.
  std::string File = Dir / "テスト.txt";
  { TFileStream Out(File, fmCreate); }
  struct TCase {
    std::string Path;
    bool IsFile;
    bool IsFolder;
  } Cases[] = {
      {File, true, false},
      {Dir.Path(), false, true},
      {Dir / "missing.txt", false, false},
      {Dir / "missing/x.txt", false, false},
      {"", false, false},
  };
  // Each path goes in as UTF-8 and again as UTF-16, and both must give the listed answer.
  for (const TCase& C : Cases) {
    EXPECT_EQ(FileIsExist(C.Path), C.IsFile) << C.Path;
    EXPECT_EQ(FolderIsExist(C.Path), C.IsFolder) << C.Path;
    EXPECT_EQ(FileIsExistW(Utf8ToUtf16(C.Path)), C.IsFile) << C.Path;
    EXPECT_EQ(FolderIsExistW(Utf8ToUtf16(C.Path)), C.IsFolder) << C.Path;
  }
}

TEST(OxwenMemory, FiguresAreThoseOfARunningMachine) {
  EXPECT_GT(TotalPhysicalMemory(), 0u);
  EXPECT_LE(AvailPhysicalMemory(), TotalPhysicalMemory());
  EXPECT_GT(TotalVirtualMemory(), 0u);
  EXPECT_LE(AvailVirtualMemory(), TotalVirtualMemory());
}
