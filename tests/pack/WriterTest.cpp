#include "pack/Oxpack.h"

#include "PackFixture.h"
#include "platform/Application.h"
#include "platform/FileTime.h"

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

class PackWriter : public SimTest {
protected:
  // A source file with a known last-write time.
  void Source(const std::string& Path, const Bytes& Data, uint64_t Time = 0x01D5000000000000) {
    WriteFile(Path, Data);
    ASSERT_TRUE(SetFileLastWriteTime(Path, TFileTime::FromTicks(Time)));
  }
  Bytes Decoded(TOxPack& Pack, const std::string& Name) {
    std::unique_ptr<TMemoryStream> s(Pack.OxMakeStream(Name));
    if (!s) return ToBytes("<null>");
    return Bytes(s->Memory(), s->Memory() + s->Size());
  }
  std::unique_ptr<TOxPack> Writer(const std::string& Path) {
    auto pack = std::make_unique<TOxPack>();
    pack->SetReadOnly(false);
    EXPECT_TRUE(pack->NewPack(Path));
    return pack;
  }
};

TEST_F(PackWriter, ReadOnlyRefusesEveryChange) {
  Source("C:\\a.txt", ToBytes("a"));
  WriteFile("C:\\p.pak", BuildPack(0x0300, {{"a", "txt", ToBytes("a")}}));
  const Bytes before = ReadFile("C:\\p.pak");
  TOxPack pack;
  EXPECT_FALSE(pack.NewPack("C:\\new.pak"));
  EXPECT_FALSE(Exists("C:\\new.pak"));
  ASSERT_TRUE(pack.LoadPack("C:\\p.pak"));
  TOxPack other;
  ASSERT_TRUE(other.LoadPack("C:\\p.pak"));
  EXPECT_FALSE(pack.AddFile("b.txt", "C:\\a.txt", ckNon, true));
  EXPECT_FALSE(pack.AddPack("c.txt", &other, "a.txt"));
  EXPECT_FALSE(pack.DelFile("a.txt"));
  EXPECT_TRUE(pack.EndPack());
  EXPECT_EQ(ReadFile("C:\\p.pak"), before);
  EXPECT_EQ(Boxes(), 0u);

  TOxPack closed;
  closed.SetReadOnly(false);
  EXPECT_FALSE(closed.AddFile("a.txt", "C:\\a.txt", ckNon, true));
  EXPECT_FALSE(closed.DelFile("a.txt"));
}

TEST_F(PackWriter, EmptyPackIsEighteenBytes) {
  Writer("C:\\p.pak")->EndPack();
  const Bytes b = ReadFile("C:\\p.pak");
  ASSERT_EQ(b.size(), 18u);
  const Bytes head = {'O', 'x', 'P', 'a', 'c', 'k', 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 16), head);
  EXPECT_EQ(Get16(b, 16), RefCrc(head));
}

TEST_F(PackWriter, LayoutOfThreeStoredEntries) {
  const size_t sizes[] = {38194, 814, 525642};
  for (int i = 0; i < 3; ++i) Source("C:\\f" + std::to_string(i), NoiseBytes(sizes[i], uint32_t(i)), 0x01D6000000000000 + uint64_t(i));
  {
    auto pack = Writer("C:\\p.pak");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(pack->AddFile("f" + std::to_string(i), "C:\\f" + std::to_string(i), ckNon, true));
  }  // the destructor finishes the pack
  const Bytes b = ReadFile("C:\\p.pak");
  EXPECT_EQ(b.size(), 564834u);
  const ParsedPack p = ParsePack(b);
  EXPECT_EQ(p.Version, 0x0300);
  EXPECT_EQ(p.DataSize, 564672);
  ASSERT_EQ(p.Records.size(), 3u);
  const int32_t offsets[] = {0, 38208, 39024};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p.Records[i].Offset, offsets[i]);
    EXPECT_EQ(p.Records[i].Size, int32_t(sizes[i]));
    EXPECT_EQ(p.Records[i].DSize, int32_t(sizes[i]));
    EXPECT_EQ(p.Records[i].Comp, 0);
    EXPECT_EQ(p.Records[i].IsCrc, 1);
    EXPECT_EQ(p.Records[i].Time / 10, (0x01D6000000000000 + uint64_t(i)) / 10);
    EXPECT_EQ(p.Records[i].Stored, NoiseBytes(sizes[i], uint32_t(i)));
  }
  EXPECT_EQ(TempFiles(), 0);
}

TEST_F(PackWriter, EveryKindStoresAndReadsBack) {
  const Bytes text = TextBytes(150000);
  Source("C:\\text", text);
  const struct {
    int Kind;
    int Recorded;
    bool Shrinks;
  } kinds[] = {{ckNon, 0, false},       {ckQuorrel, 1, true},    {ckBrenvik, 2, true}, {ckNot, 3, false},
               {ckBrenvikLE, 2, true},  {ckBrenvikMini, 2, true}, {9, 9, false}};
  {
    auto pack = Writer("C:\\p.pak");
    for (const auto& k : kinds) ASSERT_TRUE(pack->AddFile("k" + std::to_string(k.Kind), "C:\\text", k.Kind, true)) << k.Kind;
  }
  const ParsedPack p = ParsePack(ReadFile("C:\\p.pak"));
  ASSERT_EQ(p.Records.size(), std::size(kinds));
  TOxPack reader;
  reader.CrcMode = cmEachFile;
  ASSERT_TRUE(reader.LoadPack("C:\\p.pak"));
  for (size_t i = 0; i < std::size(kinds); ++i) {
    SCOPED_TRACE(kinds[i].Kind);
    EXPECT_EQ(p.Records[i].Comp, kinds[i].Recorded);
    EXPECT_EQ(p.Records[i].Size, int32_t(text.size()));
    if (kinds[i].Shrinks) {
      EXPECT_LT(p.Records[i].DSize, p.Records[i].Size / 2);
    } else {
      EXPECT_EQ(p.Records[i].DSize, p.Records[i].Size);
    }
    if (kinds[i].Kind == ckNot) {
      EXPECT_EQ(p.Records[i].Stored[0], uint8_t(~text[0]));
    }
    EXPECT_EQ(Decoded(reader, "k" + std::to_string(kinds[i].Kind)), text);
  }
  EXPECT_EQ(Boxes(), 0u);
  EXPECT_EQ(TempFiles(), 0);
}

TEST_F(PackWriter, EmptyFileAndTheSmallerOnlyRule) {
  Source("C:\\empty", {});
  const Bytes noise = NoiseBytes(20000, 4);
  Source("C:\\noise", noise);
  {
    auto pack = Writer("C:\\p.pak");
    ASSERT_TRUE(pack->AddFile("empty", "C:\\empty", ckBrenvik, true));
    ASSERT_TRUE(pack->AddFile("smaller", "C:\\noise", ckBrenvik, true));
    ASSERT_TRUE(pack->AddFile("larger", "C:\\noise", ckBrenvik, false));
    ASSERT_TRUE(pack->AddFile("quorrel", "C:\\noise", true));  // the three-argument form
    EXPECT_EQ(TempFiles(), 0);
  }
  const ParsedPack p = ParsePack(ReadFile("C:\\p.pak"));
  ASSERT_EQ(p.Records.size(), 4u);
  EXPECT_EQ(p.Records[0].Comp, 0);
  EXPECT_EQ(p.Records[0].Size, 0);
  EXPECT_EQ(p.Records[0].DSize, 0);
  EXPECT_EQ(p.Records[0].Crc, 0xFFFF);
  EXPECT_EQ(p.Records[1].Offset, 0);  // no padding after an empty entry
  EXPECT_EQ(p.Records[1].Comp, 0);
  EXPECT_EQ(p.Records[1].Stored, noise);
  EXPECT_EQ(p.Records[2].Comp, 2);
  EXPECT_GE(p.Records[2].DSize, p.Records[2].Size);
  EXPECT_EQ(p.Records[3].Comp, 0);
  TOxPack reader;
  ASSERT_TRUE(reader.LoadPack("C:\\p.pak"));
  EXPECT_EQ(Decoded(reader, "larger"), noise);
  EXPECT_EQ(Decoded(reader, "empty"), Bytes());
}

TEST_F(PackWriter, AddFileErrorsShowOneMessageAndChangeNothing) {
  Source("C:\\a.txt", ToBytes("some text"));
  auto pack = Writer("C:\\p.pak");
  ASSERT_TRUE(pack->AddFile("Setup.dat", "C:\\a.txt", ckNon, true));
  const struct {
    std::string Name, Path;
    int Kind;
    std::string Message;
  } cases[] = {
      {"SETUP.DAT", "C:\\a.txt", ckNon, "ファイル名SETUP.DATが不正です。"},
      {std::string(26, 'n'), "C:\\a.txt", ckNon, "ファイル名" + std::string(26, 'n') + "が不正です。"},
      {"", "C:\\a.txt", ckNon, "ファイル名が不正です。"},
      {"b.txt", "C:\\missing.txt", ckBrenvik, "ファイルC:\\missing.txtが開けません。"},
  };
  for (const auto& c : cases) {
    const size_t boxes = Boxes();
    EXPECT_FALSE(pack->AddFile(c.Name, c.Path, c.Kind, true)) << c.Name;
    ASSERT_EQ(Boxes(), boxes + 1);
    EXPECT_EQ(sim::MessageBoxes().back().Text, c.Message);
    EXPECT_EQ(pack->LastError(), c.Message);
    EXPECT_EQ(pack->GetFileNum(), 1);
  }
  sim::SetTempFolder("");
  EXPECT_FALSE(pack->AddFile("c.txt", "C:\\a.txt", ckQuorrel, true));
  EXPECT_EQ(sim::MessageBoxes().back().Text, "テンポラリファイルが作れません。");
  // Without compression no temporary file is needed.
  EXPECT_TRUE(pack->AddFile("c.txt", "C:\\a.txt", ckNot, true));
  EXPECT_EQ(pack->LastError(), "");
  EXPECT_TRUE(pack->EndPack());
  const ParsedPack p = ParsePack(ReadFile("C:\\p.pak"));
  ASSERT_EQ(p.Records.size(), 2u);
  EXPECT_EQ(p.Records[1].Offset, 16);
}

TEST_F(PackWriter, TemporaryNamesAreReservedInOrder) {
  // Two writers taking names one after the other, before either writes
  // anything, must not share one.
  TOxPack first, second;
  std::string a, b;
  ASSERT_TRUE(first.MakeTempFile(a));
  ASSERT_TRUE(second.MakeTempFile(b));
  EXPECT_EQ(a, "C:\\Temp\\OxTmp000.OxPack");
  EXPECT_EQ(b, "C:\\Temp\\OxTmp001.OxPack");
  EXPECT_TRUE(Exists(a));
  EXPECT_TRUE(Exists(b));
  // Names taken by a file or a folder are skipped.
  WriteFile("C:\\Temp\\OxTmp002.OxPack", ToBytes("someone's"));
  std::filesystem::create_directory(sim::HostPath("C:\\Temp\\OxTmp003.OxPack"));
  ASSERT_TRUE(first.MakeTempFile(a));
  EXPECT_EQ(a, "C:\\Temp\\OxTmp004.OxPack");
  EXPECT_EQ(ReadFile("C:\\Temp\\OxTmp002.OxPack"), ToBytes("someone's"));

  // Compression works around names in use and removes only its own file.
  Source("C:\\t", TextBytes(5000));
  auto writer = Writer("C:\\p.pak");
  ASSERT_TRUE(writer->AddFile("t", "C:\\t", ckBrenvik, true));
  EXPECT_EQ(TempFiles(), 5);
  EXPECT_FALSE(Exists("C:\\Temp\\OxTmp005.OxPack"));

  // The last number, then none; a folder that cannot take files gives none.
  for (int i = 5; i < 999; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "C:\\Temp\\OxTmp%03d.OxPack", i);
    WriteFile(name, {});
  }
  ASSERT_TRUE(first.MakeTempFile(a));
  EXPECT_EQ(a, "C:\\Temp\\OxTmp999.OxPack");
  EXPECT_FALSE(first.MakeTempFile(a));
  sim::SetTempFolder("C:\\NoSuchFolder\\");
  EXPECT_FALSE(first.MakeTempFile(a));
  EXPECT_FALSE(writer->AddFile("u", "C:\\t", ckBrenvik, true));
  EXPECT_EQ(writer->LastError(), "テンポラリファイルが作れません。");
}

TEST_F(PackWriter, ConsoleProgramGetsTheErrorOnStderrInsteadOfABox) {
  auto pack = Writer("C:\\p.pak");
  const std::string oldTitle = Application->Title;
  Application->Title = "oxpack";
  Application->ConsoleProgram = true;
  testing::internal::CaptureStderr();
  const bool added = pack->AddFile("b.txt", "C:\\missing.txt", ckBrenvik, true);
  const std::string err = testing::internal::GetCapturedStderr();
  Application->ConsoleProgram = false;
  Application->Title = oldTitle;
  EXPECT_FALSE(added);
  EXPECT_EQ(Boxes(), 0u);
  EXPECT_EQ(err, "oxpack: ファイルC:\\missing.txtが開けません。\n");
  EXPECT_EQ(pack->LastError(), "ファイルC:\\missing.txtが開けません。");
}

TEST_F(PackWriter, DeleteThenAddTheSameName) {
  Source("C:\\one", ToBytes("first"));
  Source("C:\\two", ToBytes("second"));
  {
    auto pack = Writer("C:\\p.pak");
    ASSERT_TRUE(pack->AddFile("Setup.dat", "C:\\one", ckNon, true));
    EXPECT_FALSE(pack->DelFile("other"));
    ASSERT_TRUE(pack->DelFile("SETUP.dat"));
    EXPECT_EQ(pack->CheckFileName("Setup.dat"), -1);
    ASSERT_TRUE(pack->AddFile("Setup.dat", "C:\\two", ckNon, true));
  }
  const ParsedPack p = ParsePack(ReadFile("C:\\p.pak"));
  ASSERT_EQ(p.Records.size(), 2u);
  EXPECT_EQ(p.Records[0].Name, "");
  EXPECT_EQ(p.Records[0].Ext, "");
  EXPECT_EQ(p.Records[0].Stored, ToBytes("first"));  // the data stays
  EXPECT_EQ(p.Records[1].Name, "Setup");
  TOxPack reader;
  ASSERT_TRUE(reader.LoadPack("C:\\p.pak"));
  EXPECT_EQ(reader.CheckFileName("setup.dat"), 1);
  EXPECT_EQ(Decoded(reader, "Setup.dat"), ToBytes("second"));
}

TEST_F(PackWriter, AddPackCopiesStoredBytes) {
  const Bytes text = TextBytes(40000);
  Source("C:\\text", text, 0x01D7123412341234);
  Writer("C:\\src.pak")->AddFile("doc.txt", "C:\\text", ckBrenvik, true);
  TOxPack src;
  ASSERT_TRUE(src.LoadPack("C:\\src.pak"));
  {
    auto dest = Writer("C:\\dest.pak");
    ASSERT_TRUE(dest->AddPack("copy.txt", &src, "DOC.TXT"));
    EXPECT_FALSE(dest->AddPack("COPY.TXT", &src, "doc.txt"));
    EXPECT_FALSE(dest->AddPack("x", &src, "missing"));
    EXPECT_FALSE(dest->AddPack(std::string(26, 'x'), &src, "doc.txt"));
    EXPECT_FALSE(dest->AddPack("self", dest.get(), "copy.txt"));
  }
  const ParsedPack a = ParsePack(ReadFile("C:\\src.pak"));
  const ParsedPack b = ParsePack(ReadFile("C:\\dest.pak"));
  ASSERT_EQ(b.Records.size(), 1u);
  EXPECT_EQ(b.Records[0].Name, "copy");
  EXPECT_EQ(b.Records[0].Comp, 2);
  EXPECT_EQ(b.Records[0].Size, a.Records[0].Size);
  EXPECT_EQ(b.Records[0].Time, a.Records[0].Time);
  EXPECT_EQ(b.Records[0].Stored, a.Records[0].Stored);
  EXPECT_EQ(b.Records[0].Crc, a.Records[0].Crc);
  EXPECT_EQ(Boxes(), 0u);

  // A damaged source entry in the source's cmEachFile: one box, no copy.
  Bytes damaged = ReadFile("C:\\src.pak");
  damaged[20] ^= 1;
  WriteFile("C:\\bad.pak", damaged);
  TOxPack bad;
  bad.CrcMode = cmEachFile;
  ASSERT_TRUE(bad.LoadPack("C:\\bad.pak"));
  auto dest = Writer("C:\\dest2.pak");
  EXPECT_FALSE(dest->AddPack("copy.txt", &bad, "doc.txt"));
  EXPECT_EQ(Boxes(), 1u);
  EXPECT_EQ(dest->GetFileNum(), 0);
}

TEST_F(PackWriter, LegacyPackIsRewrittenInTheCurrentLayout) {
  WriteFile("C:\\old.pak", BuildPack(0x0100, {{"keep", "txt", ToBytes("kept bytes")}, {"drop", "txt", ToBytes("dropped")}}));
  {
    TOxPack pack;
    pack.SetReadOnly(false);
    ASSERT_TRUE(pack.LoadPack("C:\\old.pak"));
    ASSERT_TRUE(pack.DelFile("drop.txt"));
    EXPECT_TRUE(pack.EndPack());
  }
  const ParsedPack p = ParsePack(ReadFile("C:\\old.pak"));
  EXPECT_EQ(p.Version, 0x0301);
  ASSERT_EQ(p.Records.size(), 2u);
  EXPECT_EQ(p.Records[0].Time, OxLegacyTime);
  EXPECT_EQ(p.Records[0].DSize, 10);
  EXPECT_EQ(p.Records[0].IsCrc, 0);
  EXPECT_EQ(p.Records[1].Name, "");
  TOxPack reader;
  reader.CrcMode = cmPackAll;
  ASSERT_TRUE(reader.LoadPack("C:\\old.pak"));
  std::unique_ptr<TMemoryStream> s(reader.OxMakeStream("keep.txt"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s->Memory()), size_t(s->Size())), "kept bytes");
}

TEST_F(PackWriter, OpenedPackGrowsByAddedEntries) {
  Source("C:\\a", ToBytes("alpha"));
  Source("C:\\b", TextBytes(3000));
  Writer("C:\\p.pak")->AddFile("a", "C:\\a", ckNon, true);
  {
    TOxPack pack;
    pack.SetReadOnly(false);
    ASSERT_TRUE(pack.LoadPack("C:\\p.pak"));
    ASSERT_TRUE(pack.AddFile("b", "C:\\b", ckQuorrel, true));
  }
  const ParsedPack p = ParsePack(ReadFile("C:\\p.pak"));
  EXPECT_EQ(p.Version, 0x0301);
  ASSERT_EQ(p.Records.size(), 2u);
  EXPECT_EQ(p.Records[1].Offset, 16);
  EXPECT_EQ(p.Records[1].Comp, 1);
}

TEST_F(PackWriter, FailedWriteWhileFinishingIsReported) {
  Source("C:\\a", NoiseBytes(5000, 7));
  auto pack = Writer("C:\\p.pak");
  ASSERT_TRUE(pack->AddFile("a", "C:\\a", ckNon, true));
  // The file may not grow past its data: the table cannot be written.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 16 + 5008;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool finished = pack->EndPack();
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(finished);
  EXPECT_FALSE(pack->Opened());
}

}  // namespace
