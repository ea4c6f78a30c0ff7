// create, add, list, extract, delete, copy and cat, checked against the pack
// bytes themselves as well as through the tool.

#include "PackImage.h"
#include "TestData.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

// The argument is taken by value, so the flip happens in a copy and the caller keeps its own
// bytes. Each byte is widened to int by ~ and cut back to char: 'x', 0x78, becomes 0x87. Applying
// it twice gives the start again, so one function serves both to build entries of kind 3 and to
// check what the tool stored for them.
std::string Complement(std::string bytes) {
  for (auto& c : bytes) c = static_cast<char>(~c);
  return bytes;
}

// The value of "key" in the JSON object of record `index` of list --json.
std::string JsonField(const std::string& json, int index, const std::string& key) {
  // The comma after the number is part of the search, so index 1 does not match the record of
  // index 10. It relies on "index" being the first key of each record, written with exactly this
  // spacing.
  size_t at = json.find("{\"index\": " + std::to_string(index) + ",");
  if (at == std::string::npos) return "<no record>";
  at = json.find("\"" + key + "\": ", at);
  // Skips the key itself plus four characters: two quotes, the colon and the space. For "time"
  // that is 8 characters.
  at += key.size() + 4;
  // The value runs to the next comma, or to the closing brace for the last key. It is returned as
  // written, so a string keeps its quotes, and this suits values that hold no comma or brace
  // themselves.
  size_t end = json.find_first_of(",}", at);
  return json.substr(at, end - at);
}

// Packs one text once per method and checks each pack twice: by parsing its bytes directly, then
// through cat, extract and verify. A mistake made alike by the tool's writer and reader would
// cancel out in a round trip, but not against the parsed bytes.
TEST(OxpackPackCommands, EveryMethodIsRecordedAndRoundTrips) {
  struct TMethod {
    const char* Name;
    // The Comp number the record must carry. It tells a reader how to decode, not which variant
    // encoded: the three brenvik methods all record 2.
    int Recorded;
  };
  const TMethod methods[] = {{"store", 0}, {"quorrel", 1}, {"brenvik", 2},
                             {"not", 3},   {"brenvik-le", 2}, {"brenvik-mini", 2}};
  TTempDir dir;
  std::string data = TextData(60000);
  WriteFile(dir / "data.txt", data);
  for (const auto& method : methods) {
    std::string pack = dir / (std::string(method.Name) + ".pak");
    TToolResult created = RunTool({"create", pack, "-m", method.Name, dir / "data.txt"});
    ASSERT_EQ(created.Exit, 0) << method.Name << ": " << created.Err;
    // A successful create says nothing on either stream, so any stray warning fails here.
    EXPECT_EQ(created.Out + created.Err, "");

    std::string bytes = ReadFile(pack);
    TParsedImage image = ParsePackImage(bytes);
    EXPECT_EQ(image.Version, 0x0300);
    EXPECT_TRUE(image.PackCrcOk) << method.Name;
    ASSERT_EQ(image.Records.size(), 1u);
    const TImageRecord& record = image.Records[0];
    EXPECT_EQ(record.Name, "data");
    EXPECT_EQ(record.Ext, "txt");
    EXPECT_EQ(record.Comp, method.Recorded) << method.Name;
    EXPECT_EQ(record.Size, 60000);
    EXPECT_EQ(record.IsCrc, 1);
    // The CRC covers the bytes as stored, after compression or complementing, and not the original
    // text.
    EXPECT_EQ(record.Crc, ImageCrc(StoredBytes(bytes, record)));
    // Plain and complemented bytes can be foretold exactly and are compared in full. For the
    // compressed kinds the test asks just that the stream is smaller than the 60000 bytes put in;
    // the round trips below prove its content.
    if (method.Recorded == 0) {
      EXPECT_TRUE(StoredBytes(bytes, record) == data);
    } else if (method.Recorded == 3) {
      EXPECT_TRUE(StoredBytes(bytes, record) == Complement(data));
    } else {
      EXPECT_LT(record.DSize, 60000) << method.Name;
    }

    // The entry was stored as data.txt, so asking for it in capitals also checks that the lookup
    // ignores case.
    TToolResult cat = RunTool({"cat", pack, "DATA.TXT"});
    EXPECT_EQ(cat.Exit, 0) << cat.Err;
    EXPECT_TRUE(cat.Out == data) << method.Name;

    // Each method gets its own folder, so a file left by the method before cannot pass for this
    // one's result.
    std::string out = dir / (std::string(method.Name) + "-out");
    TToolResult extracted = RunTool({"extract", pack, "-C", out});
    ASSERT_EQ(extracted.Exit, 0) << extracted.Err;
    EXPECT_TRUE(ReadFile(out + "/data.txt") == data) << method.Name;

    TToolResult verified = RunTool({"verify", pack});
    EXPECT_EQ(verified.Exit, 0) << verified.Out << verified.Err;
  }
}

// Puts the whole set of inputs into one pack, so the entries must also stay apart from each other.
// Each input's name serves as file name, entry name and extracted name, and so has to be one that
// create accepts and stores uncut.
TEST(OxpackPackCommands, CorpusFilesRoundTripThroughOnePack) {
  TTempDir dir;
  std::vector<std::string> args = {"create", dir / "all.pak"};
  auto inputs = RoundTripInputs();
  for (const auto& [name, data] : inputs) {
    WriteFile(dir / name, data);
    args.push_back(dir / name);
  }
  ASSERT_EQ(RunTool(args).Exit, 0);
  TToolResult extracted = RunTool({"extract", dir / "all.pak", "-C", dir / "out"});
  ASSERT_EQ(extracted.Exit, 0) << extracted.Err;
  for (const auto& [name, data] : inputs) EXPECT_TRUE(ReadFile(dir / ("out/" + name)) == data) << name;
}

// Random bytes do not compress, so the same input shows both sides of the rule. Without the option
// create falls back to kind 0 with the 30000 bytes as they are; with --keep-larger it keeps the
// kind 2 stream although that is no smaller.
TEST(OxpackPackCommands, SmallerOnlyRuleAndKeepLarger) {
  TTempDir dir;
  WriteFile(dir / "noise.bin", RandomData(30000, 3));
  ASSERT_EQ(RunTool({"create", dir / "a.pak", dir / "noise.bin"}).Exit, 0);
  ASSERT_EQ(RunTool({"create", dir / "b.pak", "--keep-larger", dir / "noise.bin"}).Exit, 0);
  TParsedImage plain = ParsePackImage(ReadFile(dir / "a.pak"));
  TParsedImage kept = ParsePackImage(ReadFile(dir / "b.pak"));
  EXPECT_EQ(plain.Records[0].Comp, 0);
  EXPECT_EQ(plain.Records[0].DSize, 30000);
  EXPECT_EQ(kept.Records[0].Comp, 2);
  EXPECT_GE(kept.Records[0].DSize, 30000);
  TToolResult cat = RunTool({"cat", dir / "b.pak", "noise.bin"});
  // RandomData gives the same bytes for the same size and seed, so the expected data is made again
  // here instead of being kept.
  EXPECT_TRUE(cat.Out == RandomData(30000, 3));
}

TEST(OxpackPackCommands, ParallelRunsKeepTheirOwnData) {
  // Each run compresses through a temporary file (entries over 1 MiB do);
  // runs at the same moment must never pick up each other's.
  TTempDir dir;
  constexpr int Runs = 8;
  // 1048577 bytes, one more than 1 MiB, the smallest size that takes the way through a temporary
  // file.
  constexpr size_t Size = 0x100000 + 1;
  // A seed of its own for each run makes the inputs differ, so data picked up from another run
  // shows as a mismatch.
  for (int i = 0; i < Runs; ++i) WriteFile(dir / ("in" + std::to_string(i)), RandomData(Size, 100 + i));
  // Sized before any thread starts. Each thread writes its own element and the vector does not
  // grow meanwhile, so no lock is needed.
  std::vector<TToolResult> results(Runs);
  std::vector<std::thread> threads;
  for (int i = 0; i < Runs; ++i)
    threads.emplace_back([&, i] {
      // The index was captured by value, because the loop variable moves on while the thread runs.
      // All else is captured by reference, which holds since the threads are joined before those
      // locals go.
      std::string n = std::to_string(i);
      // Random data would be stored plain without --keep-larger. The entry is called "data" in
      // each pack, so a mix-up between runs shows in the content and not in the name.
      results[i] = RunTool({"create", dir / ("p" + n + ".pak"), "--keep-larger", "data=" + dir / ("in" + n)});
    });
  // Joining comes before the checks: the results are complete then, and an ASSERT that leaves the
  // function early does not destroy a running thread, which would end the whole test program.
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < Runs; ++i) {
    std::string n = std::to_string(i);
    ASSERT_EQ(results[i].Exit, 0) << results[i].Err;
    EXPECT_TRUE(RunTool({"cat", dir / ("p" + n + ".pak"), "data"}).Out == RandomData(Size, 100 + i)) << i;
  }
}

// An argument is either a path, whose last part becomes the entry name, or NAME=path. The slash
// operator binds before the plus, so "Setup.dat=" is put in front of the finished path.
TEST(OxpackPackCommands, EntryNamesFromPathsOrGiven) {
  TTempDir dir;
  std::filesystem::create_directory(dir / "sub");
  WriteFile(dir / "sub/readme.txt", "read me");
  WriteFile(dir / "page.html", "<p>");
  TToolResult result =
      RunTool({"create", dir / "p.pak", dir / "sub/readme.txt", "Setup.dat=" + dir / "sub/readme.txt", dir / "page.html"});
  // Cutting the extension is a warning: the message goes to the error stream while create still
  // succeeds.
  ASSERT_EQ(result.Exit, 0) << result.Err;
  // index.html-style names keep three bytes of extension: the tool says so.
  EXPECT_NE(result.Err.find("'page.html' is stored as 'page.htm'"), std::string::npos) << result.Err;
  TParsedImage image = ParsePackImage(ReadFile(dir / "p.pak"));
  ASSERT_EQ(image.Records.size(), 3u);
  // A record holds name and extension apart and without the dot, so the dot is put back for the
  // comparison.
  EXPECT_EQ(image.Records[0].Name + "." + image.Records[0].Ext, "readme.txt");
  EXPECT_EQ(image.Records[1].Name + "." + image.Records[1].Ext, "Setup.dat");
  EXPECT_EQ(image.Records[2].Name + "." + image.Records[2].Ext, "page.htm");
  EXPECT_EQ(RunTool({"cat", dir / "p.pak", "SETUP.DAT"}).Out, "read me");
}

TEST(OxpackPackCommands, BadEntriesStopCreateBeforeThePackIsTouched) {
  TTempDir dir;
  WriteFile(dir / "a.txt", "a");
  // This text is no pack at all. Finding it unchanged after each case shows that create checks its
  // entries before it opens the output.
  WriteFile(dir / "old.pak", "the earlier pack");
  // "aa" and ten of "あ": the cut at 21 bytes splits the last one.
  std::string cutInsideACharacter = "aa";
  // Each of these takes three bytes in UTF-8 but two in Shift-JIS, the form that is stored. The
  // name is thus 2 + 10 * 2 = 22 bytes: nine whole characters end at byte 20, and byte 21 is the
  // first half of the tenth.
  for (int i = 0; i < 10; ++i) cutInsideACharacter += "\xE3\x81\x82";
  cutInsideACharacter += ".t";
  const std::vector<std::string> cases[] = {
      {dir / "a.txt", "A.TXT=" + dir / "a.txt"},                    // same name, other case
      {dir / "a.txt", dir / "missing.txt"},                          // no such file
      {"abcdefghijklmnopqrstuvwxyz=" + dir / "a.txt"},               // 26 bytes
      {"../up.txt=" + dir / "a.txt"},                                // not extractable
      {"\xC3\xA9t\xC3\xA9.txt=" + dir / "a.txt"},                    // no Shift-JIS for e-acute
      // Fullwidth a and A: one file name on Windows.
      {"\xEF\xBD\x81.txt=" + dir / "a.txt", "\xEF\xBC\xA1.txt=" + dir / "a.txt"},
      {"trail =" + dir / "a.txt"},                                   // Windows drops the space
      {"why?.txt=" + dir / "a.txt"},                                 // no such file name on Windows
      {"x.ab c=" + dir / "a.txt"},                                   // stored as "x.ab "
      {cutInsideACharacter + "=" + dir / "a.txt"},
  };
  for (const auto& entries : cases) {
    std::vector<std::string> args = {"create", dir / "old.pak"};
    args.insert(args.end(), entries.begin(), entries.end());
    TToolResult result = RunTool(args);
    EXPECT_EQ(result.Exit, 1) << entries.back() << ": " << result.Err;
    // One line of the tool's own: the pack writer's message box never shows.
    EXPECT_EQ(result.Err.rfind("oxpack create: ", 0), 0u) << result.Err;
    // The first line break is also the last character, so the message is exactly one line.
    EXPECT_EQ(result.Err.find('\n'), result.Err.size() - 1) << result.Err;
    EXPECT_EQ(ReadFile(dir / "old.pak"), "the earlier pack");
  }
  // Checked once after all the cases: none of them may leave a temporary file beside the pack.
  EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"a.txt", "old.pak"}));
}

TEST(OxpackPackCommands, ShiftJisNamesAreStoredAsShiftJisAndExtractedAsUtf8) {
  TTempDir dir;
  // 表 ends in the byte 0x5C in Shift-JIS, which must not count as a separator.
  const std::string hyou = "\xE8\xA1\xA8.txt", setsumei = "\xE8\xAA\xAC\xE6\x98\x8E.txt";
  WriteFile(dir / "a", "first");
  WriteFile(dir / "b", "second");
  ASSERT_EQ(RunTool({"create", dir / "j.pak", hyou + "=" + dir / "a", setsumei + "=" + dir / "b"}).Exit, 0);
  TParsedImage image = ParsePackImage(ReadFile(dir / "j.pak"));
  // The raw bytes from the pack, not converted. If 0x5C were taken for a separator, the name would
  // be split or lose its first byte.
  EXPECT_EQ(image.Records[0].Name, "\x95\x5C");
  EXPECT_EQ(image.Records[1].Name, "\x90\xE0\x96\xBE");

  TToolResult list = RunTool({"list", dir / "j.pak"});
  // The names come back as UTF-8 in the listing, in the extracted file names and in the argument
  // of cat, so the conversion is checked in both directions.
  EXPECT_NE(list.Out.find(hyou), std::string::npos) << list.Out;
  TToolResult extracted = RunTool({"extract", dir / "j.pak", "-C", dir / "out"});
  ASSERT_EQ(extracted.Exit, 0) << extracted.Err;
  EXPECT_EQ(ReadFile(dir / ("out/" + hyou)), "first");
  EXPECT_EQ(ReadFile(dir / ("out/" + setsumei)), "second");
  EXPECT_EQ(RunTool({"cat", dir / "j.pak", setsumei}).Out, "second");
}

TEST(OxpackPackCommands, ListShowsEveryRecordAsTextAndJson) {
  TTempDir dir;
  // Three records for three special cases: a plain one, a deleted one, which is a record with an
  // empty name, and one with a quote in its name, no CRC and time 0. A size of -1 stands for the
  // length of the stored bytes, 5 for "hello".
  std::string pack = BuildPackImage({
      {"readme", "txt", "hello", -1, 0, true, 132223104000000000ULL},
      {"", "", "gone!", -1, 0, true, 132223104000000000ULL},
      {"a\"b", "", Complement("xy"), 2, 3, false, 0},
  });
  WriteFile(dir / "l.pak", pack);
  TToolResult text = RunTool({"list", dir / "l.pak"});
  ASSERT_EQ(text.Exit, 0) << text.Err;
  // The whole output is compared, so column widths and spacing are fixed by this test too. Times
  // count 100 ns steps from 1601, which is why time 0 prints as 1601-01-01 and 132223104000000000
  // as the start of 2020.
  EXPECT_EQ(text.Out,
            "index       size     stored method       crc    time (UTC)           name\n"
            "    0          5          5 store        0x" +
                [] {
                  // Room for four hexadecimal digits and the closing zero. The lambda is called on
                  // the spot, so that the formatted CRC can stand inside the expected text.
                  char crc[8];
                  std::snprintf(crc, sizeof crc, "%04X", ImageCrc("hello"));
                  return std::string(crc);
                }() +
                " 2020-01-01 00:00:00  readme.txt\n"
                "    1          5          5 store        0x" +
                [] {
                  char crc[8];
                  std::snprintf(crc, sizeof crc, "%04X", ImageCrc("gone!"));
                  return std::string(crc);
                }() +
                " 2020-01-01 00:00:00  <deleted>\n"
                "    2          2          2 not          -      1601-01-01 00:00:00  a\"b\n");

  TToolResult json = RunTool({"list", "--json", dir / "l.pak"});
  ASSERT_EQ(json.Exit, 0) << json.Err;
  // Unlike the text form, JSON gives the CRC in decimal, the time as the raw count, a deleted
  // record as an empty name with its own flag, and a missing CRC as 0 beside is_crc false. The
  // quote in the name has to be escaped to keep the output valid.
  EXPECT_EQ(json.Out,
            "[\n"
            "  {\"index\": 0, \"name\": \"readme.txt\", \"deleted\": false, \"size\": 5, \"dsize\": 5, \"comp\": 0, "
            "\"is_crc\": true, \"crc\": " +
                std::to_string(ImageCrc("hello")) +
                ", \"time\": 132223104000000000},\n"
                "  {\"index\": 1, \"name\": \"\", \"deleted\": true, \"size\": 5, \"dsize\": 5, \"comp\": 0, "
                "\"is_crc\": true, \"crc\": " +
                std::to_string(ImageCrc("gone!")) +
                ", \"time\": 132223104000000000},\n"
                "  {\"index\": 2, \"name\": \"a\\\"b\", \"deleted\": false, \"size\": 2, \"dsize\": 2, \"comp\": 3, "
                "\"is_crc\": false, \"crc\": 0, \"time\": 0}\n"
                "]\n");

  WriteFile(dir / "empty.pak", BuildPackImage({}));
  // With no records the brackets close on the same line, and the result is still valid JSON.
  EXPECT_EQ(RunTool({"list", "--json", dir / "empty.pak"}).Out, "[]\n");
}

TEST(OxpackPackCommands, PacksFromAnotherWriterWithEveryKind) {
  // The pack is put together here byte by byte; the codec streams come from
  // the raw compress command.
  TTempDir dir;
  std::string text = TextData(30000);
  WriteFile(dir / "text", text);
  // The codec numbers of compress are not the kinds of a record: the stream of codec 0 goes into
  // the pack as kind 1, that of codec 3 as kind 2.
  ASSERT_EQ(RunTool({"compress", "--codec", "0", dir / "text", dir / "q"}).Exit, 0);
  ASSERT_EQ(RunTool({"compress", "--codec", "3", dir / "text", dir / "b"}).Exit, 0);
  const std::string hyou = "\x95\x5C";  // 表, whose second byte is a backslash
  // Where a stream is shorter than its data, the unpacked size has to be given, here 30000, since
  // it cannot be taken from the stored length.
  std::string pack = BuildPackImage({
      {"plain", "txt", text},
      {"lz", "bin", ReadFile(dir / "q"), 30000, 1},
      {"", "", "deleted bytes"},
      {"block", "bin", ReadFile(dir / "b"), 30000, 2},
      {"not", "", Complement(text), 30000, 3},
      {hyou, "txt", "kanji"},
      {"odd", "", text, 30000, 9},  // a kind no writer makes: stored bytes
  });
  WriteFile(dir / "p.pak", pack);

  TToolResult verify = RunTool({"verify", dir / "p.pak"});
  EXPECT_EQ(verify.Exit, 0) << verify.Out << verify.Err;
  TToolResult list = RunTool({"list", dir / "p.pak"});
  // A kind without a name is listed by its number. Such a record does not make verify fail, and
  // its bytes are extracted as they are.
  EXPECT_NE(list.Out.find(" kind9 "), std::string::npos) << list.Out;
  TToolResult extracted = RunTool({"extract", dir / "p.pak", "-C", dir / "out"});
  ASSERT_EQ(extracted.Exit, 0) << extracted.Err;
  // Seven records give six files, as the deleted one is skipped. The Shift-JIS name is written
  // under its UTF-8 form.
  EXPECT_EQ(ListDir(dir / "out"),
            (std::vector<std::string>{"block.bin", "lz.bin", "not", "odd", "plain.txt", "\xE8\xA1\xA8.txt"}));
  for (const char* name : {"plain.txt", "lz.bin", "block.bin", "not", "odd"})
    EXPECT_TRUE(ReadFile(dir / (std::string("out/") + name)) == text) << name;
  EXPECT_EQ(ReadFile(dir / "out/\xE8\xA1\xA8.txt"), "kanji");
}

TEST(OxpackPackCommands, LegacyVersionsAreReadAndExtracted) {
  TTempDir dir;
  // The casts make each element a uint16_t, the type of the loop variable, without narrowing.
  for (uint16_t version : {uint16_t(0x0100), uint16_t(0x0200), uint16_t(0x0301)}) {
    // The version goes into the file name in decimal, so 0x0100 gives v256.pak and 0x0301 gives
    // v769.pak.
    std::string pack = dir / ("v" + std::to_string(version) + ".pak");
    WriteFile(pack, BuildPackImage({{"old", "txt", "legacy bytes"}, {"second", "", "2nd"}}, version));
    TToolResult list = RunTool({"list", "--json", pack});
    ASSERT_EQ(list.Exit, 0) << version << list.Err;
    // For the two older versions list reports one fixed time and no CRC, whatever the image was
    // built with. For 0x0301 these fields are left unchecked here.
    if (version != 0x0301) {
      EXPECT_EQ(JsonField(list.Out, 0, "time"), "122755932000000000") << version;  // 1989-12-31 15:00 UTC
      EXPECT_EQ(JsonField(list.Out, 1, "is_crc"), "false");
    }
    EXPECT_EQ(JsonField(list.Out, 1, "name"), "\"second\"");
    TToolResult verify = RunTool({"verify", pack});
    EXPECT_EQ(verify.Exit, 0) << version << verify.Out << verify.Err;
    // Naming an entry limits extract to it; the folder listing below shows that "second" was not
    // written.
    TToolResult extracted = RunTool({"extract", pack, "-C", pack + "-out", "old.txt"});
    ASSERT_EQ(extracted.Exit, 0) << extracted.Err;
    EXPECT_EQ(ReadFile(pack + "-out/old.txt"), "legacy bytes");
    EXPECT_EQ(ListDir(pack + "-out"), std::vector<std::string>{"old.txt"});
  }
}

TEST(OxpackPackCommands, ExtractSetsTheEntryTimes) {
  TTempDir dir;
  WriteFile(dir / "t.pak", BuildPackImage({{"stamp", "txt", "x", -1, 0, true, 132223104000000000ULL}}));
  ASSERT_EQ(RunTool({"extract", dir / "t.pak", "-C", dir / "out"}).Exit, 0);
  // The zero point of file_clock differs between standard libraries, so the time is converted to
  // the system clock, which counts from 1970. The entry's 13222310400 seconds since 1601, less the
  // 11644473600 between 1601 and 1970, give the 1577836800 expected.
  auto written = std::filesystem::last_write_time(dir / "out/stamp.txt");
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::file_clock::to_sys(written).time_since_epoch())
                     .count();
  EXPECT_EQ(seconds, 1577836800);  // 2020-01-01 00:00:00 UTC
}

TEST(OxpackPackCommands, AddDeleteAndAddAgain) {
  TTempDir dir;
  WriteFile(dir / "one.txt", "one");
  WriteFile(dir / "two.txt", "two");
  WriteFile(dir / "new.txt", "new one");
  ASSERT_EQ(RunTool({"create", dir / "p.pak", dir / "one.txt"}).Exit, 0);
  ASSERT_EQ(RunTool({"add", dir / "p.pak", "-m", "store", dir / "two.txt"}).Exit, 0);
  std::string before = ReadFile(dir / "p.pak");
  // The new name differs from an entry only in case, so it counts as a duplicate, and the refused
  // add must leave the pack byte for byte as it was.
  TToolResult dup = RunTool({"add", dir / "p.pak", "ONE.TXT=" + dir / "new.txt"});
  EXPECT_EQ(dup.Exit, 1);
  EXPECT_TRUE(ReadFile(dir / "p.pak") == before);

  ASSERT_EQ(RunTool({"delete", dir / "p.pak", "one.txt"}).Exit, 0);
  // Deleting blanks the name, so a second delete finds nothing, and the add that follows may use
  // the name again.
  TToolResult missing = RunTool({"delete", dir / "p.pak", "one.txt"});
  EXPECT_EQ(missing.Exit, 1);
  EXPECT_NE(missing.Err.find("has no entry 'one.txt'"), std::string::npos) << missing.Err;
  ASSERT_EQ(RunTool({"add", dir / "p.pak", "one.txt=" + dir / "new.txt"}).Exit, 0);

  TParsedImage image = ParsePackImage(ReadFile(dir / "p.pak"));
  // A pack that create has just written carries 0x0300; after add and delete it carries 0x0301.
  EXPECT_EQ(image.Version, 0x0301);
  EXPECT_TRUE(image.PackCrcOk);
  // Deleting does not remove the record, and adding does not reuse its place: the order is now the
  // blank record, two.txt, and the new one.txt at the end.
  ASSERT_EQ(image.Records.size(), 3u);
  EXPECT_EQ(image.Records[0].Name, "");
  EXPECT_EQ(image.Records[2].Name, "one");
  EXPECT_EQ(RunTool({"cat", dir / "p.pak", "one.txt"}).Out, "new one");
  TToolResult extracted = RunTool({"extract", dir / "p.pak", "-C", dir / "out"});
  EXPECT_EQ(extracted.Exit, 0) << extracted.Err;
  EXPECT_EQ(ListDir(dir / "out"), (std::vector<std::string>{"one.txt", "two.txt"}));
}

TEST(OxpackPackCommands, CopyKeepsStoredBytes) {
  TTempDir dir;
  WriteFile(dir / "data.txt", TextData(40000));
  ASSERT_EQ(RunTool({"create", dir / "src.pak", dir / "data.txt"}).Exit, 0);
  // The destination does not exist yet and is made by copy. Here the form is ENTRY=newname, with
  // the source first, the other way round from create and add, where the new name comes first.
  TToolResult copied = RunTool({"copy", dir / "dest.pak", dir / "src.pak", "data.txt", "data.txt=copy.txt"});
  ASSERT_EQ(copied.Exit, 0) << copied.Err;
  std::string src = ReadFile(dir / "src.pak"), dest = ReadFile(dir / "dest.pak");
  TParsedImage from = ParsePackImage(src), to = ParsePackImage(dest);
  ASSERT_EQ(to.Records.size(), 2u);
  for (const auto& record : to.Records) {
    // The stored stream is carried over without being unpacked and packed again, so kind, size,
    // time and bytes equal those of the source, also under the new name.
    EXPECT_EQ(record.Comp, 2);
    EXPECT_EQ(record.Size, from.Records[0].Size);
    EXPECT_EQ(record.Time, from.Records[0].Time);
    EXPECT_TRUE(StoredBytes(dest, record) == StoredBytes(src, from.Records[0]));
  }
  EXPECT_EQ(to.Records[1].Name, "copy");

  TToolResult again = RunTool({"copy", dir / "dest.pak", dir / "src.pak", "data.txt"});
  EXPECT_EQ(again.Exit, 1);
  EXPECT_NE(again.Err.find("already has an entry 'data.txt'"), std::string::npos) << again.Err;
  // Stored cut, the new name would be a second "data.txt".
  TToolResult cut = RunTool({"copy", dir / "dest.pak", dir / "src.pak", "data.txt=DATA.txtx"});
  EXPECT_EQ(cut.Exit, 1);
  // The message quotes the name as it would be stored, with the extension cut to three bytes, and
  // the comparison with data.txt ignores case.
  EXPECT_NE(cut.Err.find("already has an entry 'DATA.txt'"), std::string::npos) << cut.Err;
  TToolResult absent = RunTool({"copy", dir / "dest.pak", dir / "src.pak", "nothing.txt"});
  EXPECT_EQ(absent.Exit, 1);
  // Compared after all three refused copies, so none of them changed the destination.
  EXPECT_TRUE(ReadFile(dir / "dest.pak") == dest);
}

TEST(OxpackPackCommands, ProgressShowsOnATerminal) {
  TTempDir dir;
  WriteFile(dir / "big.txt", TextData(400000));
  // The order matters: create makes the pack that the other two read. The first list names its
  // type so that the loop can deduce the type of the rest.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"create", dir / "p.pak", dir / "big.txt"}, {"extract", dir / "p.pak", "-C", dir / "out"},
        {"verify", dir / "p.pak"}}) {
    TToolResult result = RunToolOnTerminal(args);
    EXPECT_EQ(result.Exit, 0) << args[0] << ": " << result.Err;
    // Progress goes to the error stream, which leaves the normal output free for data.
    EXPECT_NE(result.Err.find("100%"), std::string::npos) << args[0] << ": " << result.Err;
  }
  EXPECT_TRUE(ReadFile(dir / "out/big.txt") == TextData(400000));
}

TEST(OxpackPackCommands, DamageIsNotHiddenUnderFreshCrcs) {
  // Rewriting a damaged pack, or copying a damaged entry, would give the
  // damage a matching CRC; the tool refuses instead.
  TTempDir dir;
  WriteFile(dir / "f.txt", "file");
  std::string pack = BuildPackImage({{"good", "txt", "good bytes"}, {"bad", "txt", "bad bytes"}});
  std::string damagedEntry = pack;
  // Changes a single bit, so the length and the rest of the pack stay valid. The fixed offsets
  // here and below depend on the two short texts above; longer ones can move them.
  damagedEntry[32 + 2] ^= 0x01;  // a stored byte of "bad.txt"
  std::string damagedTable = pack;
  // 48 bytes up to the table, 48 for the record of good.txt and 28 into the next record make
  // offset 124.
  damagedTable[48 + 48 + 28] ^= 0x01;  // the Size field of "bad.txt"
  // Found by a fault campaign: one header byte made the pack a legacy one,
  // which has no pack CRC, and add rewrote it with a fresh one.
  std::string damagedHeader = pack;
  // The high byte of the little-endian version at offset 6; the low byte is 0 already.
  damagedHeader[7] = 0x01;  // version 0x0100
  WriteFile(dir / "entry.pak", damagedEntry);
  WriteFile(dir / "table.pak", damagedTable);
  WriteFile(dir / "header.pak", damagedHeader);

  // The sound entry is named first, so a tool that wrote as it went would leave a pack with
  // good.txt in it. One damaged entry stops the whole copy before the destination is made.
  TToolResult copy = RunTool({"copy", dir / "dest.pak", dir / "entry.pak", "good.txt", "bad.txt"});
  EXPECT_EQ(copy.Exit, 1);
  EXPECT_NE(copy.Err.find("entry 'bad.txt' of " + dir / "entry.pak" + " is damaged"), std::string::npos) << copy.Err;
  EXPECT_FALSE(std::filesystem::exists(dir / "dest.pak"));
  // The refusal is for the entry and not for the pack, so good.txt alone can still be copied. This
  // also makes the dest.pak that the loop below copies from, and so it must follow the check that
  // none exists.
  EXPECT_EQ(RunTool({"copy", dir / "dest.pak", dir / "entry.pak", "good.txt"}).Exit, 0);

  // add, delete and copy refuse exactly what verify refuses.
  for (const auto& [name, image] : {std::pair{"table.pak", damagedTable}, std::pair{"header.pak", damagedHeader}}) {
    EXPECT_EQ(RunTool({"verify", dir / name}).Exit, 1) << name;
    // Each command would succeed on a sound pack: f.txt is a new name, good.txt exists, and g2.txt
    // avoids a clash with the good.txt already there. The damage is thus the one reason left to
    // refuse. In the copy, the damaged pack is the destination.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"add", dir / name, dir / "f.txt"},
                                                 {"delete", dir / name, "good.txt"},
                                                 {"copy", dir / name, dir / "dest.pak", "good.txt=g2.txt"}}) {
      TToolResult result = RunTool(args);
      EXPECT_EQ(result.Exit, 1) << args[0] << " " << name;
      EXPECT_NE(result.Err.find(name + std::string(" is damaged and is left as it is: ")), std::string::npos)
          << result.Err;
      EXPECT_TRUE(ReadFile(dir / name) == image) << args[0] << " " << name;
    }
  }
  EXPECT_EQ(ListDir(dir.Path()),
            (std::vector<std::string>{"dest.pak", "entry.pak", "f.txt", "header.pak", "table.pak"}));
}

TEST(OxpackPackCommands, CatOfAMissingEntryFails) {
  TTempDir dir;
  WriteFile(dir / "p.pak", BuildPackImage({{"a", "", "aaa"}}));
  TToolResult result = RunTool({"cat", dir / "p.pak", "b"});
  EXPECT_EQ(result.Exit, 1);
  // Nothing may reach the normal output on failure, or a caller that redirects it would take the
  // text for the entry's data.
  EXPECT_EQ(result.Out, "");
  EXPECT_NE(result.Err.find("has no entry 'b'"), std::string::npos) << result.Err;
}

// The headers and one section of a Windows executable, 0x400 bytes: what
// the installer reads to find where its image ends.
std::string ExecutableImage() {
  // Filled with zeros, so each header field not set below reads as 0.
  std::string Image(0x400, '\0');
  // Writes the lowest byte first, as the PE format wants: 0x200 in four bytes becomes 00 02 00 00.
  auto Put = [&](size_t At, uint32_t Value, int Bytes) {
    for (int I = 0; I < Bytes; ++I) Image[At + size_t(I)] = char(Value >> (8 * I));
  };
  Image[0] = 'M';
  Image[1] = 'Z';
  Put(24, 64, 2);  // the relocation table's offset, as in every PE file
  Put(60, 64, 4);  // where the PE header is
  // The length is given because a string built from the literal alone would stop at the first zero
  // byte. Four bytes replace four, so the image keeps its size.
  Image.replace(64, 4, std::string("PE\0\0", 4));
  Put(64 + 6, 1, 2);  // one section, no optional header
  // With an optional header of size 0, the section table follows the 24 bytes of signature and
  // file header directly. Raw size 0x200 plus raw offset 0x200 gives 0x400, exactly the end of the
  // image, where an appended pack begins.
  Put(64 + 24 + 16, 0x200, 4);  // its raw data: 0x200 bytes at 0x200
  Put(64 + 24 + 20, 0x200, 4);
  return Image;
}

// Found by a fault campaign: list and verify could not read the pack
// appended to a finished self-extracting Setup.exe.
TEST(OxpackPackCommands, TheReadingCommandsReadASelfExtractingInstaller) {
  TTempDir dir;
  WriteFile(dir / "App.exe", "the program");
  ASSERT_EQ(RunTool({"create", dir / "Data.pak", dir / "App.exe"}).Exit, 0);
  // The pack follows the image without a gap, so its own offsets count from 0x400 in this file.
  WriteFile(dir / "Setup.exe", ExecutableImage() + ReadFile(dir / "Data.pak"));
  WriteFile(dir / "Plain.exe", ExecutableImage());

  TToolResult list = RunTool({"list", dir / "Setup.exe"});
  EXPECT_EQ(list.Exit, 0) << list.Err;
  EXPECT_NE(list.Out.find("App.exe"), std::string::npos) << list.Out;
  TToolResult verify = RunTool({"verify", dir / "Setup.exe"});
  EXPECT_EQ(verify.Exit, 0) << verify.Out << verify.Err;
  EXPECT_NE(verify.Out.find("OK, 1 record"), std::string::npos) << verify.Out;
  EXPECT_EQ(RunTool({"cat", dir / "Setup.exe", "App.exe"}).Out, "the program");
  EXPECT_EQ(RunTool({"extract", dir / "Setup.exe", "-C", dir / "out"}).Exit, 0);
  EXPECT_EQ(ReadFile(dir / "out/App.exe"), "the program");
  EXPECT_EQ(RunTool({"copy", dir / "Copy.pak", dir / "Setup.exe", "App.exe"}).Exit, 0);
  // Copying the single entry out of the installer gives the very bytes that create wrote, so the
  // entry's time and the layout of the pack are kept as well.
  EXPECT_EQ(ReadFile(dir / "Copy.pak"), ReadFile(dir / "Data.pak"));

  const std::string Setup = ReadFile(dir / "Setup.exe");
  // App.exe is already an entry, yet the message expected is the one about the executable, not the
  // one about a duplicate name.
  TToolResult add = RunTool({"add", dir / "Setup.exe", dir / "App.exe"});
  EXPECT_EQ(add.Exit, 1);
  EXPECT_NE(add.Err.find("is an executable: the pack appended to it can be read, not changed"), std::string::npos)
      << add.Err;
  EXPECT_EQ(ReadFile(dir / "Setup.exe"), Setup);
  // An executable without a pack gets a message of its own, so that the user learns that nothing
  // was appended.
  TToolResult plain = RunTool({"list", dir / "Plain.exe"});
  EXPECT_EQ(plain.Exit, 1);
  EXPECT_NE(plain.Err.find("Plain.exe is an executable with no pack appended to it"), std::string::npos)
      << plain.Err;
}

}  // namespace
