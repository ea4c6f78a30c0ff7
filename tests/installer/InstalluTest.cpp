/*
 * Checks how TInstData finds its main pack, reads the script in it and deals with a product that
 * is already installed. A test first puts the pack on the simulated machine, as a resource or as a
 * file, and then constructs TInstData, which opens the pack at once. LoadScript then fills the
 * fields, and RunExistingUninstaller relies on them. The order matters: a pack put there after
 * construction would not be seen.
 */
#include "Installu.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Application.h"
#include "InstallerFixture.h"
#include "Oxpack.h"
#include "Registry.h"
#include "Streams.h"
#include "StringList.h"
#include "sim/Sim.h"
#include "sim/SimProcess.h"
#include "sim/SimSystem.h"

namespace {

// Copies the text byte for byte, zero bytes included, since packs are binary data held in strings.
std::vector<uint8_t> Bytes(const std::string& Text) { return {Text.begin(), Text.end()}; }

// Installs Lines as the "PACKDATA" resource and loads it into a new TInstData.
class LoadScriptTest : public InstallerTest {
protected:
  // Overwrites InstData without freeing what it held, so a test that loads twice has to delete the
  // earlier instance itself. Returns what LoadScript returned; Data stays valid after a failure,
  // so the fields can still be examined.
  bool Load(const std::vector<std::string>& Lines, const std::string& Ending = "\r\n") {
    sim::SetDataResource("PACKDATA", Bytes(MakePack({{"Setup.dat", JoinLines(Lines, Ending)}})));
    Data = new TInstData("D:\\");
    InstData = Data;  // freed by the fixture
    return Data->LoadScript();
  }
  TInstData* Data = nullptr;
};

// The header takes 42 lines and the records start right after it. Fields are found by line
// position alone, which is why an empty slot still uses up its lines.
TEST_F(LoadScriptTest, FillsEveryHeaderFieldFromItsLineAndKeepsTheRecordsRaw) {
  std::vector<std::string> Lines = SampleHeader();
  // The bytes 95 5C are one CP932 character whose second byte equals a backslash. Converting the
  // record or treating that byte as a separator would change the name, and the pack entry would no
  // longer be found.
  const std::string Record = "F:\x95\x5c.txt=<INSTALLDIR>\x95\x5c.txt:10";  // "表.txt"
  Lines.insert(Lines.end(), {"D:<INSTALLDIR>", Record, "", "F:a=<INSTALLDIR>a:20"});
  ASSERT_TRUE(Load(Lines));

  const TInstData& D = *Data;
  EXPECT_TRUE(D.Loaded);
  EXPECT_EQ(D.SourceDir, "D:\\");
  EXPECT_EQ(D.ProductId, "SAMPLE_APP");
  // Larger than 32 bits can hold, so a narrower field or parser would fail here.
  EXPECT_EQ(D.TotalSize, 5000000000);
  EXPECT_TRUE(D.SelfExtract);
  EXPECT_EQ(D.ProductName, "サンプル");
  EXPECT_EQ(D.RegistryKey, "Sample\\App");
  EXPECT_EQ(D.PublisherName, "ソフト工房");
  EXPECT_EQ(D.MajorVersion, 3);
  EXPECT_EQ(D.MinorVersion, 14);
  EXPECT_EQ(D.DefaultDir, "<PROGRAMFILES>サンプル");
  EXPECT_EQ(D.Shortcuts[0].LinkPath, "<PROGRAMS>Sample\\Sample");
  EXPECT_EQ(D.Shortcuts[0].TargetPath, "<INSTALLDIR>Sample.exe");
  EXPECT_EQ(D.Shortcuts[1].LinkPath, "<DESKTOP>Sample.lnk");
  // Slot 2 is empty while slot 7 is filled: empty slots keep their place and the later ones do not
  // move up.
  EXPECT_EQ(D.Shortcuts[2].LinkPath, "");
  EXPECT_EQ(D.Shortcuts[7].LinkPath, "L7");
  EXPECT_EQ(D.Shortcuts[7].TargetPath, "T7");
  EXPECT_EQ(D.RegRoot, 2);
  EXPECT_EQ(D.RegSubKey, "Software\\Sample");
  EXPECT_EQ(D.RegValues[0].Name, "Path");
  EXPECT_EQ(D.RegValues[0].Mode, 1);
  EXPECT_EQ(D.RegValues[0].Data, "<INSTALLDIR>");
  EXPECT_EQ(D.RegValues[1].Name, "");
  EXPECT_EQ(D.RegValues[3].Name, "Lang");
  EXPECT_EQ(D.RegValues[3].Mode, 0);
  EXPECT_EQ(D.RegValues[3].Data, "ja");
  EXPECT_EQ(D.RunPath, "<INSTALLDIR>Sample.exe");
  EXPECT_TRUE(D.RunConfirm);
  EXPECT_EQ(D.RunCaption, "起動する");

  ASSERT_NE(D.Records, nullptr);
  // The empty line counts as a record of its own, so four lines after the header give four
  // records.
  ASSERT_EQ(D.Records->Count(), 4);
  EXPECT_EQ((*D.Records)[0], "D:<INSTALLDIR>");
  EXPECT_EQ((*D.Records)[1], Record);  // the bytes the pack lookup needs
  EXPECT_EQ((*D.Records)[2], "");
  EXPECT_EQ((*D.Records)[3], "F:a=<INSTALLDIR>a:20");
}

// The lower limit for a script that loads: 42 lines leave Records present but empty, while one
// line fewer leaves it null, as the short script below shows.
TEST_F(LoadScriptTest, ExactlyTheHeaderLoadsWithNoRecords) {
  ASSERT_TRUE(Load(SampleHeader()));
  ASSERT_NE(Data->Records, nullptr);
  EXPECT_EQ(Data->Records->Count(), 0);
}

// A "\r\n" pair has to count as one line end. Taken as two, it would put an empty line after each
// real one and shift the header fields.
TEST_F(LoadScriptTest, EveryLineEndingSplitsTheSameWay) {
  std::vector<std::string> Lines = SampleHeader();
  Lines.push_back("F:a=<INSTALLDIR>a:20");
  for (const char* Ending : {"\r\n", "\n", "\r"}) {
    // On the first pass the pointer is null and the delete does nothing; later it frees the
    // instance of the pass before, which Load would otherwise leak.
    delete InstData;
    ASSERT_TRUE(Load(Lines, Ending));
    EXPECT_EQ(Data->ProductName, "サンプル");
    EXPECT_EQ(Data->RunCaption, "起動する");
    ASSERT_EQ(Data->Records->Count(), 1);
    EXPECT_EQ((*Data->Records)[0], "F:a=<INSTALLDIR>a:20");
  }
}

// Fields are stored while the lines are read, so a failure leaves those before it filled. With 41
// lines the last index is 40, RunConfirm; RunCaption at index 41 stays empty and Records is not
// created.
TEST_F(LoadScriptTest, AShortScriptDoesNotLoadButKeepsTheFieldsItRead) {
  std::vector<std::string> Lines = SampleHeader();
  Lines.pop_back();  // 41 lines
  EXPECT_FALSE(Load(Lines));
  EXPECT_FALSE(Data->Loaded);
  EXPECT_EQ(Data->Records, nullptr);
  EXPECT_EQ(Data->ProductId, "SAMPLE_APP");
  EXPECT_TRUE(Data->RunConfirm);  // line 40, the last one there
  EXPECT_EQ(Data->RunCaption, "");
}

// TotalSize is the one number here that has no default to fall back on. Reading stops at index 1:
// ProductId at index 0 is already set, and SelfExtract, which the sample turns on, is still false.
TEST_F(LoadScriptTest, ATotalSizeThatIsNoNumberMakesTheScriptUnreadable) {
  std::vector<std::string> Lines = SampleHeader();
  Lines[1] = "12 MB";
  EXPECT_FALSE(Load(Lines));
  EXPECT_FALSE(Data->Loaded);
  EXPECT_EQ(Data->ProductId, "SAMPLE_APP");
  EXPECT_FALSE(Data->SelfExtract) << "line 2 comes after the failure";
}

// The defaults are 1 for the major version and 0 or false for the rest. They differ from the
// sample's values (3, 14, 2, 1 and true), so a line that was skipped or partly parsed would show.
TEST_F(LoadScriptTest, OtherNumbersThatAreNoNumbersTakeTheirDefaults) {
  std::vector<std::string> Lines = SampleHeader();
  Lines[2] = "yes";    // SelfExtract
  Lines[6] = "v3";     // MajorVersion
  Lines[7] = "";       // MinorVersion
  Lines[25] = "HKCU";  // RegRoot
  Lines[28] = "x";     // RegValues[0].Mode
  Lines[40] = "on";    // RunConfirm
  ASSERT_TRUE(Load(Lines));
  EXPECT_FALSE(Data->SelfExtract);
  EXPECT_EQ(Data->MajorVersion, 1);
  EXPECT_EQ(Data->MinorVersion, 0);
  EXPECT_EQ(Data->RegRoot, 0);
  EXPECT_EQ(Data->RegValues[0].Mode, 0);
  EXPECT_FALSE(Data->RunConfirm);
}

TEST_F(LoadScriptTest, AScriptThatFailsItsCrcDoesNotLoad) {
  // Stored plain, a damaged byte would otherwise go unnoticed into a path.
  CreateSimFolder("C:\\PackBuild");
  std::vector<std::string> Lines = SampleHeader();
  Lines.push_back("F:App.exe=<INSTALLDIR>App.exe:1000");
  WriteSimFile("C:\\PackBuild\\Setup.dat", JoinLines(Lines));
  TOxPack Writer;
  Writer.SetReadOnly(false);
  ASSERT_TRUE(Writer.NewPack("C:\\PackBuild\\Main.pak"));
  // Stored without compression, the script's text stands in the pack as it is, so a position in
  // the text is also a position in the data.
  ASSERT_TRUE(Writer.AddFile("Setup.dat", "C:\\PackBuild\\Setup.dat", ckNon, false));
  ASSERT_TRUE(Writer.EndPack());
  TFileStream File("C:\\PackBuild\\Main.pak", fmOpenRead);
  std::vector<uint8_t> Pack(size_t(File.Size()));
  File.ReadBuffer(Pack.data(), int64_t(Pack.size()));
  const std::string Script = JoinLines(Lines);
  // The search text ends in a colon, so it finds the destination and not the entry name, which is
  // followed by "=". Setup.dat is the sole entry and its data starts right after the header.
  // Flipping the lowest bit turns "A" (41 hex) into "@" (40 hex).
  Pack[OxHeaderSize + Script.find("App.exe:")] ^= 0x01;  // "@pp.exe"
  sim::SetDataResource("PACKDATA", Pack);
  TInstData Data;
  // The pack still opens although its closing CRC no longer matches its bytes; the damage is
  // noticed when the script itself is read.
  EXPECT_TRUE(Data.MainPack->Opened());
  EXPECT_FALSE(Data.LoadScript());
  EXPECT_FALSE(Data.Loaded);
  EXPECT_TRUE(Data.ScriptDamaged);
}

// Found by the fuzz campaign: the script was read into memory of whatever
// size its record claimed, so a damaged main pack could make the installer
// take gigabytes before it failed.
TEST_F(LoadScriptTest, AScriptClaimingMoreThanAnyScriptHoldsIsDamaged) {
  const std::string Pack = MakeMainPack(SampleHeader());
  // The two claims are the first size above the limit and the largest the field can hold. Both
  // have to be refused from the record alone, as the stored script is small and intact.
  for (int32_t Claim : {MaxScriptSize + 1, INT32_MAX}) {
    SCOPED_TRACE(Claim);
    sim::SetDataResource("PACKDATA", Bytes(WithClaimedSize(Pack, 0, Claim)));
    TInstData Data;
    EXPECT_TRUE(Data.MainPack->Opened());
    EXPECT_FALSE(Data.LoadScript());
    EXPECT_TRUE(Data.ScriptDamaged);
  }
}

// A script that is missing is told apart from one that is damaged: both fail to load, but here
// ScriptDamaged stays false.
TEST_F(LoadScriptTest, APackWithoutTheScriptDoesNotLoad) {
  sim::SetDataResource("PACKDATA", Bytes(MakePack({{"Readme.txt", "read me"}})));
  TInstData Data;
  EXPECT_TRUE(Data.MainPack->Opened());
  EXPECT_FALSE(Data.LoadScript());
  EXPECT_FALSE(Data.Loaded);
  EXPECT_FALSE(Data.ScriptDamaged);
}

class MainPackTest : public InstallerTest {};

// The product id serves as a mark that tells which of two packs was loaded, since the other lines
// are the same.
std::vector<std::string> HeaderFor(const std::string& ProductId) {
  std::vector<std::string> Lines = SampleHeader();
  Lines[0] = ProductId;
  return Lines;
}

// Both packs are valid and differ in their product id, so the result shows the order of the search
// and not merely that one of them could be read.
TEST_F(MainPackTest, TheResourceWinsOverTheFile) {
  sim::SetDataResource("PACKDATA", Bytes(MakeMainPack(HeaderFor("FROM_RESOURCE"))));
  WriteSimFile("Setup.pak", MakeMainPack(HeaderFor("FROM_FILE")));
  TInstData Data;
  ASSERT_TRUE(Data.LoadScript());
  EXPECT_EQ(Data.ProductId, "FROM_RESOURCE");
}

// A resource of zero bytes must not end the search. PackStream being set shows that the pack came
// from the file.
TEST_F(MainPackTest, AnEmptyResourceCountsAsAbsent) {
  sim::SetDataResource("PACKDATA", {});
  WriteSimFile("Setup.pak", MakeMainPack(HeaderFor("FROM_FILE")));
  TInstData Data;
  ASSERT_NE(Data.PackStream, nullptr);
  ASSERT_TRUE(Data.LoadScript());
  EXPECT_EQ(Data.ProductId, "FROM_FILE");
}

// Without a pack PackStream is null, but MainPack is still an object that can be asked whether it
// is open, and LoadScript may be called and returns false.
TEST_F(MainPackTest, WithoutAUsablePackNothingIsOpen) {
  struct TCase {
    const char* Name;
    bool Resource;
    std::string Resourcebytes;
    bool File;
    std::string FileBytes;
  };
  const TCase Cases[] = {
      {"neither", false, "", false, ""},
      {"a resource that is no pack", true, "not a pack", false, ""},
      {"a file that is no pack", false, "", true, "not a pack either"},
      {"an empty resource and no file", true, "", false, ""},
  };
  for (const TCase& C : Cases) {
    // Each case needs a new machine, or the resource and the file of an earlier case would still
    // be found.
    ResetMachine();
    if (C.Resource) sim::SetDataResource("PACKDATA", Bytes(C.Resourcebytes));
    if (C.File) WriteSimFile("Setup.pak", C.FileBytes);
    TInstData Data;
    EXPECT_EQ(Data.PackStream, nullptr) << C.Name;
    EXPECT_FALSE(Data.MainPack->Opened()) << C.Name;
    EXPECT_FALSE(Data.LoadScript()) << C.Name;
  }
}

// The mode cmNon concerns the pack as a whole. The script's own CRC is still checked, as the test
// with the altered byte shows. DataPack exists from the start but stays closed until a run opens
// it.
TEST_F(MainPackTest, BothPacksReadOnlyWithoutCrcChecks) {
  sim::SetDataResource("PACKDATA", Bytes(MakeMainPack(SampleHeader())));
  TInstData Data;
  EXPECT_EQ(Data.SourceDir, "C:\\Setup\\") << "the running executable's folder";
  for (TOxPack* Pack : {Data.MainPack, Data.DataPack}) {
    EXPECT_TRUE(Pack->ReadOnly());
    EXPECT_EQ(Pack->CrcMode, cmNon);
  }
  EXPECT_FALSE(Data.DataPack->Opened());
  EXPECT_EQ(Data.SfxStream, nullptr);
}

// Runs the check for an installed product with the sample script, whose id is SAMPLE_APP and whose
// version is 3.14. Tests set up the registry and the files first and then call Run once for each
// machine.
class UninstallerTest : public InstallerTest {
protected:
  const std::string Key = UninstallKey("SAMPLE_APP");
  // UpdateDir is what an update would keep.
  bool Run(bool AskToUpdate = true) {
    sim::SetDataResource("PACKDATA", Bytes(MakeMainPack(SampleHeader())));
    TInstData Data;
    EXPECT_TRUE(Data.LoadScript());
    const bool Result = Data.RunExistingUninstaller(AskToUpdate);
    // Copied out because the instance ends with this function, while the tests look at the folder
    // afterwards.
    UpdateDir = Data.UpdateDir;
    // Whatever way the check ended, the registry keys it opened must be closed again.
    EXPECT_EQ(sim::OpenRegistryKeys(), 0);
    return Result;
  }
  std::string UpdateDir;
};

// The uninstaller is opened through the shell with its path alone. The file's content does not
// matter to the check, so two bytes are enough.
TEST_F(UninstallerTest, AnInstalledProductsUninstallerIsOpened) {
  // Where Windows lists the installed programs.
  EXPECT_EQ(Key, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\SAMPLE_APP");
  CreateSimFolder("C:\\Program Files\\Sample");
  WriteSimFile("C:\\Program Files\\Sample\\Uninst.exe", "MZ");
  sim::SetRegistryString(HKEY_LOCAL_MACHINE, Key, "UninstallString", "C:\\Program Files\\Sample\\Uninst.exe");
  EXPECT_TRUE(Run());
  ASSERT_EQ(sim::ShellExecutes().size(), 1u);
  EXPECT_EQ(sim::ShellExecutes()[0].File, "C:\\Program Files\\Sample\\Uninst.exe");
  EXPECT_EQ(sim::ShellExecutes()[0].Parameters, "");
  EXPECT_EQ(sim::ShellExecutes()[0].Directory, "");
}

// An entry alone is not enough: its value has to name an existing file. The last case names a
// folder that does exist, so a test for mere existence would wrongly accept it.
TEST_F(UninstallerTest, NothingIsOpenedWithoutAnExistingUninstaller) {
  struct TCase {
    const char* Name;
    bool Entry;
    const char* UninstallString;
  };
  const TCase Cases[] = {
      {"no entry", false, ""},
      {"a missing file", true, "C:\\Program Files\\Sample\\Uninst.exe"},
      {"an empty value", true, ""},
      {"a folder", true, "C:\\Program Files"},
  };
  for (const TCase& C : Cases) {
    ResetMachine();
    CreateSimFolder("C:\\Program Files");
    if (C.Entry) sim::SetRegistryString(HKEY_LOCAL_MACHINE, Key, "UninstallString", C.UninstallString);
    EXPECT_FALSE(Run()) << C.Name;
    EXPECT_TRUE(sim::ShellExecutes().empty()) << C.Name;
  }
}

// An update is offered when the installed version is lower than the script's. An equal, higher or
// unregistered version opens the uninstaller instead. Version 4.0 has a smaller minor number than
// 3.14, so that case fails if the major number is not compared first.
TEST_F(UninstallerTest, ANewerVersionOffersToUpdateKeepingTheFolder) {
  // The script is version 3.14.
  const std::string Question =
      "「サンプル」のバージョン3.13がインストールされています。\nバージョン3.14に更新しますか？";
  const struct {
    const char* Name;
    std::optional<std::pair<int, int>> Installed;
    bool AskToUpdate;
    int Answer;
    bool Ends;  // RunExistingUninstaller's result
    bool Asked;
    bool OpensUninstaller;
  } Cases[] = {
      {"the same version", std::pair{3, 14}, true, idOk, true, false, true},
      {"a newer one installed", std::pair{4, 0}, true, idOk, true, false, true},
      {"no version registered", std::nullopt, true, idOk, true, false, true},
      {"an older one, update", std::pair{3, 13}, true, idOk, false, true, false},
      {"an older one, not now", std::pair{3, 13}, true, idCancel, true, true, false},
      {"a relaunched copy does not ask again", std::pair{3, 13}, false, idCancel, false, false, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    ResetMachine();
    CreateSimFolder("C:\\Program Files\\Sample");
    WriteSimFile("C:\\Program Files\\Sample\\Uninst.exe", "MZ");
    sim::SetRegistryString(HKEY_LOCAL_MACHINE, Key, "UninstallString", "C:\\Program Files\\Sample\\Uninst.exe");
    // Without a version the two values are not written at all, which is different from registering
    // 0.0.
    if (C.Installed) {
      sim::SetRegistryInteger(HKEY_LOCAL_MACHINE, Key, "VersionMajor", C.Installed->first);
      sim::SetRegistryInteger(HKEY_LOCAL_MACHINE, Key, "VersionMinor", C.Installed->second);
    }
    // The answer is set in every case, even where no question may come up. The relaunched copy has
    // Cancel waiting and still goes on, which shows that it did not ask.
    sim::AnswerMessageBox(C.Answer);
    EXPECT_EQ(Run(C.AskToUpdate), C.Ends);
    ASSERT_EQ(sim::MessageBoxes().size(), C.Asked ? 1u : 0u);
    if (C.Asked) {
      EXPECT_EQ(sim::MessageBoxes()[0].Text, Question);
      EXPECT_EQ(sim::MessageBoxes()[0].Caption, "更新確認");
      EXPECT_EQ(sim::MessageBoxes()[0].Flags, unsigned(mbOkCancel | mbIconQuestion));
    }
    EXPECT_EQ(sim::ShellExecutes().size(), C.OpensUninstaller ? 1u : 0u);
    // The folder is that of the registered uninstaller, with its last backslash kept. It is handed
    // over when the installer is to go on; when the result is true it stays empty.
    EXPECT_EQ(UpdateDir, C.Ends ? "" : "C:\\Program Files\\Sample\\");
  }
}

}  // namespace
