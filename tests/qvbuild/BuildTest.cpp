// Building installers from projects: the script's header and records, the
// entries with their contents and times, both layouts, and verify on them.

#include <gtest/gtest.h>

#include <filesystem>

#include "FileTime.h"
#include "JpegFixture.h"
#include "QvFixture.h"
#include "os/System.h"

namespace {

namespace fs = std::filesystem;

// A product with Japanese names, an empty file, nested folders, shortcuts,
// registry values and a program to run.
std::string ShopProject(const std::string& Layout) {
  // Layout lands inside the [install] table, after its folders key, so it must be empty or whole
  // "key = value" lines ending in a line break. The first [[files]] entry gives no destination and
  // so goes to <INSTALLDIR>. Some paths use a forward slash, as in 保存/写真, to show that the script
  // gets backslashes.
  return ProjectHead("QV_SHOP") +
         "[install]\n"
         "folder = '<PROGRAMFILES>試験\\店'\n"
         "folders = ['<INSTALLDIR>保存/写真']\n" +
         Layout +
         "[wizard]\n"
         "readme = \"読んでね.txt\"\n"
         "[[files]]\n"
         "source = \"app\"\n"
         "[[files]]\n"
         "source = \"docs/*.txt\"\n"
         "destination = '<INSTALLDIR>文書\\'\n"
         "method = \"store\"\n"
         "[[shortcuts]]\n"
         "link = '<PROGRAMS>試験\\店'\n"
         "target = '<INSTALLDIR>店.exe'\n"
         "[[shortcuts]]\n"
         "link = '<DESKTOP>説明'\n"
         "target = '<INSTALLDIR>文書/説明.txt'\n"
         "[registry]\n"
         "root = \"HKCU\"\n"
         "key = 'Software\\Shop'\n"
         "[[registry.values]]\n"
         "name = \"Folder\"\n"
         "data = '<INSTALLDIR>データ\\'\n"
         "expand = true\n"
         "[[registry.values]]\n"
         "name = \"Memo\"\n"
         "data = \"試験用\"\n"
         "[run]\n"
         "program = '<INSTALLDIR>店.exe'\n";
}

// Each test gets its own project folder with the same source tree. The files that ShopProject
// installs hold 5000 + 0 + 70000 + 10 = 75010 bytes, a total the tests expect in the script and in
// the output of verify, so a changed size here has to be changed there too.
class Build : public testing::Test {
protected:
  void SetUp() override {
    P.File("app/店.exe", std::string(5000, 'x'));
    // An empty file three folders deep: it needs a record for each folder on the way, and an entry
    // without content.
    P.File("app/データ/深い/層/空.dat", "");
    P.File("app/データ/Level.dat", std::string(70000, 'L'));
    P.File("docs/説明.txt", "0123456789");
    P.File("docs/skip.md", "not taken: the glob wants .txt");
    P.File("読んでね.txt", "はじめに\n");
  }
  TQvProject P;
};

TEST_F(Build, SelfExtractingInstallerCarriesTheScriptAndEveryFile) {
  // The empty Layout leaves the layout at its default, which is the single self-extracting
  // Setup.exe.
  const TQvRun Run = RunQv({"build", P.Write(ShopProject("")), "-o", P / "out"});
  ASSERT_EQ(Run.Code, 0) << Run.Err;
  const std::string Setup = P / "out/Setup.exe";

  const std::vector<std::string> Lines = ScriptLines(Setup);
  // The header takes 42 lines and the records follow it. This has to be an ASSERT, since the
  // iterators below would run past the end of a shorter script.
  ASSERT_GE(Lines.size(), 42u);
  // The slots are fixed in number, and unused ones are written as empty lines so that later lines
  // keep their place. Eight shortcuts of two lines, link and target, fill indexes 9 to 24; four
  // registry values of three lines, name, expand flag and data, fill 27 to 38. The second line is
  // the total size, 75010. The last is a caption made from the product name, as the project gives
  // none.
  const std::vector<std::string> Header = {"QV_SHOP",
                                           "75010",
                                           "1",
                                           "試験",
                                           "",
                                           "",
                                           "1",
                                           "0",
                                           "<PROGRAMFILES>試験\\店",
                                           "<PROGRAMS>試験\\店",
                                           "<INSTALLDIR>店.exe",
                                           "<DESKTOP>説明",
                                           "<INSTALLDIR>文書\\説明.txt",
                                           "",
                                           "",
                                           "",
                                           "",
                                           "",
                                           "",
                                           "",
                                           "",
                                           "",
                                           "",
                                           "",
                                           "",  // shortcut slots 3 to 8
                                           "2",
                                           "Software\\Shop",
                                           "Folder",
                                           "1",
                                           "<INSTALLDIR>データ\\",
                                           "Memo",
                                           "0",
                                           "試験用",
                                           "",
                                           "",
                                           "",
                                           "",
                                           "",
                                           "",  // value slots 3 and 4
                                           "<INSTALLDIR>店.exe",
                                           "1",
                                           "試験 を起動する"};
  EXPECT_EQ(std::vector<std::string>(Lines.begin(), Lines.begin() + 42), Header);
  // Parents before children, each folder before its files, sizes with two
  // digits at least, the extra folders last.
  const std::vector<std::string> Records = {"D:<INSTALLDIR>",
                                            "D:<INSTALLDIR>データ\\",
                                            "F:Level.dat=<INSTALLDIR>データ\\Level.dat:70000",
                                            "D:<INSTALLDIR>データ\\深い\\",
                                            "D:<INSTALLDIR>データ\\深い\\層\\",
                                            "F:空.dat=<INSTALLDIR>データ\\深い\\層\\空.dat:00",
                                            "F:店.exe=<INSTALLDIR>店.exe:5000",
                                            "D:<INSTALLDIR>文書\\",
                                            "F:説明.txt=<INSTALLDIR>文書\\説明.txt:10",
                                            "D:<INSTALLDIR>保存\\",
                                            "D:<INSTALLDIR>保存\\写真\\"};
  // Compares everything after the header, so one record too many fails as well as a missing one.
  // Names within a folder stand in byte order: Level.dat before 深い, and データ before 店.exe.
  EXPECT_EQ(std::vector<std::string>(Lines.begin() + 42, Lines.end()), Records);

  // The main pack: the script, the read-me in Shift-JIS with CR LF, the uninstaller.
  const std::vector<TCarriedEntry> Main = MainPackEntries(Setup);
  ASSERT_EQ(Main.size(), 3u);
  EXPECT_EQ(Main[0].Name, "Setup.dat");
  EXPECT_EQ(Main[1].Name, "Readme.txt");
  EXPECT_EQ(Main[1].Bytes, "\x82\xCD\x82\xB6\x82\xDF\x82\xC9\r\n");
  EXPECT_EQ(Main[2].Name, "Uninst.exe");
  // The uninstaller is the stand-in carrying the same script after its image.
  const std::string Stub = ReadBytes(QV_STUB);
  // An entry no longer than the stub becomes an empty string here, so the check fails when nothing
  // was added to the image. Only the first 64 bytes are compared.
  EXPECT_EQ(Main[2].Bytes.size() > Stub.size() ? Main[2].Bytes.substr(0, 64) : "", Stub.substr(0, 64));
  // AppendedPack reads from a path, so the carried uninstaller has to be written out before its
  // own pack can be looked at.
  WriteBytes(P / "carried/Uninst.exe", Main[2].Bytes);
  const std::vector<TCarriedEntry> Carried = PackEntries(AppendedPack(P / "carried/Uninst.exe"));
  ASSERT_EQ(Carried.size(), 1u);
  EXPECT_EQ(Carried[0].Name, "Setup.dat");
  // Compared inside EXPECT_TRUE, so a failure does not print two binary blocks.
  EXPECT_TRUE(Carried[0].Bytes == Main[0].Bytes);
  EXPECT_EQ(Carried[0].Time, Main[0].Time);

  // The data pack: each file with its content and its source's time.
  const std::vector<TCarriedEntry> Data = PackEntries(AppendedPack(Setup));
  // Entry name and source path, in the order of the F: records above. The entries carry bare file
  // names without folders; the destination stands only in the script.
  const std::vector<std::pair<std::string, std::string>> Files = {{"Level.dat", "app/データ/Level.dat"},
                                                                  {"空.dat", "app/データ/深い/層/空.dat"},
                                                                  {"店.exe", "app/店.exe"},
                                                                  {"説明.txt", "docs/説明.txt"}};
  // The loop indexes both lists with I, so the counts must agree before it starts.
  ASSERT_EQ(Data.size(), Files.size());
  for (size_t I = 0; I < Files.size(); ++I) {
    SCOPED_TRACE(Files[I].second);
    TFileTime Time;
    ASSERT_TRUE(GetFileLastWriteTime(P / Files[I].second, Time));
    // Names are stored in the pack in code page 932, while the table above is UTF-8.
    EXPECT_EQ(os::Cp932ToUtf8(Data[I].Name), Files[I].first);
    EXPECT_EQ(Data[I].Bytes, ReadBytes(P / Files[I].second));
    EXPECT_EQ(Data[I].Time, Time.Ticks());
  }
  const TQvRun Verify = RunQv({"verify", Setup});
  EXPECT_EQ(Verify.Code, 0) << Verify.Err;
  // Four files and 5000 + 0 + 70000 + 10 bytes, the same total as the second line of the script.
  EXPECT_NE(Verify.Out.find("4 files, 75010 bytes"), std::string::npos) << Verify.Out;
}

TEST_F(Build, DisksAreFilledInRecordOrderAndReplaceAnEarlierBuild) {
  // An earlier self-extracting build and a third disk of a bigger one.
  WriteBytes(P / "out/Setup.exe", "old");
  WriteBytes(P / "out/disk3/Data3.pak", "old");
  // The size of a disk is the stub plus 70000 bytes, and "store" keeps each file at its full size,
  // so the split can be worked out. Setup.exe contains the stub, which leaves less than 70000
  // bytes on disk 1. The four files together need 75010 bytes and their table on disk 2, so the
  // stub itself must be larger than the 5010 bytes over and that table.
  const std::string Layout =
      "layout = \"disks\"\ndisk_size = " + std::to_string(ReadBytes(QV_STUB).size() + 70000) + "\nmethod = \"store\"\n";
  const TQvRun Run = RunQv({"build", P.Write(ShopProject(Layout)), "-o", P / "out"});
  ASSERT_EQ(Run.Code, 0) << Run.Err;
  // What earlier builds left behind has to go: the single Setup.exe of the other layout, and a
  // third disk that this build does not need.
  EXPECT_FALSE(fs::exists(P / "out/Setup.exe"));
  EXPECT_FALSE(fs::exists(P / "out/disk3"));
  // The same line is "1" for the self-extracting layout.
  EXPECT_EQ(ScriptLines(P / "out/disk1/Setup.exe")[2], "0");
  // Level.dat (70000 bytes) does not fit beside Setup.exe and the table: disk 1 stays empty.
  const std::vector<std::vector<std::string>> Disks = {{}, {"Level.dat", "空.dat", "店.exe", "説明.txt"}};
  for (size_t I = 0; I < Disks.size(); ++I) {
    // The number is in both the folder and the file name: I = 1 reads out/disk2/Data2.pak. The
    // pack of disk 1 is read too, although it has no entries.
    const std::string Pack = P / ("out/disk" + std::to_string(I + 1) + "/Data" + std::to_string(I + 1) + ".pak");
    std::vector<std::string> Names;
    // Here the pack is a file of its own and not appended to a program, so its bytes go to
    // PackEntries as they are.
    for (const TCarriedEntry& Entry : PackEntries(ReadBytes(Pack))) Names.push_back(os::Cp932ToUtf8(Entry.Name));
    EXPECT_EQ(Names, Disks[I]) << Pack;
  }
  // verify takes either the output folder or the Setup.exe of the first disk.
  for (const std::string& Target : {P / "out", P / "out/disk1/Setup.exe"}) {
    const TQvRun Verify = RunQv({"verify", Target});
    EXPECT_EQ(Verify.Code, 0) << Target << "\n" << Verify.Err;
  }
}

TEST(BuildNotes, AScaledPictureIsReported) {
  TQvProject P;
  P.File("a.txt", "a");
  // Half the panel in both directions, so 80 x 160 becomes 160 x 320 without cutting anything off.
  P.File("Side.jpg", EncodeJpeg(80, 160, [](int, int) { return 0x336699u; }));
  const TQvRun Run =
      RunQv({"build", P.Write(ProjectHead() + "[wizard]\npicture = \"Side.jpg\"\n[[files]]\nsource = \"a.txt\"\n"),
             "-o", P / "out"});
  ASSERT_EQ(Run.Code, 0) << Run.Err;
  // A note goes to the error stream, yet the exit code stays 0: scaling is reported and does not
  // stop the build.
  EXPECT_NE(Run.Err.find("note: " + (P / "Side.jpg") + " is 80 x 160 pixels: scaled to the wizard's 160 x 320"),
            std::string::npos)
      << Run.Err;
  // Without a read-me the picture comes directly after Setup.dat. It keeps its format, hence the
  // .jpg name.
  EXPECT_EQ(MainPackEntries(P / "out/Setup.exe")[1].Name, "Picture.jpg");
}

TEST(Init, WritesAnExampleThatLoadsAndRefusesToReplaceAFile) {
  TQvProject P;
  ASSERT_EQ(RunQv({"init", P / "Project.toml"}).Code, 0);
  // The example names files the publisher supplies: it loads up to the first one.
  const TQvRun Build = RunQv({"build", P / "Project.toml", "-o", P / "out"});
  EXPECT_EQ(Build.Code, 1);
  EXPECT_NE(Build.Err.find("files[1].source"), std::string::npos) << Build.Err;
  // The same path as the first init, which must now be refused with code 1 and not overwritten.
  const TQvRun Again = RunQv({"init", P / "Project.toml"});
  EXPECT_EQ(Again.Code, 1);
  EXPECT_NE(Again.Err.find("exists already"), std::string::npos);
}

// Exit code 2 stands for a wrong command line, while a project that fails to build gives 1.
TEST(CommandLine, HelpVersionAndUsageErrors) {
  const TQvRun Version = RunQv({"--version"});
  EXPECT_EQ(Version.Code, 0);
  // The literals are joined at compile time, so QVBUILD_VERSION has to be defined as a quoted
  // string.
  EXPECT_EQ(Version.Out, "qvbuild " QVBUILD_VERSION "\n");
  EXPECT_EQ(RunQv({"--help"}).Code, 0);
  // In turn: no command, a misspelt command, build without a project, an unknown option, verify
  // without a target, and -o without its value.
  for (const std::vector<std::string>& Args : std::vector<std::vector<std::string>>{
           {}, {"bild"}, {"build"}, {"build", "a.toml", "--fast"}, {"verify"}, {"build", "a", "-o"}}) {
    const TQvRun Run = RunQv(Args);
    // The first case has no arguments, so Args[0] must not be touched there.
    EXPECT_EQ(Run.Code, 2) << (Args.empty() ? "" : Args[0]);
    EXPECT_NE(Run.Err.find("qvbuild --help"), std::string::npos) << Run.Err;
  }
}

}  // namespace
