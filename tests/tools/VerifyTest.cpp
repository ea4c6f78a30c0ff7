// verify: any single damaged byte of header, data or table is found and
// named; damaged and cut packs never crash a command.

#include "PackImage.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Two entries: stored bytes at 16..27 (padded to 32) and 32..38 (to 48), the
// table at 48, the pack CRC at 144.
std::string SmallPack() {
  return BuildPackImage({{"first", "txt", "first entry!"}, {"second", "", "2nd one"}});
}

TEST(OxpackVerify, AGoodPackIsOk) {
  TTempDir dir;
  WriteFile(dir / "p.pak", SmallPack());
  TToolResult result = RunTool({"verify", dir / "p.pak"});
  EXPECT_EQ(result.Exit, 0) << result.Out << result.Err;
  EXPECT_EQ(result.Out, dir / "p.pak" + ": OK, 2 records\n");
  EXPECT_EQ(result.Err, "");
}

TEST(OxpackVerify, NamesWhatIsWrong) {
  struct TCase {
    size_t Offset;
    char Flip;
    const char* Problem;  // part of the report
    bool OnStdout;        // a report line, rather than a pack that cannot be opened
  };
  const TCase cases[] = {
      {0, 4, "pack CRC mismatch", true},                     // magic
      {6, 4, "not a pack of a known version", false},        // version
      {12, 4, "damaged", false},                             // file count past the end of the file
      {16 + 4, 4, "entry 0 'first.txt': CRC mismatch", true},  // stored bytes
      {32 + 1, 4, "entry 1 'second': CRC mismatch", true},
      {16 + 13, 4, "pack CRC mismatch", true},               // padding
      {48 + 48 + 28, 4, "pack CRC mismatch", true},          // the second record's size
      {144, 4, "pack CRC mismatch", true},                   // the pack CRC itself
      {7, 1, "longer than its header and table", true},      // 0x0300 read as 0x0200, which has no CRCs
  };
  TTempDir dir;
  const std::string good = SmallPack();
  ASSERT_EQ(good.size(), 146u);
  for (const auto& c : cases) {
    std::string bad = good;
    bad[c.Offset] ^= c.Flip;
    WriteFile(dir / "bad.pak", bad);
    TToolResult result = RunTool({"verify", dir / "bad.pak"});
    EXPECT_EQ(result.Exit, 1) << c.Offset;
    const std::string& where = c.OnStdout ? result.Out : result.Err;
    EXPECT_NE(where.find(c.Problem), std::string::npos) << "offset " << c.Offset << ":\n" << result.Out << result.Err;
  }
}

TEST(OxpackVerify, EverySingleDamagedByteFails) {
  TTempDir dir;
  const std::string good = SmallPack();
  for (size_t offset = 0; offset < good.size(); ++offset) {
    for (int flip : {0x01, 0x80}) {
      std::string bad = good;
      bad[offset] ^= static_cast<char>(flip);
      WriteFile(dir / "bad.pak", bad);
      TToolResult result = RunTool({"verify", dir / "bad.pak"});
      ASSERT_EQ(result.Exit, 1) << "offset " << offset << " flip " << flip << "\n" << result.Out << result.Err;
    }
  }
}

TEST(OxpackVerify, UndecodableEntryWithAGoodCrcIsReported) {
  TTempDir dir;
  WriteFile(dir / "p.pak", BuildPackImage({{"block", "bin", "garbage, not a stream", 1000, 2}}));
  TToolResult result = RunTool({"verify", dir / "p.pak"});
  EXPECT_EQ(result.Exit, 1);
  EXPECT_NE(result.Out.find("entry 0 'block.bin': the stored bytes cannot be decoded"), std::string::npos)
      << result.Out;
}

// Found by a fault campaign: a 13 KB pack extracted 1 GiB, its records
// sharing one stored area, and verify of it ran for hours. Shared stored
// bytes are damage; an entry claiming more than --max-ratio times its stored
// size is not decoded unless the user lets it through.
TEST(OxpackVerify, APackMadeToFillTheDiskIsStopped) {
  TTempDir dir;
  WriteFile(dir / "zeros", std::string(2000000, '\0'));  // the LZ codec makes about 2,600 times less of it
  ASSERT_EQ(RunTool({"create", dir / "zeros.pak", "-m", "quorrel", dir / "zeros"}).Exit, 0);
  std::string shared = BuildPackImage({{"one", "", "some stored bytes"}, {"two", "", "more stored bytes"}});
  const size_t table = 16 + uint8_t(shared[8]);        // a data area below 256 bytes
  shared[table + 48 + 24] = 0;                          // the second record's Offset: the first one's bytes
  WriteFile(dir / "shared.pak", shared);

  const struct {
    std::vector<std::string> Args;
    int Exit;
    const char* Said;  // in stdout and stderr
  } cases[] = {
      {{"verify", dir / "zeros.pak"}, 0, "OK"},
      {{"verify", dir / "zeros.pak", "--max-ratio", "1000"}, 1, "more than 1000 times its"},
      {{"extract", dir / "zeros.pak", "-C", dir / "out", "--max-ratio", "1000"}, 1, "--max-ratio lets it through"},
      {{"cat", dir / "zeros.pak", "zeros", "--max-ratio", "1000"}, 1, "made to fill the disk"},
      {{"extract", dir / "zeros.pak", "-C", dir / "out", "--max-ratio", "3000"}, 0, ""},
      {{"verify", dir / "shared.pak"}, 1, "entry 1 'two': its stored bytes overlap another record's"},
      {{"extract", dir / "shared.pak", "-C", dir / "out2"}, 1, "entry 0 'one': its stored bytes overlap"},
      {{"add", dir / "shared.pak", dir / "zeros"}, 1, "shared.pak is damaged and is left as it is"},
  };
  for (const auto& c : cases) {
    TToolResult result = RunTool(c.Args);
    EXPECT_EQ(result.Exit, c.Exit) << c.Args[0] << " " << c.Said << ": " << result.Err;
    EXPECT_NE((result.Out + result.Err).find(c.Said), std::string::npos) << result.Out << result.Err;
  }
  EXPECT_EQ(ListDir(dir / "out"), std::vector<std::string>{"zeros"});
  EXPECT_TRUE(ListDir(dir / "out2").empty());
}

TEST(OxpackVerify, DamagedPacksNeverCrashAnyCommand) {
  // Real codec streams inside, so damage reaches the decoders too.
  TTempDir dir;
  WriteFile(dir / "a.txt", std::string(3000, 'a') + "tail");
  WriteFile(dir / "b.txt", "some text, some more text, some text again");
  ASSERT_EQ(RunTool({"create", dir / "good.pak", "-m", "quorrel", dir / "a.txt", "--keep-larger", dir / "b.txt"}).Exit, 0);
  ASSERT_EQ(RunTool({"add", dir / "good.pak", "c.txt=" + dir / "a.txt"}).Exit, 0);
  const std::string good = ReadFile(dir / "good.pak");
  std::mt19937 random(12345);
  for (int round = 0; round < 40; ++round) {
    std::string bad = good;
    for (int hits = 1 + round % 3; hits > 0; --hits) bad[random() % bad.size()] = static_cast<char>(random());
    WriteFile(dir / "bad.pak", bad);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", "--json", dir / "bad.pak"}, {"verify", dir / "bad.pak"},
          {"extract", dir / "bad.pak", "-C", dir / "out"}, {"cat", dir / "bad.pak", "c.txt"}}) {
      TToolResult result = RunTool(args);
      EXPECT_TRUE(result.Exit == 0 || result.Exit == 1) << args[0] << " exit " << result.Exit << " round " << round;
    }
  }
}

TEST(OxpackVerify, CutAndForeignFilesFailCleanlyInEveryCommand) {
  TTempDir dir;
  WriteFile(dir / "file", "x");
  const std::string good = SmallPack();
  for (size_t length : {size_t(0), size_t(10), size_t(16), size_t(40), size_t(100), good.size() - 1}) {
    WriteFile(dir / "cut.pak", good.substr(0, length));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", dir / "cut.pak"}, {"verify", dir / "cut.pak"},
          {"extract", dir / "cut.pak", "-C", dir / "out"}, {"cat", dir / "cut.pak", "first.txt"},
          {"add", dir / "cut.pak", dir / "file"}, {"delete", dir / "cut.pak", "first.txt"},
          {"copy", dir / "dest.pak", dir / "cut.pak", "first.txt"}}) {
      TToolResult result = RunTool(args);
      if (length == good.size() - 1 && args[0] != "verify") continue;  // only the pack CRC is cut
      EXPECT_EQ(result.Exit, 1) << args[0] << " on " << length << " bytes: " << result.Err;
      EXPECT_EQ(result.Err.find('\n'), result.Err.size() - 1) << result.Err;
    }
  }
}

}  // namespace
