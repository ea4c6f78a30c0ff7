// Writing an entry as an installed file: the same bytes and time as the
// pack's own GetFile for every kind, nothing left behind when the entry is
// damaged or the writing stops, and a replaced file kept aside.

#include "EntryWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FileTime.h"
#include "Oxpack.h"
#include "RealFilesTest.h"
#include "Streams.h"
#include "SysUtils.h"
#include "os/Files.h"
#ifndef _WIN32
#include "sim/Sim.h"
#include "sim/SimSystem.h"
#endif

namespace {

// Builds packs from known contents, writes their entries with TEntryWriter and looks at the folder
// afterwards. A pack is loaded before Write and closed with EndPack before its file is made again.
// Write works through a folder named ~oxinst.tmp beside the destination, which also takes the
// replaced file; Finish removes that folder if the writer made it, so the folder listings come
// after Finish. Outside Windows the paths stay in Windows form and are turned into host paths for
// std::filesystem.
std::string EntryName(size_t I);

class EntryWriterTest : public RealFilesTest {
protected:
#ifdef _WIN32
  std::string HostPath(const std::string& Path) const { return Path; }
#else
  void SetUp() override {
    RealFilesTest::SetUp();
    // The pack writer needs a temporary folder.
    sim::ResetSystem();
    std::filesystem::create_directories(std::filesystem::u8path(sim::HostPath("C:\\Temp")));
    sim::SetTempFolder("C:\\Temp\\");
  }
  std::string HostPath(const std::string& Path) const { return sim::HostPath(Path); }
#endif

  // Replaces a file that is already there. The stream closes on return, so the file can be opened
  // again at once.
  void WriteFile(const std::string& Path, const std::string& Bytes) {
    TFileStream File(Path, fmCreate);
    File.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
  }
  std::string ReadFile(const std::string& Path) {
    TFileStream File(Path, fmOpenRead);
    std::string Bytes(size_t(File.Size()), '\0');
    File.ReadBuffer(Bytes.data(), int64_t(Bytes.size()));
    return Bytes;
  }
  // The names in the folder of Path, to see that nothing was left there.
  std::vector<std::string> Names(const std::string& Folder) {
    std::vector<std::string> Found;
    for (const auto& Entry : std::filesystem::directory_iterator(std::filesystem::u8path(HostPath(Folder))))
      Found.push_back(Entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before they are compared
    // with a list.
    std::sort(Found.begin(), Found.end());
    return Found;
  }
  // A pack at PathOf(Name) with one entry per content, each stored as Kind.
  void MakePack(const std::string& Name, const std::vector<std::string>& Contents, int Kind) {
    // A failed ASSERT below returns from this helper only; the calling test goes on.
    TOxPack Writer;
    Writer.SetReadOnly(false);
    ASSERT_TRUE(Writer.NewPack(PathOf(Name)));
    for (size_t I = 0; I < Contents.size(); ++I) {
      // One source file is rewritten for each content, so AddFile must have read it by the time it
      // returns.
      WriteFile(PathOf("source"), Contents[I]);
      ASSERT_TRUE(Writer.AddFile(EntryName(I), PathOf("source"), Kind, false));
    }
    ASSERT_TRUE(Writer.EndPack());
    os::FileDelete(PathOf("source"));
  }

  // Writes with a progress callback that never asks to stop.
  TWriteResult Write(TOxPack& Pack, const std::string& Entry, const std::string& Dest, std::string& Backup) {
    return Writer.Write(
        Pack, Entry, Dest, [](int64_t, int64_t) { return true; }, Backup);
  }

  TEntryWriter Writer;
};

// "E<I>.dat", the entry MakePack makes of content I.
std::string EntryName(size_t I) {
  std::string Name = "E";
  Name += std::to_string(I);
  return Name + ".dat";
}

// Repetitive text that compresses, broken up by bytes from the whole range: at 61 the byte is 427
// modulo 256, that is 171. Nothing random goes in, so a failure can be repeated.
std::string Sample(size_t Size) {
  std::string Text;
  for (size_t I = 0; Text.size() < Size; ++I) Text += "line " + std::to_string(I * I % 977) + " of the sample\r\n";
  Text.resize(Size);
  for (size_t I = 0; I < Size; I += 61) Text[I] = char(I * 7);  // some bytes no text has
  return Text;
}

// GetFile on the same pack serves as the reference. The contents include an empty one and a single
// byte, the smallest inputs a kind has to handle.
TEST_F(EntryWriterTest, GivesTheSameBytesAndTimeAsGetFileForEveryKind) {
  const std::vector<std::string> Contents = {"", "x", Sample(100000), Sample(600000)};
  for (int Kind : {ckNon, ckQuorrel, ckBrenvik, ckNot, ckBrenvikLE, ckBrenvikMini}) {
    SCOPED_TRACE("kind " + std::to_string(Kind));
    MakePack("kind.pak", Contents, Kind);
    std::filesystem::create_directories(std::filesystem::u8path(HostPath(PathOf("out"))));
    TOxPack Pack;
    ASSERT_TRUE(Pack.LoadPack(PathOf("kind.pak")));
    for (size_t I = 0; I < Contents.size(); ++I) {
      const std::string Entry = EntryName(I);
      std::string Backup;
      ASSERT_EQ(Write(Pack, Entry, PathOf("out\\Installed.dat"), Backup), wrWritten) << Entry;
      // Nothing was at the destination, so nothing is kept aside; the delete at the end of the
      // round keeps this true for the next entry.
      EXPECT_EQ(Backup, "");
      ASSERT_TRUE(Pack.GetFile(PathOf("out\\Reader.dat"), Entry));
      // Compared with == inside EXPECT_TRUE, so a failure does not print up to 600,000 bytes
      // twice.
      EXPECT_TRUE(ReadFile(PathOf("out\\Installed.dat")) == ReadFile(PathOf("out\\Reader.dat"))) << Entry;
      // Catches both ways being wrong alike, such as two empty files.
      EXPECT_EQ(ReadFile(PathOf("out\\Installed.dat")).size(), Contents[I].size());
      TFileTime Installed{}, Read{};
      ASSERT_TRUE(GetFileLastWriteTime(PathOf("out\\Installed.dat"), Installed));
      ASSERT_TRUE(GetFileLastWriteTime(PathOf("out\\Reader.dat"), Read));
      EXPECT_EQ(Installed.LowDateTime, Read.LowDateTime);
      EXPECT_EQ(Installed.HighDateTime, Read.HighDateTime);
      os::FileDelete(PathOf("out\\Installed.dat"));
    }
    Writer.Finish();
    EXPECT_EQ(Names(PathOf("out")), std::vector<std::string>{"Reader.dat"}) << "the work folder has gone";
    Pack.EndPack();
  }
}

TEST_F(EntryWriterTest, AFileThatWasThereIsKeptAsideUnderAFreeName) {
  MakePack("data.pak", {"new content"}, ckBrenvik);
  TOxPack Pack;
  ASSERT_TRUE(Pack.LoadPack(PathOf("data.pak")));
  std::filesystem::create_directories(std::filesystem::u8path(HostPath(PathOf("out"))));
  WriteFile(PathOf("out\\App.dat"), "the user's");
  // Names of the writer's form taken already, in the work folder a run
  // that could not finish left.
  std::filesystem::create_directories(std::filesystem::u8path(HostPath(PathOf("out\\~oxinst.tmp"))));
  // Takes ~ox00000.bak to ~ox00009.bak, so the writer has to find another name and must not
  // overwrite one of these.
  for (int I = 0; I < 10; ++I) WriteFile(PathOf("out\\~oxinst.tmp\\~ox0000" + std::to_string(I) + ".bak"), "taken");
  std::string Backup;
  ASSERT_EQ(Write(Pack, "E0.dat", PathOf("out\\App.dat"), Backup), wrWritten);
  EXPECT_EQ(ReadFile(PathOf("out\\App.dat")), "new content");
  ASSERT_FALSE(Backup.empty());
  EXPECT_EQ(ReadFile(Backup), "the user's");
  EXPECT_EQ(ExtractFilePath(Backup), PathOf("out\\~oxinst.tmp\\"));
  for (int I = 0; I < 10; ++I)
    EXPECT_EQ(ReadFile(PathOf("out\\~oxinst.tmp\\~ox0000" + std::to_string(I) + ".bak")), "taken");
  // Not made by this writer, so not its to remove.
  Writer.Finish();
  EXPECT_EQ(Names(PathOf("out")), (std::vector<std::string>{"App.dat", "~oxinst.tmp"}));
}

TEST_F(EntryWriterTest, ADamagedEntryOrAStopLeavesNothingOfIt) {
  // Large enough for several reads, which the stop in the middle further down depends on.
  const std::string Content = Sample(5000000);
  for (int Kind : {ckNon, ckBrenvik}) {
    SCOPED_TRACE("kind " + std::to_string(Kind));
    MakePack("data.pak", {Content}, Kind);
    // One stored byte altered: only the entry's CRC can tell, after it was decoded.
    std::string Damaged = ReadFile(PathOf("data.pak"));
    TOxFileTable3 Record{};
    {
      TOxPack Probe;
      ASSERT_TRUE(Probe.LoadPack(PathOf("data.pak")));
      ASSERT_TRUE(Probe.GetRecord(0, Record));
    }
    // Aims at the middle of the entry's stored bytes; Offset counts from the end of the pack
    // header. One bit changes and no length does, so the pack still loads.
    Damaged[size_t(OxHeaderSize + Record.Offset + Record.DSize / 2)] ^= 0x10;
    WriteFile(PathOf("damaged.pak"), Damaged);
    std::filesystem::create_directories(std::filesystem::u8path(HostPath(PathOf("out"))));
    WriteFile(PathOf("out\\Kept.dat"), "the user's");

    TOxPack Pack;
    ASSERT_TRUE(Pack.LoadPack(PathOf("damaged.pak")));
    std::string Backup;
    EXPECT_EQ(Write(Pack, "E0.dat", PathOf("out\\New.dat"), Backup), wrDamaged);
    // A damaged entry must not cost the user the file it was to replace: Kept.dat stays and Backup
    // is empty.
    EXPECT_EQ(Write(Pack, "E0.dat", PathOf("out\\Kept.dat"), Backup), wrDamaged);
    EXPECT_EQ(Backup, "");
    Pack.EndPack();

    ASSERT_TRUE(Pack.LoadPack(PathOf("data.pak")));
    std::vector<int64_t> Seen;
    const TWriteResult Stopped = Writer.Write(
        Pack, "E0.dat", PathOf("out\\New.dat"),
        [&](int64_t Done, int64_t Total) {
          Seen.push_back(Done);
          // Progress counts stored bytes, so the total is DSize and not the size after decoding.
          EXPECT_EQ(Total, Record.DSize);
          // True on the first call and false on the second, which is the stop.
          return Seen.size() < 2;
        },
        Backup);
    EXPECT_EQ(Stopped, wrStopped);
    EXPECT_EQ(Seen.size(), 2u) << "no read after the stop";
    // The stop falls in the middle of the entry: some bytes are read, but not all.
    EXPECT_TRUE(Seen[0] > 0 && Seen[1] > Seen[0] && Seen[1] < Record.DSize);
    Pack.EndPack();
    Writer.Finish();
    EXPECT_EQ(Names(PathOf("out")), std::vector<std::string>{"Kept.dat"});
    EXPECT_EQ(ReadFile(PathOf("out\\Kept.dat")), "the user's");
  }
}

// Write does not make a missing destination folder, and does not replace a folder that has the
// file's name.
TEST_F(EntryWriterTest, NoFolderOrAFolderInTheWayCannotBeCreated) {
  MakePack("data.pak", {"content"}, ckNon);
  TOxPack Pack;
  ASSERT_TRUE(Pack.LoadPack(PathOf("data.pak")));
  std::string Backup;
  EXPECT_EQ(Write(Pack, "E0.dat", PathOf("missing\\App.dat"), Backup), wrCannotCreate);
  // Makes App.dat itself a folder, along with out above it.
  std::filesystem::create_directories(std::filesystem::u8path(HostPath(PathOf("out\\App.dat"))));
  EXPECT_EQ(Write(Pack, "E0.dat", PathOf("out\\App.dat"), Backup), wrCannotCreate);
  Writer.Finish();
  EXPECT_EQ(Names(PathOf("out")), std::vector<std::string>{"App.dat"});
  EXPECT_EQ(os::GetPathAttributes(PathOf("out\\App.dat")) & os::faDirectory, os::faDirectory);
}

}  // namespace
