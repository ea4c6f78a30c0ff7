// extract never writes outside its folder, and never leaves a half-written
// file under an entry's name, whatever the pack says.

#include "PackImage.h"
#include "TestData.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A name's position in the crafted array is also its entry number in the pack, by which the
// messages are searched.
struct TCraftedName {
  std::string Name, Ext;  // raw table fields
  const char* Reason;     // part of the refusal
};

TEST(OxpackExtractSafety, UnsafeNamesAreRefusedAndNothingLeavesTheFolder) {
  const TCraftedName crafted[] = {
      {"../../escape", "txt", "path separator"},
      {"..\\..\\escape", "txt", "path separator"},
      {"/tmp/absolute", "", "path separator"},
      {"sub/inner", "txt", "path separator"},
      {"..", "", "folder reference"},
      {".", "", "folder reference"},
      {"C:escape", "txt", "drive"},
      {"c:", "", "drive"},
      {"bell\a", "txt", "control byte"},
      {"\x1b[2Jclear", "", "control byte"},
      {"CON", "", "device"},
      {"nul", "txt", "device"},
      {"what?", "", "does not allow"},
      {"pipe|", "txt", "does not allow"},
      {"\x81", "txt", "not valid Shift-JIS"},  // a lead byte with no trail
  };
  std::vector<TImageEntry> entries;
  for (const auto& name : crafted) entries.push_back({name.Name, name.Ext, "payload"});
  // A good entry after the refused ones shows that a refusal does not end the run.
  entries.push_back({"ok", "txt", "fine"});

  TTempDir root;
  WriteFile(root / "crafted.pak", BuildPackImage(entries));
  // The target lies three folders deep and is not created here. An escape by "../.." would land in
  // deep, inside the test's own root, where the listings below would show it.
  std::filesystem::create_directories(root / "deep/er");
  const std::string dir = root / "deep/er/out";

  TToolResult all = RunTool({"extract", root / "crafted.pak", "-C", dir});
  EXPECT_EQ(all.Exit, 1);
  for (size_t i = 0; i < std::size(crafted); ++i) {
    // The space and quote after the number keep entry 1 from matching entry 10.
    std::string line = "entry " + std::to_string(i) + " '";
    size_t at = all.Err.find(line);
    ASSERT_NE(at, std::string::npos) << crafted[i].Reason << "\n" << all.Err;
    // Cuts out this entry's own line, so that a reason given for another entry cannot satisfy the
    // check.
    std::string rest = all.Err.substr(at, all.Err.find('\n', at) - at);
    EXPECT_NE(rest.find(crafted[i].Reason), std::string::npos) << rest;
    EXPECT_EQ(rest.find('\x1b'), std::string::npos) << "control bytes are escaped: " << rest;
  }
  // Each level from the target up to the root is listed, so a file that escaped to one of them
  // would show as an extra name.
  EXPECT_EQ(ListDir(dir), std::vector<std::string>{"ok.txt"});
  EXPECT_EQ(ListDir(root / "deep/er"), std::vector<std::string>{"out"});
  EXPECT_EQ(ListDir(root / "deep"), std::vector<std::string>{"er"});
  EXPECT_EQ(ListDir(root.Path()), (std::vector<std::string>{"crafted.pak", "deep"}));

  // Asked for by name, a refused entry fails the same way.
  TToolResult named = RunTool({"extract", root / "crafted.pak", "-C", dir, "../../escape.txt"});
  EXPECT_EQ(named.Exit, 1);
  EXPECT_NE(named.Err.find("path separator"), std::string::npos) << named.Err;
}

TEST(OxpackExtractSafety, NamesOfOneFileAreExtractedOnce) {
  // Each pair is two names to the pack; on Windows, or for the second code of
  // a character that has two, they are one file name, and the second entry
  // would replace the first entry's file.
  const std::vector<TImageEntry> entries = {
      {"\x82\x81", "txt", "fullwidth a"},  {"\x82\x60", "txt", "fullwidth A"},
      {"\x83\xBF", "", "alpha"},           {"\x83\x9F", "", "Alpha"},
      {"\x84\x70", "", "cyrillic a"},      {"\x84\x40", "", "Cyrillic A"},
      {"\xFA\x40", "", "roman i"},         {"\x87\x54", "", "Roman I"},
      {"\xFA\x5C", "", "kanji"},           {"\xED\x40", "", "the same kanji"},
      {"\x81\xE0", "", "nearly equal"},    {"\x87\x90", "", "the same sign"},
      {"a", "", "a"},                      {"a.", "", "a and a dot"},
      {"b", "", "b"},                      {"b ", "", "b and a space"},
  };
  TTempDir root;
  WriteFile(root / "p.pak", BuildPackImage(entries));
  TToolResult result = RunTool({"extract", root / "p.pak", "-C", root / "out"});
  EXPECT_EQ(result.Exit, 1);
  // One reason for each pair, so reasons[p] belongs to entries 2p and 2p + 1: reasons[4] is for
  // entries 8 and 9, the two codes of one kanji.
  const char* const reasons[] = {"an earlier entry has the same name", "an earlier entry has the same name",
                                 "an earlier entry has the same name", "an earlier entry has the same name",
                                 "not valid Shift-JIS",                "not valid Shift-JIS",
                                 "ends with a dot or a space",         "ends with a dot or a space"};
  for (size_t pair = 0; pair < std::size(reasons); ++pair) {
    const std::string& first = entries[2 * pair].Stored;
    EXPECT_EQ(result.Err.find("entry " + std::to_string(2 * pair) + " "), std::string::npos) << first;
    std::string line = "entry " + std::to_string(2 * pair + 1) + " '";
    size_t at = result.Err.find(line);
    ASSERT_NE(at, std::string::npos) << first << "\n" << result.Err;
    EXPECT_NE(result.Err.substr(at, result.Err.find('\n', at) - at).find(reasons[pair]), std::string::npos)
        << result.Err;
  }
  // Sixteen entries leave eight files, one for each pair.
  EXPECT_EQ(ListDir(root / "out").size(), std::size(reasons));
  for (const auto& name : ListDir(root / "out")) {
    std::string content = ReadFile(root.Path() / "out" / name);
    bool isFirst = false;
    // A file is judged by its content, not its name: it must hold the payload of an even-numbered
    // entry, the first of its pair.
    for (size_t pair = 0; pair < std::size(reasons); ++pair) isFirst = isFirst || content == entries[2 * pair].Stored;
    EXPECT_TRUE(isFirst) << name << " holds " << content;
  }
}

TEST(OxpackExtractSafety, ALinkInTheFolderIsReplacedNotFollowed) {
  TTempDir root;
  WriteFile(root / "outside.txt", "keep me");
  std::filesystem::create_directory(root / "out");
  // The target is relative to the link's own folder, so it leads from out to the file above it.
  // Writing through the link would replace "keep me".
  std::filesystem::create_symlink("../outside.txt", root / "out/link.txt");
  WriteFile(root / "p.pak", BuildPackImage({{"link", "txt", "new content"}}));

  TToolResult result = RunTool({"extract", root / "p.pak", "-C", root / "out"});
  EXPECT_EQ(result.Exit, 0) << result.Err;
  EXPECT_EQ(ReadFile(root / "outside.txt"), "keep me");
  // is_symlink looks at the path itself and does not follow it, so false means that the link is
  // gone.
  EXPECT_FALSE(std::filesystem::is_symlink(root / "out/link.txt"));
  EXPECT_EQ(ReadFile(root / "out/link.txt"), "new content");
}

TEST(OxpackExtractSafety, DamagedEntriesLeaveEarlierFilesAlone) {
  // This entry is built whole and gets its damage below, after the CRC. The next has bytes that
  // match their CRC but do not decode, so the two fail at different checks.
  TImageEntry badCrc{"crc", "txt", "stored bytes"};
  TImageEntry undecodable{"codec", "bin", "not a block stream at all", 5000, 2};
  std::string pack = BuildPackImage({badCrc, undecodable, {"good", "txt", "good"}});
  // Alter one stored byte of the first entry after its CRC was taken.
  pack[16 + 3] ^= 0x20;

  TTempDir root;
  WriteFile(root / "p.pak", pack);
  std::filesystem::create_directory(root / "out");
  // Both failing entries get an earlier file in place, so the test can tell a kept file from a
  // partly written one.
  WriteFile(root / "out/crc.txt", "earlier crc.txt");
  WriteFile(root / "out/codec.bin", "earlier codec.bin");

  TToolResult result = RunTool({"extract", root / "p.pak", "-C", root / "out"});
  EXPECT_EQ(result.Exit, 1);
  EXPECT_NE(result.Err.find("entry 0 'crc.txt': CRC mismatch"), std::string::npos) << result.Err;
  EXPECT_NE(result.Err.find("entry 1 'codec.bin': the stored bytes cannot be decoded"), std::string::npos)
      << result.Err;
  EXPECT_EQ(ReadFile(root / "out/crc.txt"), "earlier crc.txt");
  EXPECT_EQ(ReadFile(root / "out/codec.bin"), "earlier codec.bin");
  // Entry 2 comes after both failures and is still extracted.
  EXPECT_EQ(ReadFile(root / "out/good.txt"), "good");
  EXPECT_EQ(ListDir(root / "out"), (std::vector<std::string>{"codec.bin", "crc.txt", "good.txt"}));

  // cat must find the CRC mismatch before it writes, or part of the entry would already be on
  // stdout.
  TToolResult cat = RunTool({"cat", root / "p.pak", "crc.txt"});
  EXPECT_EQ(cat.Exit, 1);
  EXPECT_EQ(cat.Out, "");
}

// cat writes an entry as it decodes it. Damage still writes nothing: the CRC
// shows it first, or for an entry without a CRC a decoding run without
// output. Only stored bytes that match their CRC and do not decode stop part
// way, after the blocks before the damage.
TEST(OxpackExtractSafety, CatWritesNothingOfADamagedEntry) {
  TTempDir root;
  const std::string data = TextData(100000);
  WriteFile(root / "data.txt", data);
  ASSERT_EQ(RunTool({"create", root / "made.pak", "-m", "brenvik", root / "data.txt"}).Exit, 0);
  const std::string made = ReadFile(root / "made.pak");
  // Takes the stream from a real pack, so that the blocks before the damage still decode.
  std::string damaged = StoredBytes(made, ParsePackImage(made).Records[0]);
  damaged[damaged.size() - 5] ^= 0x55;  // in the last block
  const int size = int(data.size());
  // Two times 0x100000 bytes and 3 more, 2097155 in all, so the size is no multiple of 0x100000.
  const std::string large = RandomData(0x100000 * 2 + 3, 5);

  enum TWritten { wAll, wNothing, wBlocksBeforeTheDamage };
  // The first two cases hold the same damaged bytes and differ in their CRC: without one, a trial
  // decode must find the damage first; with one, taken over the damaged bytes, the check passes
  // and writing begins.
  const struct {
    const char* Name;
    std::string Pack;
    TWritten Written;
  } cases[] = {
      {"no CRC", BuildPackImage({{"data", "txt", damaged, size, 2}}, 0x0200), wNothing},
      {"good CRC", BuildPackImage({{"data", "txt", damaged, size, 2}}), wBlocksBeforeTheDamage},
      {"large stored", BuildPackImage({{"data", "txt", large}}), wAll},
  };
  for (const auto& c : cases) {
    WriteFile(root / "p.pak", c.Pack);
    TToolResult cat = RunTool({"cat", root / "p.pak", "data.txt"});
    if (c.Written == wAll) {
      EXPECT_EQ(cat.Exit, 0) << c.Name << ": " << cat.Err;
      // Compared inside EXPECT_TRUE, so a failure does not print two megabytes of random bytes.
      EXPECT_TRUE(cat.Out == large) << c.Name;
      continue;
    }
    EXPECT_EQ(cat.Exit, 1) << c.Name;
    EXPECT_NE(cat.Err.find("entry 0 'data.txt': the stored bytes cannot be decoded"), std::string::npos)
        << c.Name << ": " << cat.Err;
    if (c.Written == wNothing) {
      EXPECT_EQ(cat.Out.size(), 0u) << c.Name;
    } else {
      // Some output but not all, and what there is must equal the start of the data: the blocks
      // before the damage were written before decoding stopped.
      EXPECT_GT(cat.Out.size(), 0u) << c.Name;
      EXPECT_LT(cat.Out.size(), data.size()) << c.Name;
      EXPECT_TRUE(data.compare(0, cat.Out.size(), cat.Out) == 0) << c.Name;
    }
  }
}

}  // namespace
