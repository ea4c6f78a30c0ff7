/*
 * Opens packs built byte by byte with BuildPack and checks what TOxPack reads back from them. A
 * test usually writes such a pack to a simulated disk, sets CrcMode, loads it, then asks for
 * entries by name, by index or through a handle. CrcMode and the read-only flag have to be set
 * before loading, because the pack check runs during the load and the flag is ignored while a pack
 * is open. Damaged input should end in false, null or zero, and the Boxes() count tells a silent
 * refusal from one that shows a message. The last test runs CrcStream on its own, without a pack.
 */
#include "Oxpack.h"

#include "Application.h"
#include "Exception.h"
#include "PackFixture.h"

#include <memory>

namespace {

// Recorded for the first entry. Versions 0x0300 and 0x0301 must return it, while the two older
// ones must answer OxLegacyTime instead.
const uint64_t Time1 = 0x01D9A1B2C3D4E5F6;

// Applying it twice gives the input back, so the same helper makes stored bytes and checks them.
// The cast drops the high bits that ~ sets after promotion to int: 0x41 becomes 0xBE.
Bytes Complement(Bytes b) {
  for (auto& c : b) c = uint8_t(~c);
  return b;
}

class PackReader : public SimTest {
protected:
  // "Setup.dat" stored, "b.txt" complemented (stored for 0x0100).
  Bytes TwoEntries(uint16_t Version) {
    FixtureEntry a{"Setup", "dat", ToBytes("hello, setup")};
    a.Time = Time1;
    FixtureEntry b{"b", "txt", Complement(ToBytes("second entry")), -1, 3};
    // Version 0x0100 reads back with kind 0, so its bytes are returned as they stand. Complemented
    // bytes here would come out unreadable.
    if (Version == 0x0100) b.Stored = ToBytes("second entry");
    return BuildPack(Version, {a, b});
  }
  // The caller owns the stream that OxMakeStream returns. A null stream becomes the text "<null>",
  // so a failed open shows up as a readable mismatch in the calling test instead of a crash.
  std::string Content(TOxPack& Pack, const std::string& Name) {
    std::unique_ptr<TMemoryStream> s(Pack.OxMakeStream(Name));
    if (!s) return "<null>";
    EXPECT_EQ(s->Position(), 0);
    return std::string(reinterpret_cast<const char*>(s->Memory()), size_t(s->Size()));
  }
};

TEST_F(PackReader, EveryKnownVersionReads) {
  struct Case {
    uint16_t Version;
    uint64_t ExpectedTime;
    bool HasCrc;
  };
  for (const Case& c : {Case{0x0100, OxLegacyTime, false}, Case{0x0200, OxLegacyTime, false},
                        Case{0x0300, Time1, true}, Case{0x0301, Time1, true}}) {
    SCOPED_TRACE(c.Version);
    WriteFile("C:\\p.pak", TwoEntries(c.Version));
    TOxPack pack;
    // The strictest pack check must still accept the two versions whose entries carry no CRC, so
    // all four versions are loaded this way.
    pack.CrcMode = cmPackAll;
    ASSERT_TRUE(pack.LoadPack("C:\\p.pak"));
    EXPECT_TRUE(pack.Opened());
    EXPECT_EQ(pack.PackName(), "C:\\p.pak");
    EXPECT_EQ(pack.GetFileNum(), 2);
    EXPECT_EQ(Content(pack, "Setup.dat"), "hello, setup");
    EXPECT_EQ(Content(pack, "b.txt"), "second entry");
    EXPECT_EQ(pack.GetFileComp(1), c.Version == 0x0100 ? 0 : 3);
    TFileTime t;
    ASSERT_TRUE(pack.GetFileTime(0, &t));
    EXPECT_EQ(t.Ticks(), c.ExpectedTime);
    // The name differs in case from the stored "Setup.dat" and must still match. The handle is a
    // plain heap object owned by the caller; declared after the pack, it is deleted before the
    // pack goes.
    std::unique_ptr<OxFILE, void (*)(OxFILE*)> h(pack.Oxfopen("setup.dat"), [](OxFILE* f) { delete f; });
    EXPECT_EQ(pack.OxIsCrc(h.get()), c.HasCrc);
    EXPECT_EQ(pack.OxGetCrc(h.get()), c.HasCrc ? RefCrc(ToBytes("hello, setup")) : 0);
    EXPECT_TRUE(pack.VerifyPackCrc());
  }
  EXPECT_EQ(Boxes(), 0u);
}

TEST_F(PackReader, BadHeadersAreRefusedWithoutMessage) {
  const Bytes good = TwoEntries(0x0300);
  // Patches a copy, so the cases stay independent of each other. The value must fit inside the
  // pack, as nothing here extends it. The header has the version at 6, DataSize at 8 and FileNum
  // at 12, all little-endian.
  auto with = [&](size_t At, std::vector<uint8_t> Value) {
    Bytes b = good;
    std::copy(Value.begin(), Value.end(), b.begin() + long(At));
    return b;
  };
  // The patched numbers are -16 for the negative DataSize, 4096 for the oversized data area and
  // 65536 for the oversized FileNum. Cutting 20 bytes from the end removes the two-byte pack CRC
  // and 18 bytes of the last 48-byte record.
  const struct {
    const char* What;
    Bytes Pack;
  } cases[] = {
      {"version 0x0400", with(6, {0x00, 0x04})},
      {"version bytes swapped", with(6, {0x03, 0x00})},
      {"short header", Bytes(good.begin(), good.begin() + 10)},
      {"negative FileNum", with(12, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"negative DataSize", with(8, {0xF0, 0xFF, 0xFF, 0xFF})},
      {"table cut short", Bytes(good.begin(), good.end() - 20)},
      {"data area past the end", with(8, {0x00, 0x10, 0x00, 0x00})},
      {"FileNum past the end", with(12, {0x00, 0x00, 0x01, 0x00})},
  };
  for (const auto& c : cases) {
    WriteFile("C:\\p.pak", c.Pack);
    // A wrong pack CRC in cmPackAll would show a box. Since none appears in either mode, the
    // header and the sizes must be refused before the CRC is compared.
    for (TCrcMode mode : {cmNon, cmPackAll}) {
      TOxPack pack;
      pack.CrcMode = mode;
      EXPECT_FALSE(pack.LoadPack("C:\\p.pak")) << c.What;
      EXPECT_FALSE(pack.Opened());
    }
  }
  TOxPack pack;
  EXPECT_FALSE(pack.LoadPack("C:\\missing.pak"));
  EXPECT_EQ(Boxes(), 0u);
}

TEST_F(PackReader, CrcModesAndMessageBoxes) {
  Bytes damagedCrc = TwoEntries(0x0300);
  // The last byte belongs to the pack CRC itself, so both entries stay intact and only the
  // whole-pack check can notice.
  damagedCrc.back() ^= 1;
  Bytes damagedEntry = TwoEntries(0x0300);
  // The data area starts after the 16-byte header, so this is the third byte of the entry. 'l' is
  // 0x6C, and 0x6C ^ 0x40 is 0x2C, a comma, which is why the unchecked read further down gives
  // "he,lo, setup".
  damagedEntry[16 + 2] ^= 0x40;  // a byte of "Setup.dat"'s stored bytes

  // The pack CRC is checked only in cmPackAll, once per open.
  WriteFile("C:\\crc.pak", damagedCrc);
  for (TCrcMode mode : {cmNon, cmEachFile}) {
    TOxPack pack;
    pack.CrcMode = mode;
    EXPECT_TRUE(pack.LoadPack("C:\\crc.pak"));
    // Asking for the check directly works in every mode and only returns the answer; the box
    // belongs to the load.
    EXPECT_FALSE(pack.VerifyPackCrc());
  }
  EXPECT_EQ(Boxes(), 0u);
  {
    TOxPack pack;
    pack.CrcMode = cmPackAll;
    EXPECT_FALSE(pack.LoadPack("C:\\crc.pak"));
    // A refused load must leave no records behind from the table it had begun to use.
    EXPECT_EQ(pack.GetFileNum(), 0);
  }
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_EQ(sim::MessageBoxes()[0].Text, "Packﾌｧｲﾙが壊れています。");
  EXPECT_EQ(sim::MessageBoxes()[0].Caption, "CRCｴﾗｰ");
  EXPECT_EQ(sim::MessageBoxes()[0].Flags, unsigned(mbOk | mbIconError));

  // A damaged entry: every way of opening it fails in cmEachFile, one box
  // each; the other entry still opens.
  WriteFile("C:\\entry.pak", damagedEntry);
  {
    TOxPack pack;
    pack.CrcMode = cmEachFile;
    ASSERT_TRUE(pack.LoadPack("C:\\entry.pak"));
    TMemoryStream out;
    EXPECT_EQ(pack.Oxfopen("Setup.dat"), nullptr);
    EXPECT_EQ(pack.OxMakeStream("Setup.dat"), nullptr);
    EXPECT_FALSE(pack.OxfopenToStream(&out, "Setup.dat", true));
    EXPECT_FALSE(pack.GetFile("C:\\out.dat", "Setup.dat"));
    // One box from the pack CRC above plus one for each of the four failed opens. VerifyFileCrc
    // below must leave the count at 5.
    EXPECT_EQ(Boxes(), 5u);
    EXPECT_EQ(Content(pack, "b.txt"), "second entry");
    EXPECT_FALSE(pack.VerifyFileCrc(0));
    EXPECT_TRUE(pack.VerifyFileCrc(1));
    EXPECT_EQ(Boxes(), 5u);
  }
  {
    // CrcMode keeps its default here, which checks neither the pack nor the entry on opening. The
    // changed byte is therefore delivered, and only the explicit check reports it.
    TOxPack pack;
    ASSERT_TRUE(pack.LoadPack("C:\\entry.pak"));
    EXPECT_EQ(Content(pack, "Setup.dat"), "he,lo, setup");
    EXPECT_FALSE(pack.VerifyFileCrc(0));
  }
  EXPECT_EQ(Boxes(), 5u);
}

TEST_F(PackReader, HandleClampsReadsAndSeeks) {
  Bytes forty(40);
  // Each byte equals its own offset, so a value read also proves where it was read from.
  for (int i = 0; i < 40; ++i) forty[size_t(i)] = uint8_t(i);
  WriteFile("C:\\p.pak", BuildPack(0x0300, {{"forty", "bin", forty}}));
  TOxPack pack;
  ASSERT_TRUE(pack.LoadPack("C:\\p.pak"));
  OxFILE* f = pack.Oxfopen("forty.bin");
  ASSERT_NE(f, nullptr);
  int pos = 35;
  ASSERT_TRUE(pack.Oxfsetpos(f, &pos));
  uint8_t buf[40] = {};
  // From 35 there are 5 bytes left, which hold one whole item of 4. The position moves by whole
  // items only, to 39, and the next read finds 1 byte, too few for an item.
  EXPECT_EQ(pack.Oxfread(buf, 4, 10, f), 1u);
  EXPECT_EQ(Bytes(buf, buf + 4), (Bytes{35, 36, 37, 38}));
  ASSERT_TRUE(pack.Oxfgetpos(f, &pos));
  EXPECT_EQ(pos, 39);
  EXPECT_EQ(pack.Oxfread(buf, 4, 10, f), 0u);
  EXPECT_EQ(pack.Oxfread(buf, 0, 10, f), 0u);

  // Origin 0 counts from the start, 1 from the current position and 2 from the end; an unknown
  // origin such as 7 leaves the position alone. Results are clamped to 0..40: 10 past the end
  // gives 40, not 50, and 20 - 30 gives 0. The call returns true even when it clamps.
  const struct {
    int Start, Offset, Origin, Expected;
  } seeks[] = {{0, 10, 2, 40}, {20, -5, 0, 0}, {20, 3, 7, 20}, {20, 5, 1, 25}, {20, -30, 1, 0}, {0, -8, 2, 32}, {0, 99, 0, 40}};
  for (const auto& s : seeks) {
    pos = s.Start;
    pack.Oxfsetpos(f, &pos);
    EXPECT_TRUE(pack.Oxfseek(f, s.Offset, s.Origin));
    pack.Oxfgetpos(f, &pos);
    EXPECT_EQ(pos, s.Expected) << s.Offset << " from " << s.Origin;
  }
  pos = -3;
  pack.Oxfsetpos(f, &pos);
  pack.Oxfgetpos(f, &pos);
  EXPECT_EQ(pos, 0);
  // Sequential reads of whole items.
  EXPECT_EQ(pack.Oxfread(buf, 8, 4, f), 4u);
  // The read before took 32 bytes, leaving 8, so one item of the four asked for is delivered. It
  // lands at the start of the buffer, hence 32 in buf[0].
  EXPECT_EQ(pack.Oxfread(buf, 8, 4, f), 1u);
  EXPECT_EQ(buf[0], 32);

  EXPECT_EQ(pack.Oxfsize(f), 40);
  EXPECT_EQ(pack.Oxdsize(f), 40);
  EXPECT_TRUE(pack.Oxfclose(f));
  // Handle calls accept null and answer with false or 0, so a caller can pass on the result of a
  // failed Oxfopen.
  EXPECT_FALSE(pack.Oxfclose(nullptr));
  EXPECT_FALSE(pack.Oxfseek(nullptr, 0, 0));
  EXPECT_EQ(pack.Oxfread(buf, 1, 1, nullptr), 0u);
  EXPECT_EQ(pack.Oxfsize(nullptr), 0);
  EXPECT_FALSE(pack.OxIsCrc(nullptr));
  EXPECT_EQ(pack.OxGetCrc(nullptr), 0);
}

TEST_F(PackReader, RawAndDecodedHandlesOnComplementedEntry) {
  const Bytes plain = ToBytes("complemented content");
  WriteFile("C:\\p.pak", BuildPack(0x0300, {{"c", "", Complement(plain), -1, 3}}));
  TOxPack pack;
  ASSERT_TRUE(pack.LoadPack("C:\\p.pak"));
  for (bool decode : {false, true}) {
    // With decode false the handle yields the bytes as stored. Complementing keeps the length, so
    // one buffer size serves both rounds, and OxIsComp reports the entry's kind whichever way it
    // was opened.
    OxFILE* f = pack.OxfopenComp("c", decode);
    ASSERT_NE(f, nullptr);
    Bytes got(plain.size());
    EXPECT_EQ(pack.Oxfread(got.data(), unsigned(got.size()), 1, f), 1u);
    EXPECT_EQ(got, decode ? plain : Complement(plain));
    EXPECT_EQ(pack.OxIsComp(f), 3);
    pack.Oxfclose(f);
  }
  // Stored bytes to a caller's stream, written at its position.
  TMemoryStream out;
  // Leaves the position at 2, so the entry must land behind this prefix instead of replacing it.
  // Afterwards the stream is rewound to 0, and the next call therefore overwrites from the start.
  out.Write("xy", 2);
  ASSERT_TRUE(pack.OxfopenToStream(&out, "c", false));
  EXPECT_EQ(out.Position(), 0);
  EXPECT_EQ(Bytes(out.Memory() + 2, out.Memory() + out.Size()), Complement(plain));
  ASSERT_TRUE(pack.OxfopenToStream(&out, "c", true));
  EXPECT_EQ(Bytes(out.Memory(), out.Memory() + plain.size()), plain);
  // A null target still answers whether the entry can be opened: true here, while a missing name
  // gives false.
  EXPECT_TRUE(pack.OxfopenToStream(nullptr, "c", true));
  EXPECT_FALSE(pack.OxfopenToStream(&out, "none", true));
}

TEST_F(PackReader, GetFileWritesContentAndTime) {
  FixtureEntry empty{"empty", "", {}};
  empty.Time = 0x01D0A0B0C0D0E0F0;
  FixtureEntry a{"Setup", "dat", ToBytes("hello, setup")};
  a.Time = Time1;
  WriteFile("C:\\p.pak", BuildPack(0x0300, {a, empty}));
  TOxPack pack;
  ASSERT_TRUE(pack.LoadPack("C:\\p.pak"));
  ASSERT_TRUE(pack.GetFile("C:\\out.dat", "SETUP.DAT"));
  EXPECT_EQ(ReadFile("C:\\out.dat"), ToBytes("hello, setup"));
  TFileTime t;
  ASSERT_TRUE(GetFileLastWriteTime("C:\\out.dat", t));
  EXPECT_EQ(t.Ticks() / 10, Time1 / 10);  // the host keeps the time to a microsecond or better

  ASSERT_TRUE(pack.GetFile("C:\\empty", "empty"));
  EXPECT_TRUE(Exists("C:\\empty"));
  EXPECT_EQ(ReadFile("C:\\empty").size(), 0u);
  // An entry without bytes gives an empty stream, which callers must be able to tell from the null
  // of a missing entry.
  std::unique_ptr<TMemoryStream> s(pack.OxMakeStream("empty"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Size(), 0);

  EXPECT_FALSE(pack.GetFile("C:\\x", "missing"));
  EXPECT_FALSE(Exists("C:\\x"));
  // A missing entry returns false before the target is created, but a target that cannot be
  // created throws, so callers have to handle both.
  EXPECT_THROW(pack.GetFile("C:\\no\\such\\folder\\x", "Setup.dat"), EFCreateError);
}

TEST_F(PackReader, LookupByName) {
  // The second byte of each pair, 0x61 and 0x62, has the value of an ASCII letter. Folding case
  // byte by byte would turn it into 0x41 or 0x42, a different character, so those queries below
  // must not match.
  const std::string sjis = "\x82\x61\x82\x62";  // two double-byte letters
  WriteFile("C:\\p.pak", BuildPack(0x0300, {{"index", "htm", ToBytes("1")},
                                            {"abc", "", ToBytes("2")},
                                            {sjis, "txt", ToBytes("3")},
                                            {"", "", ToBytes("4")},  // deleted
                                            {"Setup", "dat", ToBytes("5")}}));
  TOxPack pack;
  EXPECT_EQ(pack.CheckFileName("index.htm"), -1);  // no pack open
  ASSERT_TRUE(pack.LoadPack("C:\\p.pak"));
  // Besides case folding, the table pins exact matching: "abc." is not "abc", a longer extension
  // does not match "htm", and the empty query must not find the deleted record, whose name is
  // empty too.
  const struct {
    std::string Query;
    int Index;
  } cases[] = {
      {"index.html", -1}, {"INDEX.HTM", 0},  {"abc.", -1},   {"ABC", 1},
      {sjis + ".TXT", 2}, {"\x82\x41\x82\x42.txt", -1},     {"\x82\x81\x82\x82.txt", -1},
      {"", -1},           {"SETUP.DAT", 4}, {"setup.dat", 4}, {std::string(26, 'a'), -1},
  };
  for (const auto& c : cases) EXPECT_EQ(pack.CheckFileName(c.Query), c.Index) << c.Query;

  char name[26];
  // A deleted record keeps its index and stays addressable, but shows an empty name, size 0 and no
  // time. Its CRC check passes, as it does for the indexes outside 0..4 below.
  ASSERT_TRUE(pack.GetFileName(3, name));
  EXPECT_STREQ(name, "");
  EXPECT_EQ(pack.GetFileSize(3), 0);
  EXPECT_TRUE(pack.VerifyFileCrc(3));
  TFileTime t;
  EXPECT_FALSE(pack.GetFileTime(3, &t));
  for (int bad : {-1, 5, 1000}) {
    EXPECT_FALSE(pack.GetFileName(bad, name));
    EXPECT_EQ(pack.GetFileSize(bad), 0);
    EXPECT_FALSE(pack.GetFileTime(bad, &t));
    EXPECT_TRUE(pack.VerifyFileCrc(bad));
  }
}

// A crafted pack may hold one name twice: the first live record answers, and
// the next one once the first is deleted.
TEST_F(PackReader, FirstOfTwoEqualNamesIsFound) {
  WriteFile("C:\\p.pak", BuildPack(0x0300, {{"", "", ToBytes("0")},  // deleted
                                            {"Twin", "txt", ToBytes("1")},
                                            {"other", "", ToBytes("2")},
                                            {"TWIN", "TXT", ToBytes("3")}}));
  TOxPack pack;
  // Deleting needs a writable pack, and the flag can only change before the load.
  pack.SetReadOnly(false);
  ASSERT_TRUE(pack.LoadPack("C:\\p.pak"));
  EXPECT_EQ(pack.CheckFileName("twin.txt"), 1);
  ASSERT_TRUE(pack.DelFile("Twin.txt"));
  EXPECT_EQ(pack.CheckFileName("twin.txt"), 3);
  ASSERT_TRUE(pack.DelFile("Twin.txt"));
  EXPECT_EQ(pack.CheckFileName("twin.txt"), -1);
  // Deleting never renumbers: "other" is still at 2 after the records on both sides of it are
  // gone.
  EXPECT_EQ(pack.CheckFileName("OTHER"), 2);
}

TEST_F(PackReader, OpeningFromCallerStream) {
  TMemoryStream stream;
  const Bytes bytes = TwoEntries(0x0300);
  stream.Write(bytes.data(), int64_t(bytes.size()));
  // An odd starting position shows two things: the refused load puts it back, and the later
  // successful load finds the pack from the stream's beginning, not from here.
  stream.Seek(5, soFromBeginning);
  {
    TOxPack pack;
    pack.SetReadOnly(false);
    // A caller's stream can only be opened read-only.
    EXPECT_FALSE(pack.LoadPackStream(&stream));
    EXPECT_EQ(stream.Position(), 5);
    pack.SetReadOnly(true);
    EXPECT_FALSE(pack.LoadPackStream(nullptr));
    ASSERT_TRUE(pack.LoadPackStream(&stream));
    EXPECT_EQ(pack.PackName(), "");
    pack.SetReadOnly(false);  // ignored while open
    EXPECT_TRUE(pack.ReadOnly());
    // OpenFile keeps the decoded entry inside the pack, as FileStream. A failed or empty name
    // drops the current one, so a pointer taken earlier must not be kept across calls.
    EXPECT_TRUE(pack.OpenFile("b.txt"));
    ASSERT_NE(pack.FileStream(), nullptr);
    EXPECT_EQ(pack.FileStream()->Size(), 12);
    EXPECT_FALSE(pack.OpenFile("none"));
    EXPECT_EQ(pack.FileName(), "");
    EXPECT_EQ(pack.FileStream(), nullptr);
    EXPECT_TRUE(pack.OpenFile(""));
    EXPECT_EQ(pack.FileStream(), nullptr);
    EXPECT_TRUE(pack.OpenPack(""));
    EXPECT_FALSE(pack.Opened());
  }
  // The stream is still the caller's, whole and usable.
  EXPECT_EQ(stream.Size(), int64_t(bytes.size()));
  TOxPack again;
  EXPECT_TRUE(again.LoadPackStream(&stream));
}

TEST_F(PackReader, DamagedEntriesFailToOpen) {
  FixtureEntry garbage{"bad", "bin", NoiseBytes(300, 1), 5000, 2};
  FixtureEntry quorrel{"badq", "bin", NoiseBytes(300, 2), 5000, 1};
  FixtureEntry nothing{"zero", "bin", {}, 100, 2};  // compressed, but no stored bytes
  FixtureEntry sizes{"sizes", "bin", ToBytes("abc"), 9, 0};  // stored, yet Size != DSize
  // Loading accepts all of these, because the table is consistent with the file; the trouble
  // appears only when an entry is opened. The last, good entry shows that its neighbours do not
  // affect it.
  Bytes pack = BuildPack(0x0300, {garbage, quorrel, nothing, sizes, {"good", "", ToBytes("ok")}});
  WriteFile("C:\\p.pak", pack);
  TOxPack p;
  ASSERT_TRUE(p.LoadPack("C:\\p.pak"));
  for (const char* name : {"bad.bin", "badq.bin", "zero.bin"}) {
    TMemoryStream out;
    EXPECT_EQ(p.Oxfopen(name), nullptr) << name;
    EXPECT_EQ(p.OxMakeStream(name), nullptr) << name;
    EXPECT_FALSE(p.OxfopenToStream(&out, name, true)) << name;
    EXPECT_FALSE(p.GetFile("C:\\x", name)) << name;
    // The stored bytes stay reachable.
    OxFILE* raw = p.OxfopenComp(name, false);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(p.Oxfsize(raw), p.GetFileSize(p.CheckFileName(name)));
    p.Oxfclose(raw);
  }
  // Here even the raw handle is refused: 3 stored bytes recorded as 9 would let reads run past the
  // data.
  EXPECT_EQ(p.OxfopenComp("sizes.bin", false), nullptr);
  EXPECT_EQ(p.OxMakeStream("sizes.bin"), nullptr);
  EXPECT_EQ(Content(p, "good"), "ok");
}

TEST_F(PackReader, ProgressOfPlainCopyAndPackCrc) {
  const int size = 2 * 0x100000 + 1000;
  WriteFile("C:\\p.pak", BuildPack(0x0300, {{"big", "", NoiseBytes(size_t(size), 3)}}));
  TOxPack pack;
  std::vector<int> seen;
  pack.OnProgress = [&](TComponent* Sender) {
    EXPECT_EQ(Sender, &pack);
    // Records every notification, so both the values and their number are checked.
    seen.push_back(pack.Progress());
  };
  pack.CrcMode = cmPackAll;
  ASSERT_TRUE(pack.LoadPack("C:\\p.pak"));
  // 16 + data + 48 bytes + 1,000 beyond two full MiB: 0, two full reads, the rest.
  const int64_t total = 16 + 2 * 0x100000 + 1008 + 48;
  // The total is 2,098,224 bytes, so the values are 0, 49, 99 and 100, with integer division
  // rounding down. The plain copy below divides by the entry's size alone, since it never reads
  // the header or the table.
  EXPECT_EQ(seen, (std::vector<int>{0, int(0x100000 * 100 / total), int(0x200000 * 100 / total), 100}));
  seen.clear();
  TMemoryStream out;
  ASSERT_TRUE(pack.OxfopenToStream(&out, "big", true));
  EXPECT_EQ(seen, (std::vector<int>{0, int(int64_t(0x100000) * 100 / size), int(int64_t(0x200000) * 100 / size), 100}));
  EXPECT_EQ(out.Size(), size);
}

TEST(CrcStreamTest, WholeAndShortStreams) {
  TMemoryStream s;
  // Gives 65,613 bytes, which is no multiple of 0x8000, so the last part read is a short one.
  const Bytes data = NoiseBytes(0x8000 * 2 + 77, 9);
  s.Write(data.data(), int64_t(data.size()));
  s.Seek(0, soFromBeginning);
  uint16_t crc = 0;
  ASSERT_TRUE(CrcStream(&s, int(data.size()), &crc));
  EXPECT_EQ(crc, RefCrc(data));
  s.Seek(0, soFromBeginning);
  crc = 0x1234;
  // One byte more than the stream holds. The result must stay untouched on failure, which the
  // marker 0x1234 proves.
  EXPECT_FALSE(CrcStream(&s, int(data.size()) + 1, &crc));
  EXPECT_EQ(crc, 0x1234);
}

}  // namespace
