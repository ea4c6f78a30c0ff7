// A small valid pack damaged in many ways must never crash the reader or
// make it touch memory it does not own (run under the sanitizers too), and
// with the pack CRC checked every damaged image must be refused.

#include "Oxpack.h"

#include "PackFixture.h"

#include <sys/resource.h>

#include <memory>

namespace {

// The most memory this test process has held so far.
long PeakMemoryKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class DamagedPack : public SimTest {
protected:
  void SetUp() override {
    SimTest::SetUp();
    WriteFile("C:\\text", TextBytes(3000));
    WriteFile("C:\\small", ToBytes("tiny entry"));
    TOxPack pack;
    pack.SetReadOnly(false);
    ASSERT_TRUE(pack.NewPack("C:\\p.pak"));
    ASSERT_TRUE(pack.AddFile("stored.txt", "C:\\small", ckNon, true));
    ASSERT_TRUE(pack.AddFile("not.txt", "C:\\small", ckNot, true));
    ASSERT_TRUE(pack.AddFile("lz.txt", "C:\\text", ckQuorrel, true));
    ASSERT_TRUE(pack.AddFile("block.txt", "C:\\text", ckBrenvik, true));
    ASSERT_TRUE(pack.AddFile("gone", "C:\\small", ckNon, true));
    ASSERT_TRUE(pack.DelFile("gone"));
    ASSERT_TRUE(pack.EndPack());
    FGood = ReadFile("C:\\p.pak");
  }

  // Opens Image and works every entry every way. Returns whether it opened.
  bool Exercise(const Bytes& Image, TCrcMode Mode) {
    TMemoryStream stream;
    stream.Write(Image.data(), int64_t(Image.size()));
    TOxPack pack;
    pack.CrcMode = Mode;
    if (!pack.LoadPackStream(&stream)) return false;
    pack.VerifyPackCrc();
    for (int i = -1; i <= pack.GetFileNum(); ++i) {
      char name[26];
      if (!pack.GetFileName(i, name)) continue;
      pack.VerifyFileCrc(i);
      TFileTime t;
      pack.GetFileTime(i, &t);
      std::unique_ptr<TMemoryStream> s(pack.OxMakeStream(name));
      if (s) {
        EXPECT_EQ(s->Size(), pack.GetFileSize(i));
      }
      TMemoryStream out;
      pack.OxfopenToStream(&out, name, true);
      pack.OxfopenToStream(&out, name, false);
      for (bool decode : {false, true}) {
        OxFILE* f = pack.OxfopenComp(name, decode);
        if (!f) continue;
        uint8_t buf[700];
        while (pack.Oxfread(buf, 7, 100, f) > 0) {
        }
        pack.Oxfseek(f, -3, 2);
        pack.Oxfread(buf, 1, 700, f);
        pack.Oxfclose(f);
      }
    }
    return true;
  }

  Bytes FGood;
};

TEST_F(DamagedPack, TheUndamagedPackReadsWhole) {
  ASSERT_TRUE(Exercise(FGood, cmPackAll));
  TMemoryStream stream;
  stream.Write(FGood.data(), int64_t(FGood.size()));
  TOxPack pack;
  ASSERT_TRUE(pack.LoadPackStream(&stream));
  std::unique_ptr<TMemoryStream> s(pack.OxMakeStream("block.txt"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Bytes(s->Memory(), s->Memory() + s->Size()), TextBytes(3000));
}

TEST_F(DamagedPack, Truncations) {
  for (size_t len = 0; len < FGood.size(); ++len) {
    const Bytes cut(FGood.begin(), FGood.begin() + long(len));
    Exercise(cut, cmNon);
    EXPECT_FALSE(Exercise(cut, cmPackAll)) << "cut to " << len;
  }
}

TEST_F(DamagedPack, EveryByteChanged) {
  const int32_t dataSize = int32_t(Get32(FGood, 8));
  const size_t tableStart = 16 + size_t(dataSize);
  for (size_t at = 0; at < FGood.size(); ++at) {
    // Header and table bytes get several masks; data bytes one each.
    const bool field = at < 16 || at >= tableStart;
    const uint8_t masks[] = {0x01, 0x80, 0xFF, uint8_t(0x10 << (at % 4))};
    for (size_t m = field ? 0 : 3; m < 4; ++m) {
      Bytes image = FGood;
      image[at] ^= masks[m];
      Exercise(image, cmNon);
      // Versions 0x0100 and 0x0200 carry no pack CRC to check.
      const uint16_t version = Get16(image, 6);
      if (version == 0x0100 || version == 0x0200) continue;
      EXPECT_FALSE(Exercise(image, cmPackAll)) << "byte " << at << " ^ " << int(masks[m]);
    }
  }
}

TEST_F(DamagedPack, CraftedTableFields) {
  // Records pointing anywhere: offsets and sizes at the edges of their range.
  const uint32_t dataSize = Get32(FGood, 8);
  const uint32_t values[] = {0, 1, 15, 16, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, dataSize, dataSize - 1, 0x00100000};
  for (int entry : {0, 1, 2, 3})
    for (size_t field : {24u, 28u, 32u})
      for (uint32_t v : values) {
        Bytes image = FGood;
        Put32(image, 16 + dataSize + 48 * size_t(entry) + field, v);
        Exercise(image, cmNon);
        Exercise(image, cmEachFile);
      }
  const size_t record = 16 + dataSize + 48 * 3;  // "block.txt"
  for (int comp = -128; comp < 128; comp += 1) {
    Bytes image = FGood;
    image[record + 36] = uint8_t(comp);
    Exercise(image, cmNon);
  }
}

// Found by a fault campaign: records could point at one stored area, so a
// 13 KB pack extracted 1 GiB and verify ran for hours. No writer makes such
// records; each of them is damage and is not read, the others are.
TEST(PackDamage, RecordsSharingStoredBytes) {
  const Bytes stored(40, 'a');  // three entries of 40 bytes: at 0, 48 and 96
  const std::vector<FixtureEntry> entries = {
      {"a", "", stored}, {"b", "", stored}, {"c", "", stored}, {"z", "", {}}, {"y", "", {}}};
  const struct {
    const char* What;
    uint32_t Offsets[5];
    bool DeleteFirst;
    bool Shared[5];
  } cases[] = {
      {"as written", {0, 48, 96, 136, 136}, false, {false, false, false, false, false}},
      {"two at one place", {0, 0, 96, 136, 136}, false, {true, true, false, false, false}},
      {"next to, and one byte into the next", {0, 40, 79, 136, 136}, false, {false, true, true, false, false}},
      {"over a deleted one", {0, 16, 96, 136, 136}, true, {true, true, false, false, false}},
      {"empty ones anywhere", {0, 48, 96, 48, 0}, false, {false, false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Bytes image = BuildPack(0x0300, entries);
    const uint32_t dataSize = Get32(image, 8);
    for (size_t i = 0; i < entries.size(); ++i) Put32(image, 16 + dataSize + 48 * i + 24, c.Offsets[i]);
    if (c.DeleteFirst) image[16 + dataSize] = 0;
    TMemoryStream stream;
    stream.Write(image.data(), int64_t(image.size()));
    TOxPack pack;
    ASSERT_TRUE(pack.LoadPackStream(&stream));
    for (int i = 0; i < int(entries.size()); ++i) {
      EXPECT_EQ(pack.SharesStoredBytes(i), c.Shared[i]) << "record " << i;
      if (c.DeleteFirst && i == 0) continue;
      std::unique_ptr<TMemoryStream> content(pack.OxMakeStream(entries[size_t(i)].Name));
      EXPECT_EQ(content == nullptr, c.Shared[i]) << "record " << i;
    }
  }
}

// Found by fuzz_pack_reader: decoding an entry sized its buffer by the
// record's Size before one byte was read, so a few bytes claiming 2 GiB
// took 2 GiB.
TEST_F(DamagedPack, EntrySizeAllocatedBeforeDecoding) {
  const uint32_t dataSize = Get32(FGood, 8);
  for (int entry : {2, 3}) {  // LZ, block-sorted
    Bytes image = FGood;
    Put32(image, 16 + dataSize + 48 * size_t(entry) + 28, 0x7FFFFFFF);
    const long before = PeakMemoryKiB();
    EXPECT_TRUE(Exercise(image, cmNon));
    EXPECT_LT(PeakMemoryKiB() - before, 64 * 1024) << "entry " << entry;
  }
}

}  // namespace
