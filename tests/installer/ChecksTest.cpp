// The checks before anything is written, on the simulated Windows: the
// space estimate, the destination page's checks in their order, the
// registry question and the administrator test.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Application.h"
#include "Installu.h"
#include "WizardFixture.h"
#include "sim/Sim.h"
#include "sim/SimMachine.h"
#include "sim/SimSystem.h"
#include "Application.h"
#include "Registry.h"

namespace {

// Drives the wizard form through its pages as a user would, and compares the page reached, the
// error line and the message boxes with tables of cases. A table case first gets a fresh simulated
// machine, then its own drives, folders, registry values or group members, and only then is the
// form started with a script. Clicks on NextButton run the checks, and the answer to a question
// has to be queued before the click that raises it. The simulation also counts open keys, loaded
// libraries, buffers and free-space queries, which shows what a check touched and gave back.
constexpr uint64_t MB = 1048576;

// The uninstall entry of the sample script's own product. Letter case does not count in the id:
// "Sample_App" below is still the product itself, so its folder is not refused.
const std::string SampleEntry = UninstallKey("SAMPLE_APP");
const char* const AppKey = "SOFTWARE\\Sample\\App";
const std::string Overwrite = "レジストリに既に登録があります。上書きしても宜しいですか？";
const std::string GroupError = "NetLocalGroupGetMembersのエラーです。";

// A product in Windows' list of installed programs, installed in Location.
void RegisterProduct(const std::string& ProductId, const std::string& Location) {
  sim::SetRegistryString(HKEY_LOCAL_MACHINE, UninstallKey(ProductId), "InstallLocation", Location);
}

}  // namespace

// The install folder's figure is its files in whole granules of 32,768 bytes plus a 2 MB margin,
// rounded up to whole megabytes; other destinations are summed by drive letter without the margin.
// For D, 1,048,576 bytes take 32 granules and the single byte one more, 1,081,344 bytes in all,
// hence 2 MB. The largest case has two files of 131,071 granules each, about 8,191.94 MB, which
// margin and rounding take to 8,194; a 32-bit sum would have wrapped.
TEST_F(WizardTest, SpaceEstimateRoundsToGranulesAndSplitsInstallFolderFromDrives) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Records;
    int64_t InstallMB;
    std::vector<std::pair<char, int64_t>> Drives;  // the drives that need anything
  };
  const std::vector<TCase> Cases = {
      {"no file records", {"D:<INSTALLDIR>Data"}, 2, {}},
      {"size 10 takes one granule", {"F:a=<INSTALLDIR>a:10"}, 3, {}},
      {"size 00 takes nothing", {"F:a=<INSTALLDIR>a:00"}, 2, {}},
      // 32 granules of 32,768 and the margin make exactly 3 MB; a 32,769-byte
      // file takes two granules and tips it over.
      {"exact granule", {"F:a=<INSTALLDIR>a:32768", "F:b=<INSTALLDIR>b:1015808"}, 3, {}},
      {"one byte over", {"F:a=<INSTALLDIR>a:32769", "F:b=<INSTALLDIR>b:1015808"}, 4, {}},
      {"other drives, no margin",
       {"F:a=D:\\Data\\a:1048576", "F:b=d:\\b:01", "F:c=E:\\c:2048"},
       2,
       {{'D', 2}, {'E', 1}}},
      {"macro of a system folder counts on its drive", {"F:a=<SYSTEM>a.dll:5000000"}, 2, {{'C', 5}}},
      {"lower-case macro is not the install folder", {"F:a=<installdir>a:10"}, 2, {{'C', 1}}},
      {"network paths, paths without drive and other lines are not counted",
       {"F:a=\\\\srv\\share\\a:99999", "F:b=relative\\b:99999", "X:c=<INSTALLDIR>c:99999", "F:bad"},
       2,
       {}},
      {"beyond 4 GiB in total", {"F:a=<INSTALLDIR>a:$FFFF8000", "F:b=<INSTALLDIR>b:$FFFF8000"}, 8194, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // gtest makes one fixture for the whole test, so the loop renews it by hand; otherwise
    // settings of the previous case would carry over. gtest's own TearDown then ends the last
    // case.
    TearDown();
    SetUp();
    sim::SetDriveType('D', os::dtFixed);
    StartWith(C.Records);
    EXPECT_EQ(Form().InstallSizeMB(), C.InstallMB);
    // All 26 letters are compared, so bytes booked to a wrong drive show up; a letter missing from
    // Drives has to give 0.
    for (int Drive = 0; Drive < 26; ++Drive) {
      int64_t Expected = 0;
      for (const auto& [Letter, Size] : C.Drives)
        if (Letter - 'A' == Drive) Expected = Size;
      EXPECT_EQ(Form().DriveSizeMB(Drive), Expected) << char('A' + Drive);
    }
  }
}

// Letters give 0 to 25 in either case, so "c:" gives 2 as "C:\a" does. Two leading backslashes are
// enough for a network path, even with no server after them; a path that starts with neither these
// nor a letter and a colon has no drive.
TEST_F(WizardTest, DriveIndexOfLettersNetworkPathsAndTheRest) {
  StartWith({});
  const std::vector<std::pair<std::string, int>> Cases = {
      {"C:\\a", 2},
      {"c:", 2},
      {"Z:x", 25},
      {"a:", 0},
      {"\\\\srv\\s", diNetwork},
      {"\\\\", diNetwork},
      {"1:\\a", diNoDrive},
      {"\\a", diNoDrive},
      {"C", diNoDrive},
      {"", diNoDrive},
  };
  for (const auto& [Path, Index] : Cases) EXPECT_EQ(Form().DriveIndex(Path), Index) << Path;
}

// The order shows where one input breaks two rules. "E:\a?" on a CD drive reports the bad name and
// not the drive, and "C:\Windows\System32" with no free space reports the system folder and not
// the space. Folders are compared by whole names: "C:\WindowsApps" is not below "C:\Windows", nor
// "OtherTwo" below "Other". A product registered at "C:\" is passed over, as otherwise no folder
// on that drive could be used.
TEST_F(WizardTest, DestinationChecksInTheirOrder) {
  struct TCase {
    const char* Typed;
    std::function<void()> Machine;
    std::string Error;  // empty: the installation starts
    int Answer = idOk;  // to the create-folder question, when it comes
  };
  const auto None = [] {};
  const std::vector<TCase> Cases = {
      {"", None, "インストール先フォルダを指定してください。"},
      {"C:", None, "ドライブのルートにはインストールできません。"},
      {"C:\\", None, "ドライブのルートにはインストールできません。"},
      {"\\\\srv\\a?b", None, "インストール先のフォルダ名が不正です。"},
      {"E:\\a?", [] { sim::SetDriveType('E', os::dtCdRom); }, "インストール先のフォルダ名が不正です。"},
      {"\\\\server\\share\\dir", None, "ネットワークコンピューターにはインストールできません。"},
      {"dir", None, "インストール先が不正です。"},
      {"1:\\dir", None, "インストール先が不正です。"},
      // Names Windows cannot create are refused before anything else is looked at.
      {"C:\\bad<name>", None, "インストール先のフォルダ名が不正です。"},
      {"C:\\a>b", None, "インストール先のフォルダ名が不正です。"},
      {"C:\\a|b", None, "インストール先のフォルダ名が不正です。"},
      {"C:\\a*", None, "インストール先のフォルダ名が不正です。"},
      {"C:\\a\"b", None, "インストール先のフォルダ名が不正です。"},
      {"C:\\a:b", None, "インストール先のフォルダ名が不正です。"},
      {"C:\\a/b", None, "インストール先のフォルダ名が不正です。"},
      {"C:\\a\tb", None, "インストール先のフォルダ名が不正です。"},
      {"C:\\App\\\\Sub", None, "インストール先のフォルダ名が不正です。"},
      {"C:\\App.", None, "インストール先のフォルダ名が不正です。"},
      {"C:\\App \\Sub", None, "インストール先のフォルダ名が不正です。"},
      {"C:\\Program Files\\..\\Windows", None, "インストール先のフォルダ名が不正です。"},
      {"C:\\App\\CON", None, "インストール先のフォルダ名が不正です。"},
      {"C:\\nul.txt", None, "インストール先のフォルダ名が不正です。"},
      {"C:\\Lpt1 .x", None, "インストール先のフォルダ名が不正です。"},
      {"C:App", None, "インストール先のフォルダ名が不正です。"},
      {"Z:\\a<b", None, "インストール先のフォルダ名が不正です。"},
      {"H:\\App", None, "Hドライブは存在しません。"},
      {"E:\\App", [] { sim::SetDriveType('E', os::dtRemovable); }, "ハードディスク以外にはインストールできません。"},
      {"F:\\App", [] { sim::SetDriveType('F', os::dtRemote); }, "ハードディスク以外にはインストールできません。"},
      // Windows' folders and everything below them, and the folders the system names.
      {"C:\\Windows", None, "システムのフォルダにはインストールできません。"},
      {"c:\\windows\\", None, "システムのフォルダにはインストールできません。"},
      {"C:\\Windows\\Temp\\App", None, "システムのフォルダにはインストールできません。"},
      {"C:\\Windows\\System32", [] { sim::SetDriveFreeSpace('C', 0); },
       "システムのフォルダにはインストールできません。"},
      {"C:\\Program Files", None, "システムのフォルダにはインストールできません。"},
      {"C:\\Users\\Hanako", [] { sim::SetSpecialFolder(40, "C:\\Users\\Hanako"); },
       "システムのフォルダにはインストールできません。"},
      {"C:\\Program Files (x86)", [] { sim::SetSpecialFolder(42, "C:\\Program Files (x86)"); },
       "システムのフォルダにはインストールできません。"},
      {"C:\\WindowsApps\\Sample", None, "", idOk},
      // Another product's install folder, and anything below it.
      {"C:\\Program Files\\Other", [] { RegisterProduct("OTHER", "C:\\Program Files\\Other\\"); },
       "指定されたフォルダには、別のアプリケーションがインストールされています。"},
      {"C:\\PROGRAM FILES\\other\\Plug-ins", [] { RegisterProduct("OTHER", "C:\\Program Files\\Other"); },
       "指定されたフォルダには、別のアプリケーションがインストールされています。"},
      {"C:\\Tools\\Old",
       [] {
         // Covers two things at once: an entry in the 32-bit part of the registry, and an
         // InstallLocation held in quotes, which must not keep the folders from matching.
         sim::SetRegistryString(HKEY_LOCAL_MACHINE,
                                "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Old32",
                                "InstallLocation", "\"C:\\Tools\\Old\"");
       },
       "指定されたフォルダには、別のアプリケーションがインストールされています。"},
      {"C:\\Program Files\\OtherTwo", [] { RegisterProduct("OTHER", "C:\\Program Files\\Other\\"); }, "", idOk},
      {"C:\\Program Files\\Sample", [] { RegisterProduct("Sample_App", "C:\\Program Files\\Sample\\"); }, "", idOk},
      {"C:\\Anywhere", [] { RegisterProduct("AT_THE_ROOT", "C:\\"); }, "", idOk},
      {"C:\\Full", [] { sim::SetDriveFreeSpace('C', 2 * MB); }, "Cドライブの容量が足りません。必要空き容量は3MBです。"},
      {"G:\\NoAnswer", [] { sim::SetDriveType('G', os::dtFixed); },
       "Gドライブの容量が足りません。必要空き容量は3MBです。"},
      {"C:\\App\\Old",
       [] {
         CreateSimFolder("C:\\App\\Old");
         WriteSimFile("C:\\App\\Old\\Uninst.exe", "MZ");
       },
       "指定されたファルダには、別のアプリケーションがインストールされている可能性があります。"},
      {"C:\\App\\Empty", [] { CreateSimFolder("C:\\App\\Empty"); }, ""},
      {"C:\\New\\Place", None, "", idOk},
      {"C:\\New\\Place", None, "", idCancel},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Typed);
    TearDown();
    SetUp();
    C.Machine();
    // The 10-byte file makes the need 3 MB: one granule and the margin, rounded up. This is the
    // figure in the messages, and why 2 MB free on C is too little.
    StartWith({"F:a=<INSTALLDIR>a:10"}, false, false);
    Form().NextButton->UserClick();
    ASSERT_EQ(Form().Page(), psPath);
    Form().PathEdit->UserSetText(C.Typed);
    // Drops what was shown up to here, so that Boxes below holds only what the second click
    // raises.
    TakeMessageBoxes();
    // Queued first, since the box is shown and answered while the click is being handled.
    sim::AnswerMessageBox(C.Answer);
    Form().NextButton->UserClick();
    const std::vector<std::string> Boxes = TakeMessageBoxes();
    const bool Asked = !Boxes.empty();
    EXPECT_EQ(Form().Folders().InstallDir, AddLastDelimiter(C.Typed)) << "kept even when a check fails";
    if (!C.Error.empty()) {
      EXPECT_EQ(Form().Page(), psPath);
      EXPECT_TRUE(Form().PathLabel5->Visible());
      EXPECT_EQ(Form().PathLabel5->Caption(), C.Error);
      // The create-folder question comes after the checks, so a refused path must not raise it.
      EXPECT_FALSE(Asked);
      continue;
    }
    EXPECT_FALSE(Form().PathLabel5->Visible());
    // The one accepted folder in the table that exists beforehand; the other accepted paths are
    // new and have to raise the question. A new case with an existing folder needs this line
    // extended.
    const bool Exists = std::string(C.Typed) == "C:\\App\\Empty";
    EXPECT_EQ(Boxes, Exists ? std::vector<std::string>{}
                            : std::vector<std::string>{"指定されたフォルダは存在しません。作成して宜しいですか？"});
    if (Asked) {
      EXPECT_EQ(sim::MessageBoxes().back().Caption, "フォルダ作成");
    }
    // Declining leaves the user on the page with no error line, free to type another folder.
    EXPECT_EQ(Form().Page(), C.Answer == idOk ? psInstalling : psPath);
  }
}

// Drives are looked at by letter and not in script order: E comes first in the script, yet D is
// reported. D needs 62 granules for 2,000,000 bytes, 1.94 MB and so 2; E needs 92 for 3,000,000,
// 2.875 MB and so 3. Both have 1 MB free.
TEST_F(WizardTest, OnlyTheFirstShortDriveIsReportedAndOnlyDrivesThatNeedSpaceAreAsked) {
  for (char Drive : {'D', 'E', 'F'}) sim::SetDriveType(Drive, os::dtFixed);
  sim::SetDriveFreeSpace('D', 1 * MB);
  sim::SetDriveFreeSpace('E', 1 * MB);
  StartWith({"F:a=E:\\a:3000000", "F:b=D:\\b:2000000", "F:c=<INSTALLDIR>c:10"}, false, false);
  Form().NextButton->UserClick();
  Form().PathEdit->UserSetText("F:\\App");  // F needs the install folder's 3 MB, and answers nothing
  Form().NextButton->UserClick();
  EXPECT_EQ(Form().PathLabel5->Caption(), "Dドライブの容量が足りません。必要空き容量は2MBです。");
  // The check stops at the first short drive, so E and F are not asked.
  EXPECT_EQ(sim::FreeSpaceQueries(), (std::vector<std::string>{"D:\\"}));

  // The error line stays until the page is shown again, even when the next try passes.
  sim::SetDriveFreeSpace('D', 100 * MB);
  sim::SetDriveFreeSpace('E', 100 * MB);
  sim::SetDriveFreeSpace('F', 100 * MB);
  CreateSimFolder("F:\\App");
  Form().NextButton->UserClick();
  EXPECT_EQ(Form().Page(), psInstalling);
  // The first entry is left from the failed try; the second try asks D, E and F. C is missing
  // because no file goes there.
  EXPECT_EQ(sim::FreeSpaceQueries(), (std::vector<std::string>{"D:\\", "D:\\", "E:\\", "F:\\"}));
}

// Nothing is typed between the two clicks, so it is the return to the page that hides the line and
// not a corrected path.
TEST_F(WizardTest, ErrorLineIsHiddenWhenTheDestinationPageIsShownAgain) {
  StartWith({}, false, false);
  Form().NextButton->UserClick();
  Form().PathEdit->UserSetText("");
  Form().NextButton->UserClick();
  ASSERT_TRUE(Form().PathLabel5->Visible());
  Form().BackButton->UserClick();
  Form().NextButton->UserClick();
  EXPECT_FALSE(Form().PathLabel5->Visible());
}

// Either key is enough for the question: the application key named in the script, or the uninstall
// entry, which is looked at even when the script names no key. Cancel leads to the message page
// instead of the readme.
TEST_F(WizardTest, EarlierRegistryEntriesAreOverwrittenOnlyWhenTheUserAgrees) {
  struct TCase {
    const char* Name;
    const char* Key;  // present below HKEY_LOCAL_MACHINE, or null
    bool EmptyRegistryKey;
    int Answer;
    bool Asks;
    TPageState Page;
  };
  const std::vector<TCase> Cases = {
      {"nothing registered", nullptr, false, idOk, false, psReadme},
      {"application key, overwrite", AppKey, false, idOk, true, psReadme},
      {"application key, refuse", AppKey, false, idCancel, true, psMessage},
      {"uninstall entry, refuse", SampleEntry.c_str(), false, idCancel, true, psMessage},
      {"uninstall entry without an application key", SampleEntry.c_str(), true, idOk, true, psReadme},
      {"application key not looked at when the script names none", AppKey, true, idCancel, false, psReadme},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TearDown();
    SetUp();
    // The value itself is of no interest; writing it makes the key exist, and that is what the
    // question goes by.
    if (C.Key != nullptr) sim::SetRegistryString(os::rrLocalMachine, C.Key, "X", "1");
    std::vector<std::string> Header = SampleHeader();
    // Element 4 of the header, counted from 0, is the application key.
    if (C.EmptyRegistryKey) Header[4] = "";
    Start({{"Setup.dat", Script({}, Header)}, {"Readme.txt", ReadmeText}});
    sim::AnswerMessageBox(C.Answer);
    Form().NextButton->UserClick();
    const std::vector<std::string> Boxes = TakeMessageBoxes();
    EXPECT_EQ(Boxes, C.Asks ? std::vector<std::string>{Overwrite} : std::vector<std::string>{});
    if (C.Asks) {
      EXPECT_EQ(sim::MessageBoxes().back().Caption, "レジストリ確認");
      EXPECT_EQ(sim::MessageBoxes().back().Flags, unsigned(mbOkCancel));
    }
    EXPECT_EQ(Form().Page(), C.Page);
    if (C.Page == psMessage) {
      EXPECT_EQ(Form().MessageMemo->Text(),
                "インストールできません。\n\n\nアプリケーションが既にインストールされているか、\n"
                "レジストリが壊れている可能性があります。");
    }
    // Has to hold with a key found or not and after either answer.
    EXPECT_EQ(sim::OpenRegistryKeys(), 0);
  }
  // Asking never creates the keys.
  EXPECT_FALSE(sim::RegistryString(os::rrLocalMachine, SampleEntry, "DisplayName").has_value());
}

// The machine is set up so that an ordinary installation would be stopped twice: the registry
// entries raise the overwrite question, and Uninst.exe makes the folder look like another
// application's. With UpdateDir set neither happens, and the folder cannot be changed.
TEST_F(WizardTest, AnUpdateInstallsIntoTheInstalledFolderWithoutAskingAboutTheRegistry) {
  const std::string Installed = "C:\\Program Files\\Sample 3.13\\";
  CreateSimFolder(Installed);
  WriteSimFile(Installed + "Uninst.exe", "MZ");
  sim::SetRegistryString(os::rrLocalMachine, SampleEntry, "UninstallString", Installed + "Uninst.exe");
  sim::SetRegistryString(os::rrLocalMachine, AppKey, "InstallDir", Installed);
  UpdateDir = Installed;
  StartWith({}, false, false);
  Form().NextButton->UserClick();
  EXPECT_TRUE(TakeMessageBoxes().empty());
  ASSERT_EQ(Form().Page(), psPath);
  EXPECT_EQ(Form().PathEdit->Text(), Installed);
  // The casts give the braced list the single element type that the loop needs.
  for (const TControl* Choice : {static_cast<TControl*>(Form().PathEdit), static_cast<TControl*>(Form().DefaultButton),
                                 static_cast<TControl*>(Form().PathButton)})
    EXPECT_FALSE(Choice->Enabled());
  EXPECT_EQ(Form().PathLabel4->Caption(), "更新では、インストールされているフォルダにインストールします。");
  // The uninstaller there is the one this installation replaces.
  Form().NextButton->UserClick();
  EXPECT_FALSE(Form().PathLabel5->Visible()) << Form().PathLabel5->Caption();
  EXPECT_EQ(Form().Page(), psInstalling);
}

// Only the names are compared: the domain before the backslash and letter case do not count, so
// "OTHER\hanako" passes for the user Hanako. A member with nothing after the backslash does not
// match. A failed query raises an error box, while a missing library or function just counts as
// not being an administrator.
TEST_F(WizardTest, AdministratorIsADirectMemberOfTheLocalGroup) {
  using TAnswers = std::vector<sim::TGroupMembersAnswer>;
  struct TCase {
    const char* Name;
    std::function<void()> Machine;
    bool Administrator;
    bool ErrorBox;
  };
  const std::vector<TCase> Cases = {
      {"member", [] {}, true, false},
      {"member in another case and domain",
       [] {
         sim::SetGroupMembers("administrators", {{0, {"OTHER\\hanako"}}});
       },
       true, false},
      {"member without a domain",
       [] {
         sim::SetGroupMembers("administrators", {{0, {"Hanako"}}});
       },
       true, false},
      {"not a member",
       [] {
         sim::SetGroupMembers("administrators", {{0, {"PC\\Administrator", "PC\\"}}});
       },
       false, false},
      {"member on the second page",
       [] {
         // Status 234 comes with a page when more members follow and 0 with the last one, so the
         // check must go on asking.
         sim::SetGroupMembers("administrators", TAnswers{{234, {"PC\\Taro"}}, {0, {"PC\\Hanako"}}});
       },
       true, false},
      {"query fails",
       [] {
         sim::SetGroupMembers("administrators", {{5, {}}});
       },
       false, true},
      {"query fails after a page",
       [] {
         // The failure counts even though the first page came through; a partial list is not taken
         // as an answer.
         sim::SetGroupMembers("administrators", TAnswers{{234, {"PC\\Taro"}}, {5, {}}});
       },
       false, true},
      {"no network library", [this] { SetUpSystem(false, false); }, false, false},
      {"a function missing", [this] { SetUpSystem(true, false); }, false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TearDown();
    SetUp();
    // Runs after SetUp so that a case can replace what SetUp put there; the plain "member" case
    // leaves it alone, and there the user is an administrator.
    C.Machine();
    StartWith({});
    // Taken after the start, so that libraries loaded by then are not counted against the check.
    const int LibrariesBefore = sim::LoadedLibraries();
    Form().NextButton->UserClick();
    const std::vector<std::string> Boxes = TakeMessageBoxes();
    EXPECT_EQ(Boxes, C.ErrorBox ? std::vector<std::string>{GroupError} : std::vector<std::string>{});
    if (C.ErrorBox) {
      EXPECT_EQ(sim::MessageBoxes().back().Caption, "Error");
      EXPECT_EQ(sim::MessageBoxes().back().Flags, unsigned(mbOk));
    }
    EXPECT_EQ(Form().Page(), C.Administrator ? psReadme : psMessage);
    if (!C.Administrator) {
      EXPECT_EQ(Form().MessageMemo->Text(),
                "インストールできません。\n\n\nインストールするにはAdministrator権限が必要です。\n"
                "「完了」をクリックして、インストーラーを終了して下さい。");
    }
    // Has to hold on each way out, also after a failed query or when a function is missing.
    EXPECT_EQ(sim::LoadedLibraries(), LibrariesBefore) << "the library is freed";
    EXPECT_EQ(sim::NetApiBuffersInUse(), 0);
  }
}
