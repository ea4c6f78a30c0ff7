/*
 * Creates and changes packs through TOxPack, then examines the files with ParsePack, apart from
 * the reader, or loads them again. A change becomes a complete file only when EndPack or the
 * destructor writes the table and the CRC, so the tests close the writer before reading.
 * SetReadOnly(false) comes first, since a new TOxPack refuses changes. Failed additions must leave
 * the table as it was and no temporary file behind. The simulated temporary folder, message boxes
 * and a file size limit provoke those failures.
 */
#include "Oxpack.h"

#include "Application.h"
#include "FileTime.h"
#include "PackFixture.h"

#include <sys/resource.h>
#include <csignal>
#include <memory>

namespace {

class PackWriter : public SimTest {
protected:
  // A source file with a known last-write time.
  void Source(const std::string& Path, const Bytes& Data, uint64_t Time = 0x01D5000000000000) {
    WriteFile(Path, Data);
    // The time is set after the contents, because writing would replace it.
    ASSERT_TRUE(SetFileLastWriteTime(Path, TFileTime::FromTicks(Time)));
  }
  Bytes Decoded(TOxPack& Pack, const std::string& Name) {
    std::unique_ptr<TMemoryStream> S(Pack.OxMakeStream(Name));
    if (!S) return ToBytes("<null>");
    return Bytes(S->Memory(), S->Memory() + S->Size());
  }
  // Runs Body with every file limited to Bytes: writes past that fall short.
  template <class TBody>
  static void UnderFileSizeLimit(rlim_t Bytes, TBody&& Body) {
    // Going over the limit raises SIGXFSZ, which would end the test program. Ignored, it lets the
    // write fail with an error that the pack can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit Old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Old), 0);
    rlimit Small = Old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without special rights. The limit holds for the whole process, temporary files included, so
    // Body should contain just the call under test.
    Small.rlim_cur = Bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
    Body();
    setrlimit(RLIMIT_FSIZE, &Old);
  }
  // The returned pack is open and writable, and destroying it finishes the file. Tests therefore
  // put it in an inner block, or use it as a temporary, before they read the result.
  std::unique_ptr<TOxPack> Writer(const std::string& Path) {
    auto Pack = std::make_unique<TOxPack>();
    Pack->SetReadOnly(false);
    EXPECT_TRUE(Pack->NewPack(Path));
    return Pack;
  }
};

TEST_F(PackWriter, ReadOnlyRefusesEveryChange) {
  Source("C:\\a.txt", ToBytes("a"));
  WriteFile("C:\\p.pak", BuildPack(0x0300, {{"a", "txt", ToBytes("a")}}));
  const Bytes Before = ReadFile("C:\\p.pak");
  // Left as constructed, hence read-only.
  TOxPack Pack;
  EXPECT_FALSE(Pack.NewPack("C:\\new.pak"));
  EXPECT_FALSE(Exists("C:\\new.pak"));
  ASSERT_TRUE(Pack.LoadPack("C:\\p.pak"));
  TOxPack Other;
  ASSERT_TRUE(Other.LoadPack("C:\\p.pak"));
  EXPECT_FALSE(Pack.AddFile("b.txt", "C:\\a.txt", ckNon, true));
  EXPECT_FALSE(Pack.AddPack("c.txt", &Other, "a.txt"));
  EXPECT_FALSE(Pack.DelFile("a.txt"));
  // Ending a read-only pack succeeds but must not write; the byte comparison after it proves that.
  EXPECT_TRUE(Pack.EndPack());
  EXPECT_EQ(ReadFile("C:\\p.pak"), Before);
  EXPECT_EQ(Boxes(), 0u);

  // Writable but without an open pack: changes are refused here as well, so the flag alone is not
  // enough.
  TOxPack Closed;
  Closed.SetReadOnly(false);
  EXPECT_FALSE(Closed.AddFile("a.txt", "C:\\a.txt", ckNon, true));
  EXPECT_FALSE(Closed.DelFile("a.txt"));
}

TEST_F(PackWriter, EmptyPackIsEighteenBytes) {
  // The temporary writer is destroyed at the end of this statement, so the file is closed before
  // it is read.
  Writer("C:\\p.pak")->EndPack();
  const Bytes B = ReadFile("C:\\p.pak");
  ASSERT_EQ(B.size(), 18u);
  // Signature, version 0x0300 in little-endian order, then zero for both DataSize and FileNum. The
  // CRC behind them covers just these 16 bytes, as there is no data or table.
  const Bytes Head = {'O', 'x', 'P', 'a', 'c', 'k', 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(B.begin(), B.begin() + 16), Head);
  EXPECT_EQ(Get16(B, 16), RefCrc(Head));
}

TEST_F(PackWriter, LayoutOfThreeStoredEntries) {
  const size_t Sizes[] = {38194, 814, 525642};
  for (int I = 0; I < 3; ++I)
    Source("C:\\f" + std::to_string(I), NoiseBytes(Sizes[I], uint32_t(I)), 0x01D6000000000000 + uint64_t(I));
  {
    auto Pack = Writer("C:\\p.pak");
    for (int I = 0; I < 3; ++I)
      ASSERT_TRUE(Pack->AddFile("f" + std::to_string(I), "C:\\f" + std::to_string(I), ckNon, true));
  }  // the destructor finishes the pack
  const Bytes B = ReadFile("C:\\p.pak");
  // 16 bytes of header, 564,672 of data, three records of 48 and 2 bytes of CRC.
  EXPECT_EQ(B.size(), 564834u);
  const ParsedPack P = ParsePack(B);
  EXPECT_EQ(P.Version, 0x0300);
  EXPECT_EQ(P.DataSize, 564672);
  ASSERT_EQ(P.Records.size(), 3u);
  // Offsets count from the start of the data area, and each entry is padded to a multiple of 16:
  // 38194 becomes 38208, and 814 becomes 816, which gives 39024. Size and DSize keep the length
  // without padding.
  const int32_t Offsets[] = {0, 38208, 39024};
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(P.Records[I].Offset, Offsets[I]);
    EXPECT_EQ(P.Records[I].Size, int32_t(Sizes[I]));
    EXPECT_EQ(P.Records[I].DSize, int32_t(Sizes[I]));
    EXPECT_EQ(P.Records[I].Comp, 0);
    EXPECT_EQ(P.Records[I].IsCrc, 1);
    EXPECT_EQ(P.Records[I].Time / 10, (0x01D6000000000000 + uint64_t(I)) / 10);
    EXPECT_EQ(P.Records[I].Stored, NoiseBytes(Sizes[I], uint32_t(I)));
  }
  EXPECT_EQ(TempFiles(), 0);
}

TEST_F(PackWriter, EveryKindStoresAndReadsBack) {
  const Bytes Text = TextBytes(150000);
  Source("C:\\text", Text);
  // The two Brenvik variants choose how to compress, and the record says plain kind 2 for both, so
  // a reader needs no knowledge of them. The unknown kind 9 is recorded as given, with its bytes
  // kept at full length.
  const struct {
    int Kind;
    int Recorded;
    bool Shrinks;
  } Kinds[] = {{ckNon, 0, false},      {ckQuorrel, 1, true},     {ckBrenvik, 2, true}, {ckNot, 3, false},
               {ckBrenvikLE, 2, true}, {ckBrenvikMini, 2, true}, {9, 9, false}};
  {
    auto Pack = Writer("C:\\p.pak");
    for (const auto& K : Kinds)
      ASSERT_TRUE(Pack->AddFile("k" + std::to_string(K.Kind), "C:\\text", K.Kind, true)) << K.Kind;
  }
  const ParsedPack P = ParsePack(ReadFile("C:\\p.pak"));
  // Stops here on a wrong count, because the loop below indexes the records.
  ASSERT_EQ(P.Records.size(), std::size(Kinds));
  TOxPack Reader;
  // Makes every read below check the entry's CRC too, so a wrong one would show a box and fail the
  // final count.
  Reader.CrcMode = cmEachFile;
  ASSERT_TRUE(Reader.LoadPack("C:\\p.pak"));
  for (size_t I = 0; I < std::size(Kinds); ++I) {
    SCOPED_TRACE(Kinds[I].Kind);
    EXPECT_EQ(P.Records[I].Comp, Kinds[I].Recorded);
    EXPECT_EQ(P.Records[I].Size, int32_t(Text.size()));
    if (Kinds[I].Shrinks) {
      EXPECT_LT(P.Records[I].DSize, P.Records[I].Size / 2);
    } else {
      EXPECT_EQ(P.Records[I].DSize, P.Records[I].Size);
    }
    if (Kinds[I].Kind == ckNot) {
      EXPECT_EQ(P.Records[I].Stored[0], uint8_t(~Text[0]));
    }
    EXPECT_EQ(Decoded(Reader, "k" + std::to_string(Kinds[I].Kind)), Text);
  }
  EXPECT_EQ(Boxes(), 0u);
  EXPECT_EQ(TempFiles(), 0);
}

TEST_F(PackWriter, EmptyFileAndTheSmallerOnlyRule) {
  Source("C:\\empty", {});
  const Bytes Noise = NoiseBytes(20000, 4);
  Source("C:\\noise", Noise);
  {
    auto Pack = Writer("C:\\p.pak");
    // An empty file is recorded as kind 0 whatever was asked for, since there is nothing to
    // compress.
    ASSERT_TRUE(Pack->AddFile("empty", "C:\\empty", ckBrenvik, true));
    // The last argument asks to keep compressed bytes only if they are smaller. Noise does not
    // shrink, so the entry falls back to its plain bytes and kind 0. With false, below, kind 2 is
    // kept although DSize is not less than Size.
    ASSERT_TRUE(Pack->AddFile("smaller", "C:\\noise", ckBrenvik, true));
    ASSERT_TRUE(Pack->AddFile("larger", "C:\\noise", ckBrenvik, false));
    ASSERT_TRUE(Pack->AddFile("quorrel", "C:\\noise", true));  // the three-argument form
    EXPECT_EQ(TempFiles(), 0);
  }
  const ParsedPack P = ParsePack(ReadFile("C:\\p.pak"));
  ASSERT_EQ(P.Records.size(), 4u);
  EXPECT_EQ(P.Records[0].Comp, 0);
  EXPECT_EQ(P.Records[0].Size, 0);
  EXPECT_EQ(P.Records[0].DSize, 0);
  // The CRC over no bytes at all is 0xFFFF, not 0.
  EXPECT_EQ(P.Records[0].Crc, 0xFFFF);
  EXPECT_EQ(P.Records[1].Offset, 0);  // no padding after an empty entry
  EXPECT_EQ(P.Records[1].Comp, 0);
  EXPECT_EQ(P.Records[1].Stored, Noise);
  EXPECT_EQ(P.Records[2].Comp, 2);
  EXPECT_GE(P.Records[2].DSize, P.Records[2].Size);
  EXPECT_EQ(P.Records[3].Comp, 0);
  TOxPack Reader;
  ASSERT_TRUE(Reader.LoadPack("C:\\p.pak"));
  EXPECT_EQ(Decoded(Reader, "larger"), Noise);
  EXPECT_EQ(Decoded(Reader, "empty"), Bytes());
}

TEST_F(PackWriter, AddFileErrorsShowOneMessageAndChangeNothing) {
  Source("C:\\a.txt", ToBytes("some text"));
  auto Pack = Writer("C:\\p.pak");
  ASSERT_TRUE(Pack->AddFile("Setup.dat", "C:\\a.txt", ckNon, true));
  // Names are refused when they exist already in any case, have 26 characters or more, or are
  // empty. The last case has a good name but no source file. The message quotes the name or path
  // as the caller gave it.
  const struct {
    std::string Name, Path;
    int Kind;
    std::string Message;
  } Cases[] = {
      {"SETUP.DAT", "C:\\a.txt", ckNon, "ファイル名SETUP.DATが不正です。"},
      {std::string(26, 'n'), "C:\\a.txt", ckNon, "ファイル名" + std::string(26, 'n') + "が不正です。"},
      {"", "C:\\a.txt", ckNon, "ファイル名が不正です。"},
      {"b.txt", "C:\\missing.txt", ckBrenvik, "ファイルC:\\missing.txtが開けません。"},
  };
  for (const auto& C : Cases) {
    const size_t BoxesBefore = Boxes();
    EXPECT_FALSE(Pack->AddFile(C.Name, C.Path, C.Kind, true)) << C.Name;
    ASSERT_EQ(Boxes(), BoxesBefore + 1);
    EXPECT_EQ(sim::MessageBoxes().back().Text, C.Message);
    EXPECT_EQ(Pack->LastError(), C.Message);
    EXPECT_EQ(Pack->GetFileNum(), 1);
  }
  sim::SetTempFolder("");
  // An empty folder alone would not fail, as small entries are compressed in memory. Limit 0
  // forces the temporary file that cannot be made.
  Pack->SetMemoryEncodeLimit(0);  // a temporary file for every compressed entry
  EXPECT_FALSE(Pack->AddFile("c.txt", "C:\\a.txt", ckQuorrel, true));
  EXPECT_EQ(sim::MessageBoxes().back().Text, "テンポラリファイルが作れません。");
  // Without compression no temporary file is needed.
  EXPECT_TRUE(Pack->AddFile("c.txt", "C:\\a.txt", ckNot, true));
  // A successful call clears the error of the one before, so LastError speaks for the latest
  // addition only.
  EXPECT_EQ(Pack->LastError(), "");
  EXPECT_TRUE(Pack->EndPack());
  const ParsedPack P = ParsePack(ReadFile("C:\\p.pak"));
  ASSERT_EQ(P.Records.size(), 2u);
  // "some text" takes 9 bytes, padded to 16. The second entry follows directly, so the failed
  // attempts in between left no gap.
  EXPECT_EQ(P.Records[1].Offset, 16);
}

// An entry of up to MemoryEncodeLimit bytes is compressed in memory: it
// needs no temporary folder, one byte more does.
TEST_F(PackWriter, EntriesUpToTheLimitNeedNoTemporaryFile) {
  const size_t Limit = OxMemoryEncodeLimit;
  for (const size_t Size : {Limit - 1, Limit, Limit + 1}) Source("C:\\s" + std::to_string(Size), TextBytes(Size));
  auto Pack = Writer("C:\\p.pak");
  // With no folder to use, an addition can succeed only if it stays in memory.
  sim::SetTempFolder("");
  EXPECT_TRUE(Pack->AddFile("below", "C:\\s" + std::to_string(Limit - 1), ckQuorrel, true));
  EXPECT_TRUE(Pack->AddFile("at", "C:\\s" + std::to_string(Limit), ckQuorrel, true));
  EXPECT_FALSE(Pack->AddFile("above", "C:\\s" + std::to_string(Limit + 1), ckQuorrel, true));
  EXPECT_EQ(Pack->LastError(), "テンポラリファイルが作れません。");
  sim::SetTempFolder("C:\\Temp\\");
  // The failed attempt must not have claimed the name, so the same one works once the folder is
  // back.
  EXPECT_TRUE(Pack->AddFile("above", "C:\\s" + std::to_string(Limit + 1), ckQuorrel, true));
  EXPECT_EQ(TempFiles(), 0);
  EXPECT_TRUE(Pack->EndPack());
  TOxPack Reader;
  ASSERT_TRUE(Reader.LoadPack("C:\\p.pak"));
  for (int I = 0; I < 3; ++I) EXPECT_EQ(Reader.GetFileComp(I), ckQuorrel);
  EXPECT_EQ(Decoded(Reader, "at"), TextBytes(Limit));
}

TEST_F(PackWriter, TemporaryNamesAreReservedInOrder) {
  // Two writers taking names one after the other, before either writes
  // anything, must not share one.
  TOxPack First, Second;
  std::string A, B;
  // MakeTempFile creates the file as well as naming it, and that is what reserves the name.
  // Returning the name alone would give both writers 000.
  ASSERT_TRUE(First.MakeTempFile(A));
  ASSERT_TRUE(Second.MakeTempFile(B));
  EXPECT_EQ(A, "C:\\Temp\\OxTmp000.OxPack");
  EXPECT_EQ(B, "C:\\Temp\\OxTmp001.OxPack");
  EXPECT_TRUE(Exists(A));
  EXPECT_TRUE(Exists(B));
  // Names taken by a file or a folder are skipped.
  WriteFile("C:\\Temp\\OxTmp002.OxPack", ToBytes("someone's"));
  // A folder of that name blocks it just as a file does. A check that looks only for files would
  // pick 003 and then fail to create it.
  std::filesystem::create_directory(sim::HostPath("C:\\Temp\\OxTmp003.OxPack"));
  ASSERT_TRUE(First.MakeTempFile(A));
  EXPECT_EQ(A, "C:\\Temp\\OxTmp004.OxPack");
  EXPECT_EQ(ReadFile("C:\\Temp\\OxTmp002.OxPack"), ToBytes("someone's"));

  // Compression works around names in use and removes only its own file.
  Source("C:\\t", TextBytes(5000));
  auto Compressing = Writer("C:\\p.pak");
  Compressing->SetMemoryEncodeLimit(0);
  // With 000 to 004 taken, this uses 005 and deletes it when done. The five that remain include
  // the folder.
  ASSERT_TRUE(Compressing->AddFile("t", "C:\\t", ckBrenvik, true));
  EXPECT_EQ(TempFiles(), 5);
  EXPECT_FALSE(Exists("C:\\Temp\\OxTmp005.OxPack"));

  // The last number, then none; a folder that cannot take files gives none.
  for (int I = 5; I < 999; ++I) {
    // 005 is free again, so filling starts there and stops at 998, leaving exactly one number. The
    // longest name has 23 characters and fits with its terminator.
    char Name[32];
    std::snprintf(Name, sizeof Name, "C:\\Temp\\OxTmp%03d.OxPack", I);
    WriteFile(Name, {});
  }
  ASSERT_TRUE(First.MakeTempFile(A));
  EXPECT_EQ(A, "C:\\Temp\\OxTmp999.OxPack");
  EXPECT_FALSE(First.MakeTempFile(A));
  sim::SetTempFolder("C:\\NoSuchFolder\\");
  EXPECT_FALSE(First.MakeTempFile(A));
  // The writer's own attempt must fail the same way, with the message about the temporary file,
  // not one about the source.
  EXPECT_FALSE(Compressing->AddFile("u", "C:\\t", ckBrenvik, true));
  EXPECT_EQ(Compressing->LastError(), "テンポラリファイルが作れません。");
}

TEST_F(PackWriter, ConsoleProgramGetsTheErrorOnStderrInsteadOfABox) {
  auto Pack = Writer("C:\\p.pak");
  // Application is shared by the tests, so both settings are put back before the checks. While
  // ConsoleProgram is set, the message goes to stderr behind the title and a colon, and LastError
  // keeps the bare text.
  const std::string OldTitle = Application->Title;
  Application->Title = "oxpack";
  Application->ConsoleProgram = true;
  testing::internal::CaptureStderr();
  const bool Added = Pack->AddFile("b.txt", "C:\\missing.txt", ckBrenvik, true);
  const std::string Err = testing::internal::GetCapturedStderr();
  Application->ConsoleProgram = false;
  Application->Title = OldTitle;
  EXPECT_FALSE(Added);
  EXPECT_EQ(Boxes(), 0u);
  EXPECT_EQ(Err, "oxpack: ファイルC:\\missing.txtが開けません。\n");
  EXPECT_EQ(Pack->LastError(), "ファイルC:\\missing.txtが開けません。");
}

TEST_F(PackWriter, DeleteThenAddTheSameName) {
  Source("C:\\one", ToBytes("first"));
  Source("C:\\two", ToBytes("second"));
  {
    auto Pack = Writer("C:\\p.pak");
    ASSERT_TRUE(Pack->AddFile("Setup.dat", "C:\\one", ckNon, true));
    EXPECT_FALSE(Pack->DelFile("other"));
    ASSERT_TRUE(Pack->DelFile("SETUP.dat"));
    EXPECT_EQ(Pack->CheckFileName("Setup.dat"), -1);
    ASSERT_TRUE(Pack->AddFile("Setup.dat", "C:\\two", ckNon, true));
  }
  const ParsedPack P = ParsePack(ReadFile("C:\\p.pak"));
  // Deletion blanks the name and extension but keeps the record and its data. The new entry is
  // appended under index 1, so the file does not get smaller.
  ASSERT_EQ(P.Records.size(), 2u);
  EXPECT_EQ(P.Records[0].Name, "");
  EXPECT_EQ(P.Records[0].Ext, "");
  EXPECT_EQ(P.Records[0].Stored, ToBytes("first"));  // the data stays
  EXPECT_EQ(P.Records[1].Name, "Setup");
  TOxPack Reader;
  ASSERT_TRUE(Reader.LoadPack("C:\\p.pak"));
  EXPECT_EQ(Reader.CheckFileName("setup.dat"), 1);
  EXPECT_EQ(Decoded(Reader, "Setup.dat"), ToBytes("second"));
}

TEST_F(PackWriter, AddPackCopiesStoredBytes) {
  const Bytes Text = TextBytes(40000);
  Source("C:\\text", Text, 0x01D7123412341234);
  // The writer dies with this statement, which completes src.pak before Src loads it.
  Writer("C:\\src.pak")->AddFile("doc.txt", "C:\\text", ckBrenvik, true);
  TOxPack Src;
  ASSERT_TRUE(Src.LoadPack("C:\\src.pak"));
  {
    auto Dest = Writer("C:\\dest.pak");
    ASSERT_TRUE(Dest->AddPack("copy.txt", &Src, "DOC.TXT"));
    // Refused are a name already present in any case, a missing source entry, a name of 26
    // characters and the pack itself as its source. Unlike AddFile, these show no box, as the
    // count below confirms.
    EXPECT_FALSE(Dest->AddPack("COPY.TXT", &Src, "doc.txt"));
    EXPECT_FALSE(Dest->AddPack("x", &Src, "missing"));
    EXPECT_FALSE(Dest->AddPack(std::string(26, 'x'), &Src, "doc.txt"));
    EXPECT_FALSE(Dest->AddPack("self", Dest.get(), "copy.txt"));
  }
  const ParsedPack A = ParsePack(ReadFile("C:\\src.pak"));
  const ParsedPack B = ParsePack(ReadFile("C:\\dest.pak"));
  ASSERT_EQ(B.Records.size(), 1u);
  EXPECT_EQ(B.Records[0].Name, "copy");
  EXPECT_EQ(B.Records[0].Comp, 2);
  EXPECT_EQ(B.Records[0].Size, A.Records[0].Size);
  EXPECT_EQ(B.Records[0].Time, A.Records[0].Time);
  // The stored bytes are taken over without decoding and compressing again, so kind, sizes, time
  // and CRC must all agree with the source record.
  EXPECT_EQ(B.Records[0].Stored, A.Records[0].Stored);
  EXPECT_EQ(B.Records[0].Crc, A.Records[0].Crc);
  EXPECT_EQ(Boxes(), 0u);

  // A damaged source entry in the source's cmEachFile: one box, no copy.
  Bytes Damaged = ReadFile("C:\\src.pak");
  // Byte 20 is the fifth stored byte of the first entry, after the 16-byte header.
  Damaged[20] ^= 1;
  WriteFile("C:\\bad.pak", Damaged);
  TOxPack Bad;
  // The mode of the source pack decides whether the copied entry is checked; the destination's
  // mode is left at its default.
  Bad.CrcMode = cmEachFile;
  ASSERT_TRUE(Bad.LoadPack("C:\\bad.pak"));
  auto Dest = Writer("C:\\dest2.pak");
  EXPECT_FALSE(Dest->AddPack("copy.txt", &Bad, "doc.txt"));
  EXPECT_EQ(Boxes(), 1u);
  EXPECT_EQ(Dest->GetFileNum(), 0);
}

TEST_F(PackWriter, LegacyPackIsRewrittenInTheCurrentLayout) {
  WriteFile("C:\\old.pak",
            BuildPack(0x0100, {{"keep", "txt", ToBytes("kept bytes")}, {"drop", "txt", ToBytes("dropped")}}));
  {
    TOxPack Pack;
    Pack.SetReadOnly(false);
    ASSERT_TRUE(Pack.LoadPack("C:\\old.pak"));
    ASSERT_TRUE(Pack.DelFile("drop.txt"));
    EXPECT_TRUE(Pack.EndPack());
  }
  const ParsedPack P = ParsePack(ReadFile("C:\\old.pak"));
  // A new pack is written as 0x0300, but one that was opened and then changed becomes 0x0301.
  EXPECT_EQ(P.Version, 0x0301);
  ASSERT_EQ(P.Records.size(), 2u);
  // The old layout has neither times nor entry CRCs. The rewrite records the substitute time and
  // marks the CRC as absent instead of inventing one.
  EXPECT_EQ(P.Records[0].Time, OxLegacyTime);
  EXPECT_EQ(P.Records[0].DSize, 10);
  EXPECT_EQ(P.Records[0].IsCrc, 0);
  EXPECT_EQ(P.Records[1].Name, "");
  TOxPack Reader;
  // The rewritten file must carry a valid pack CRC, although its entry has none.
  Reader.CrcMode = cmPackAll;
  ASSERT_TRUE(Reader.LoadPack("C:\\old.pak"));
  std::unique_ptr<TMemoryStream> S(Reader.OxMakeStream("keep.txt"));
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(S->Memory()), size_t(S->Size())), "kept bytes");
}

TEST_F(PackWriter, OpenedPackGrowsByAddedEntries) {
  Source("C:\\a", ToBytes("alpha"));
  Source("C:\\b", TextBytes(3000));
  Writer("C:\\p.pak")->AddFile("a", "C:\\a", ckNon, true);
  {
    TOxPack Pack;
    Pack.SetReadOnly(false);
    ASSERT_TRUE(Pack.LoadPack("C:\\p.pak"));
    ASSERT_TRUE(Pack.AddFile("b", "C:\\b", ckQuorrel, true));
  }
  const ParsedPack P = ParsePack(ReadFile("C:\\p.pak"));
  EXPECT_EQ(P.Version, 0x0301);
  ASSERT_EQ(P.Records.size(), 2u);
  // "alpha" fills 5 bytes of a 16-byte slot. The new entry thus starts at byte 32 of the file,
  // where the old table stood, so the table has to be written again behind it.
  EXPECT_EQ(P.Records[1].Offset, 16);
  EXPECT_EQ(P.Records[1].Comp, 1);
}

TEST_F(PackWriter, FailedWriteWhileFinishingIsReported) {
  Source("C:\\a", NoiseBytes(5000, 7));
  auto Pack = Writer("C:\\p.pak");
  ASSERT_TRUE(Pack->AddFile("a", "C:\\a", ckNon, true));
  // The file may not grow past its data: the table cannot be written.
  bool Finished = true;
  // 5000 bytes are padded to 5008, so the limit is reached exactly at the end of the data. The
  // addition before ran without a limit, and only the finishing step can fail.
  UnderFileSizeLimit(16 + 5008, [&] { Finished = Pack->EndPack(); });
  EXPECT_FALSE(Finished);
  // A failed finish still closes the pack, so the caller cannot simply call EndPack again.
  EXPECT_FALSE(Pack->Opened());
}

// A pack that cannot take an entry's bytes: false with no message, the table
// as it was, and no temporary file left, whether the entry was to be stored
// from the source, from memory or from the temporary file.
TEST_F(PackWriter, PackThatCannotTakeTheBytesKeepsItsTable) {
  Source("C:\\noise", NoiseBytes(20000, 8));
  Source("C:\\text", TextBytes(150000));
  // A scratch pack tells how large the text becomes when compressed, which the limit below is
  // computed from.
  TOxFileTable3 Encoded;
  {
    auto Scratch = Writer("C:\\scratch.pak");
    ASSERT_TRUE(Scratch->AddFile("t", "C:\\text", ckBrenvik, true));
    ASSERT_TRUE(Scratch->GetRecord(0, Encoded));
    ASSERT_EQ(Encoded.Comp, ckBrenvik);
  }
  auto Pack = Writer("C:\\p.pak");
  ASSERT_TRUE(Pack->AddFile("a", "C:\\noise", ckNon, true));
  // The temporary file fits under the limit; the pack cannot take it.
  const int64_t PackSize = 16 + 20000;
  // Otherwise the temporary file itself might not fit, and the test would meet a different
  // failure.
  ASSERT_LT(Encoded.DSize, PackSize);
  // The limit chooses between compressing in memory and through a temporary file. The noise does
  // not shrink and is stored from its source, while the text is stored in compressed form.
  for (const int Limit : {OxMemoryEncodeLimit, 0})
    for (const char* Path : {"C:\\noise", "C:\\text"}) {
      Pack->SetMemoryEncodeLimit(Limit);
      bool Added = true;
      // The pack has 20,016 bytes and may grow by half the compressed size, so the write stops
      // midway. The noise needs 20,000 more bytes and cannot fit either.
      UnderFileSizeLimit(PackSize + Encoded.DSize / 2, [&] { Added = Pack->AddFile("b", Path, ckBrenvik, true); });
      EXPECT_FALSE(Added) << Path << " " << Limit;
      EXPECT_EQ(Pack->LastError(), "");
      EXPECT_EQ(Pack->GetFileNum(), 1);
      EXPECT_EQ(TempFiles(), 0) << Path;
    }
  EXPECT_EQ(Boxes(), 0u);
  // Without the limit the same name and source succeed, so the partial writes left the pack usable
  // and the name free.
  ASSERT_TRUE(Pack->AddFile("b", "C:\\text", ckBrenvik, true));
  EXPECT_TRUE(Pack->EndPack());
  EXPECT_EQ(ParsePack(ReadFile("C:\\p.pak")).Records.size(), 2u);
}

}  // namespace
