// verify on finished installers: sound ones pass; one changed byte anywhere
// in a pack fails, naming the pack and, where the byte lies in an entry's
// data, the entry.

#include <gtest/gtest.h>

#include "Oxpack.h"
#include "PackData.h"
#include "QvFixture.h"

namespace {

TEST(Verify, OneChangedByteInAPackFailsNamingThePackAndTheEntry) {
  TQvProject P;
  P.File("a.txt", std::string(3000, 'a'));
  P.File("b.txt", std::string(5000, 'b'));
  ASSERT_EQ(RunQv({"build", P.Write(ProjectHead() + "[[files]]\nsource = \"*.txt\"\n"), "-o", P / "out"}).Code, 0);
  const std::string Setup = P / "out/Setup.exe";
  const std::string Sound = ReadBytes(Setup);
  const TCarried Carried = CarriedPacks(Setup);
  const size_t Data = size_t(Carried.ImageEnd);
  const size_t Main = Sound.find(Carried.PackData);
  ASSERT_NE(Main, std::string::npos);

  struct TDamage {
    const char* Where;
    size_t Offset;
    std::vector<std::string> Expected;
  };
  // The data pack holds a.txt then b.txt, each stored in a few hundred bytes.
  const std::vector<TDamage> Cases = {
      {"the data pack's header", Data + 10, {"the data pack appended to Setup.exe"}},
      {"a.txt's data", Data + 16 + 2, {"the data pack appended to Setup.exe: entry 'a.txt' is damaged"}},
      {"the data pack's table, b.txt's size",
       Sound.size() - 2 - 48 + 28,
       {"the data pack appended to Setup.exe: the pack CRC does not match", "entry 'b.txt'", "holds"}},
      {"the data pack's CRC", Sound.size() - 1, {"the data pack appended to Setup.exe: the pack CRC does not match"}},
      {"the main pack's first entry",
       Main + 16 + 5,
       {"the main pack (the PACKDATA resource): entry 'Setup.dat' is damaged"}},
  };
  for (const TDamage& Case : Cases) {
    SCOPED_TRACE(Case.Where);
    std::string Damaged = Sound;
    Damaged[Case.Offset] = char(Damaged[Case.Offset] ^ 0x20);
    WriteBytes(P / "damaged/Setup.exe", Damaged);
    const TQvRun Run = RunQv({"verify", P / "damaged/Setup.exe"});
    EXPECT_EQ(Run.Code, 1);
    for (const std::string& Part : Case.Expected) EXPECT_NE(Run.Err.find(Part), std::string::npos) << Run.Err;
  }
  WriteBytes(P / "damaged/Setup.exe", Sound);
  EXPECT_EQ(RunQv({"verify", P / "damaged/Setup.exe"}).Code, 0);
}

TEST(Verify, NamesRecordsTheInstallerWouldSkipOrNotFind) {
  // A hand-written script in a Setup.pak beside a plain Setup.exe, as the
  // installer also reads it, and a first disk without one of the entries.
  TTestFolder Folder;
  WriteBytes(Folder / "Setup.exe", ReadBytes(QV_STUB));
  std::string Script = "HAND\r\n15\r\n0\r\n";
  for (int Line = 3; Line < 42; ++Line) Script += "\r\n";
  Script += "F:a.txt=<INSTALLDIR>a.txt:5\r\nF:b.txt=<INSTALLDIR>b.txt:10\r\n";
  WriteBytes(Folder / "Setup.dat", Script);
  WriteBytes(Folder / "a.txt", "12345");
  for (const auto& [Pack, Entry] : {std::pair{"Setup.pak", "Setup.dat"}, std::pair{"Data1.pak", "a.txt"}}) {
    TOxPack Writer;
    Writer.SetReadOnly(false);
    ASSERT_TRUE(Writer.NewPack(Folder / Pack));
    ASSERT_TRUE(Writer.AddFile(Entry, Folder / Entry, 0, true));
    Writer.EndPack();
  }
  const TQvRun Run = RunQv({"verify", Folder / "Setup.exe"});
  EXPECT_EQ(Run.Code, 1);
  for (const char* Part : {"record 1 'F:a.txt=<INSTALLDIR>a.txt:5' is no file record the installer reads",
                           "record 2: entry 'b.txt' is not in Data1.pak"})
    EXPECT_NE(Run.Err.find(Part), std::string::npos) << Run.Err;
  EXPECT_NE(RunQv({"verify", Folder / "a.txt"}).Err.find("a.txt"), std::string::npos);
}

}  // namespace
