/*
 * Runs a product's installer and then its uninstaller in one process on a simulated machine, and
 * lists that machine as plain lines so that two states can be compared. SetUp() fills the script
 * header and the machine; Install() packs header and records into "Uninst.exe", notes the state in
 * Before and lets the installer finish. Uninstall() then starts the uninstaller and gathers the
 * command lines of started copies in CopiesStarted, from which RunCopy() replays the last. The
 * simulated module name, arguments and process calls are shared by these runs, so Install() comes
 * first and RunCopy() follows an Uninstall() that started a copy.
 */
#include "UninstallFixture.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "Application.h"
#include "Installu.h"
#include "Uninstf.h"
#include "Uninstmain.h"
#include "os/System.h"
#include "sim/Sim.h"
#include "sim/SimGui.h"
#include "sim/SimProcess.h"
#include "sim/SimSystem.h"

namespace {

namespace fs = std::filesystem;

// SetUp() both registers and creates each folder, so they are part of every Machine() listing and
// a removal that went too far would show.
const struct {
  int Csidl;
  const char* Path;
} SystemFolders[] = {
    {38, "C:\\Program Files"},
    {16, "C:\\Users\\Hanako\\Desktop"},
    {2, "C:\\Users\\Hanako\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
    {5, "C:\\Users\\Hanako\\Documents"},
    {26, "C:\\Users\\Hanako\\AppData\\Roaming"},
    {25, "C:\\Users\\Public\\Desktop"},
    {35, "C:\\ProgramData"},
    {36, "C:\\Windows"},
    {37, "C:\\Windows\\System32"},
};

// The words of a command line as the system splits them: quotes group,
// and none of ours holds a quote or ends in a backslash inside one.
std::vector<std::string> Words(const std::string& Line) {
  // For example, "C:\Temp\A.tmp" 101 "C:\Program Files\B", quoted as here, gives three words
  // without their quotes; the space in the last one is kept because Quoted is on there.
  std::vector<std::string> Result;
  std::string Word;
  bool Quoted = false, InWord = false;
  for (const char C : Line) {
    if (C == '"') {
      Quoted = !Quoted;
      // A quote alone starts a word, so "" counts as an empty argument, while several spaces in a
      // row add nothing.
      InWord = true;
    } else if (C == ' ' && !Quoted) {
      if (InWord) Result.push_back(Word);
      Word.clear();
      InWord = false;
    } else {
      Word += C;
      InWord = true;
    }
  }
  // No space follows the last word, so it is added here.
  if (InWord) Result.push_back(Word);
  return Result;
}

}  // namespace

void UninstallTest::SetUp() {
  RunTest::SetUp();
  sim::SetOsVersion({os::opNt, 10, 0});
  for (const auto& Folder : SystemFolders) {
    sim::SetSpecialFolder(Folder.Csidl, Folder.Path);
    CreateSimFolder(Folder.Path);
  }
  // What a machine holds of others: all of it stays.
  sim::SetRegistryString(os::rrLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                         "C:\\Program Files");
  sim::SetRegistryString(os::rrLocalMachine, UninstallKey("OTHER"), "DisplayName", "Other");
  sim::SetRegistryString(os::rrCurrentUser, "Software\\Other", "Memo", "other's");
  // The name is that of the script's custom slot 2 and the key that of slots 0 and 1: removing by
  // name alone, or dropping the whole key, would lose this value and show in Difference().
  sim::SetRegistryString(os::rrCurrentUser, "Software\\Zovetria\\Demo", "Never", "the user's");
  // clang-format off
  Header = {
      "DEMO", "0", "1", os::Utf8ToCp932("デモ"), "Zovetria\\Demo", "Zovetria", "1", "0", "<PROGRAMFILES>Zovetria\\Demo",
      "<PROGRAMS>Zovetria Demo\\Demo", "<INSTALLDIR>Demo.exe",
      "<DESKTOP>Demo", "<INSTALLDIR>Demo.exe",
      "<INSTALLDIR>Links\\Readme", "<INSTALLDIR>Readme.txt",
      "", "", "", "", "", "", "", "", "", "",                       // shortcut slots 3 to 7
      "2", "Software\\Zovetria\\Demo",                              // RegRoot, RegSubKey
      "Folder", "1", "<INSTALLDIR>Sub\\", "Memo", "0", "memo",     // custom values 0 and 1
      "Never", "2", "not written", "", "0", "",                    // 2 writes nothing
      "", "0", "",                                                  // RunPath, RunConfirm, RunCaption
  };
  // clang-format on
  UseFiles(SampleFiles());
  PutSelfExtractPack(SampleFiles());
}

void UninstallTest::TearDown() {
  // Uninstall() frees its form itself; one is left here when a run broke off before that. Deleting
  // null does nothing.
  delete UninstallForm;
  UninstallForm = nullptr;
  RunTest::TearDown();
}

// Put together anew at each call, so a test may change Header or Records first and get the script
// of another version.
std::string UninstallTest::Script() const {
  std::vector<std::string> Lines = Header;
  Lines.insert(Lines.end(), Records.begin(), Records.end());
  return JoinLines(Lines);
}

void UninstallTest::Install() {
  MainEntries = {{"Uninst.exe", MakePack({{"Setup.dat", Script()}})}};
  Start();
  // Taken between Start() and RunIdle(): what Start() leaves on the machine counts as there
  // before, what the installation adds does not.
  Before = Machine();
  sim::RunIdle();
  // A failed ASSERT_ leaves only this function; the calling test goes on unless it checks for that
  // itself.
  ASSERT_EQ(Page(), "インストールが完了しました。" + FinishLines);
  delete InstallForm;
  InstallForm = nullptr;
  delete InstData;
  InstData = nullptr;
}

int UninstallTest::Uninstall(const std::vector<std::string>& Arguments,
                             const std::function<void(TUninstallForm&)>& RunForm) {
  sim::SetModuleFileName(Uninstaller);
  sim::SetCommandArguments(Arguments);
  // The list of calls grows over all runs of a test; only those from this index on belong to this
  // run.
  const size_t CallsBefore = sim::ProcessCalls().size();
  // The function is called only when the run gets as far as its window, so a silent, refused or
  // cancelled run never reaches RunForm.
  const int Code = RunUninstaller([&] {
    Application->CreateForm(UninstallForm);
    UninstallForm->Show();
    sim::RunIdle();
    if (RunForm) RunForm(*UninstallForm);
    delete UninstallForm;
    UninstallForm = nullptr;
  });
  for (size_t I = CallsBefore; I < sim::ProcessCalls().size(); ++I) {
    const std::string& Call = sim::ProcessCalls()[I];
    // "StartProcess " has 13 characters; what follows is the command line as it was started,
    // quotes included. Searching with rfind from 0 matches at the start of the call only.
    if (Call.rfind("StartProcess ", 0) == 0) CopiesStarted.push_back(Call.substr(13));
  }
  return Code;
}

bool UninstallTest::RunCopy() {
  if (CopiesStarted.empty()) return false;
  const std::vector<std::string> Line = Words(CopiesStarted.back());
  // The first word is the program, the others its arguments. The entry stays in CopiesStarted, so
  // a second call would run the same copy again.
  sim::SetModuleFileName(Line[0]);
  sim::SetCommandArguments(std::vector<std::string>(Line.begin() + 1, Line.end()));
  EXPECT_EQ(RunUninstaller([] { ADD_FAILURE() << "the copy shows no window"; }), 0);
  return true;
}

// Names only: a file whose contents changed gives the same line as before, so tests that care read
// the file.
std::vector<std::string> UninstallTest::Machine() {
  std::vector<std::string> Lines;
  // One level above drive C, so that each line starts with its drive, as in "C/Logs/Demo.log".
  const fs::path Root = fs::u8path(sim::HostPath("C:\\")).parent_path();
  for (const auto& Entry : fs::recursive_directory_iterator(Root)) {
    const std::u8string Name = fs::relative(Entry.path(), Root).u8string();
    Lines.push_back(std::string(Name.begin(), Name.end()) + (Entry.is_directory() ? "/" : ""));
  }
  // The directory iterator promises no order, hence the sort. The registry lines follow unsorted,
  // in the order the sim lists them.
  std::sort(Lines.begin(), Lines.end());
  for (const std::string& Line : sim::RegistryListing()) Lines.push_back("registry " + Line);
  return Lines;
}

std::vector<std::string> UninstallTest::Difference(const std::vector<std::string>& A,
                                                   const std::vector<std::string>& B) {
  // The sets serve the lookup; the result keeps the order of A, then that of B. A line that occurs
  // twice in one list and once in the other is no difference.
  const std::set<std::string> InA(A.begin(), A.end()), InB(B.begin(), B.end());
  std::vector<std::string> Result;
  for (const std::string& Line : A)
    if (!InB.count(Line)) Result.push_back("- " + Line);
  for (const std::string& Line : B)
    if (!InA.count(Line)) Result.push_back("+ " + Line);
  return Result;
}
