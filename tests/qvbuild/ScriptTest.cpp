// Entry names: chosen from the file names, they fit the pack's table as they
// are, hold no "=", and are unique ignoring case, so every file record finds
// its own entry.

#include <gtest/gtest.h>

#include "Oxpack.h"
#include "QvFixture.h"
#include "Script.h"
#include "os/System.h"

namespace {

std::vector<std::string> Sjis(const std::vector<std::string>& Utf8) {
  std::vector<std::string> Out;
  for (const std::string& Text : Utf8) Out.push_back(os::Utf8ToCp932(Text));
  return Out;
}

TEST(EntryNames, FitTheTableAreUniqueIgnoringCaseAndHoldNoEquals) {
  const std::vector<std::string> Files = {
      "Readme.txt",
      "README.TXT",                            // the same name ignoring case
      "readme.txt",                            // and again
      "index.html",                            // a long extension is cut to three bytes
      "index.htm",                             // which then meets this one
      "a-very-long-file-name-indeed.dat",      // a long base is cut to 21 bytes
      "日本語のとても長いファイル名です.txt",  // cut at a character, never inside one
      "a=b.txt",                               // "=" would end the name in the record
      "archive.tar.gz",                        // the last dot splits
      ".profile",                              // a leading dot is no extension
      "trailing.",                             // Windows drops the dot
  };
  const std::vector<std::string> Expected = {"Readme.txt",
                                             "README~1.TXT",
                                             "readme~2.txt",
                                             "index.htm",
                                             "index~1.htm",
                                             "a-very-long-file-name.dat",
                                             "日本語のとても長いフ.txt",
                                             "a_b.txt",
                                             "archive.tar.gz",
                                             ".profile",
                                             "trailing"};
  const std::vector<std::string> Names = ChooseEntryNames(Sjis(Files));
  EXPECT_EQ(Names, Sjis(Expected));

  // Added to a pack under these names, each is found under its own name.
  TTestFolder Folder;
  WriteBytes(Folder / "content", "x");
  TOxPack Pack;
  Pack.SetReadOnly(false);
  ASSERT_TRUE(Pack.NewPack(Folder / "names.pak"));
  for (const std::string& Name : Names) ASSERT_TRUE(Pack.AddFile(Name, Folder / "content", 0, true)) << Name;
  for (size_t I = 0; I < Names.size(); ++I) {
    EXPECT_EQ(Pack.CheckFileName(Names[I]), int(I)) << os::Cp932ToUtf8(Names[I]);
    EXPECT_EQ(Pack.GetFileName(int(I)), Names[I]);
  }
  Pack.EndPack();
}

}  // namespace
