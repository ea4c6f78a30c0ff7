/*
 * Drives a real installer through its windows and reads back what it left on the machine. A
 * scenario calls the steps in order: ForgetProduct clears old traces, PrepareRun lays out a
 * folder, StartRunWizard returns the form, and WalkToDestination, StartInstalling, WaitForFinish
 * and FinishWizard each begin on the page the step before left showing. The file and registry
 * readers then return plain strings to compare. Paths are UTF-8, and returned folders end in a
 * backslash so that names can be appended directly.
 */
#include "RunSteps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Installu.h"
#include "Registry.h"
#include "os/Shell.h"

namespace e2e {

namespace fs = std::filesystem;

const std::string SuccessText =
    "インストールが完了しました。\n\n\n「完了」をクリックして、インストーラーを終了して下さい。";
const std::string StoppedText =
    "インストールを中断しました。\n\n\n「完了」をクリックして、インストーラーを終了して下さい。";

namespace {

// The command's result is dropped and its output discarded, so a key that does not exist is no
// failure.
void DeleteKey(const std::string& Key) {
  // The registry object of the platform writes but does not delete keys.
  const std::string Command = "reg delete \"HKLM\\" + Key + "\" /f >nul 2>&1";
  std::system(Command.c_str());
}

std::string ReadValue(os::TRegistryRoot Root, const std::string& Key, const std::string& Name) {
  TRegistry Registry;
  Registry.SetRootKey(Root);
  // Tells a missing key from a key without the value, which lets a scenario check that no
  // uninstall entry was made at all.
  if (!Registry.OpenKey(Key, false)) return "<none>";
  return Registry.ReadString(Name);
}

// Clicks a button whose handler may ask a question: the box, or nullptr
// once the handler returned without one.
TWindow ClickMaybeAsking(TWindow Button) {
  driver::TPendingClick Pending(Button);
  if (!Pending.Sent()) throw TWaitFailed("could not click " + TextOf(Button));
  TWindow Box = nullptr;
  // Ends on whichever comes first, the box or the handler's return. A wait for the box alone would
  // time out whenever no question is asked.
  WaitUntil("the click on " + TextOf(Button), StepTimeoutMs,
            [&] { return (Box = driver::FindMessageBox()) != nullptr || Pending.Handled(); });
  return Box;
}

}  // namespace

std::string RunFixture(const std::string& Kind) { return Places().Fixtures + "run\\" + Kind + "\\"; }

// Removing a missing To is no error, but a missing From throws after To has already gone.
void CopyFile(const std::string& From, const std::string& To) {
  fs::remove(fs::u8path(To));  // copy_file's overwrite option fails here when To exists
  fs::copy_file(fs::u8path(From), fs::u8path(To));
}

std::string PrepareRun(const std::string& Kind, bool SelfExtract) {
  const std::string Folder = Places().Work + Kind + "\\";
  std::error_code Ignored;
  fs::remove_all(fs::u8path(Folder), Ignored);  // left by an earlier scenario on the same fixture
  fs::create_directories(fs::u8path(Folder));
  CopyFile(RunFixture(Kind) + "Setup.pak", Folder + "Setup.pak");
  std::ofstream Setup(fs::u8path(Folder + "Setup.exe"), std::ios::binary);
  // The data pack is written straight after the last byte of the executable, with no padding
  // between them. The stream closes when the function returns, so the file is complete before a
  // caller starts it.
  Setup << ReadFile(Places().Setup);
  if (SelfExtract) Setup << ReadFile(RunFixture(Kind) + "Data.pak");
  return Folder;
}

TWindow StartRunWizard(const std::string& Folder, const std::string& Caption) {
  // The process handle is not needed: the wizard is found by its caption, and it may belong to
  // another process than the one started, as a multi-file installer goes on from a temporary copy.
  driver::CloseProcess(StartInstaller(Folder));
  return WaitForTopWindow("OxForm", Caption, StartTimeoutMs);
}

void WaitForEnd(unsigned long Program, const std::string& What) {
  WaitUntil(What, StepTimeoutMs, [&] {
    // Takes a new process list at each poll; the wait is over once no entry has the id.
    for (const driver::TProcessInfo& P : driver::RunningProcesses())
      if (P.Id == Program) return false;
    return true;
  });
}

void FinishWizard(TWindow Form) {
  // Read before the click, because the window that leads to the process is gone once the installer
  // ends.
  const unsigned long Installer = driver::ProcessIdOf(Form);
  Click(Control(Form, wcNextButton));
  WaitForEnd(Installer, "the installer to end");
}

void ForgetProduct(const std::string& ProductId, const std::string& RegistryKey, const std::string& InstallFolder) {
  DeleteKey(UninstallKey(ProductId));
  DeleteKey("SOFTWARE\\" + RegistryKey);
  std::error_code Ignored;
  fs::remove_all(fs::u8path(InstallFolder), Ignored);
}

std::string WalkToDestination(TWindow Form, const std::string& ShotPrefix) {
  auto Shot = [&](const std::string& Page) {
    if (!ShotPrefix.empty()) Screenshot(ShotPrefix + Page, Form);
  };
  ExpectPage(Form, WelcomePage);
  Shot("welcome");
  Click(Control(Form, wcNextButton));
  // The read-me and licence pages are optional, so the panel now visible decides whether another
  // click on Next is due.
  if (driver::IsVisible(Control(Form, wcReadmePanel))) {
    Shot("readme");
    Click(Control(Form, wcNextButton));
  }
  if (driver::IsVisible(Control(Form, wcLicensePanel))) {
    Click(Control(Form, wcLicenseAgree));
    Shot("license");
    Click(Control(Form, wcNextButton));
  }
  ExpectPage(Form, PathPage);
  Shot("path");
  return TextOf(Control(Form, wcPathEdit));
}

void StartInstalling(TWindow Form) {
  // The question comes only for a folder that does not exist yet; without a box the click has
  // already been handled.
  if (TWindow Question = ClickMaybeAsking(Control(Form, wcNextButton))) {
    EXPECT_EQ(driver::MessageBoxText(Question), "指定されたフォルダは存在しません。作成して宜しいですか？");
    Answer(Question, driver::IdOk);
  }
  WaitUntil("the progress page", StepTimeoutMs, [&] { return driver::IsVisible(Control(Form, wcInstallPanel)); });
}

std::string WaitForFinish(TWindow Form, int TimeoutMs) {
  WaitUntil("the end of the run", TimeoutMs, [&] {
    // Both conditions are needed: the message page must show, and its button must be ready for
    // FinishWizard to press.
    return driver::IsVisible(Control(Form, wcMessagePanel)) && driver::IsEnabled(Control(Form, wcNextButton));
  });
  return TextOf(Control(Form, wcMessageMemo));
}

TWindow WaitForMessageBox(const std::string& What) {
  TWindow Box = nullptr;
  WaitUntil(What, StepTimeoutMs, [&] { return (Box = driver::FindMessageBox()) != nullptr; });
  return Box;
}

std::string ReadFile(const std::string& Path) {
  std::ifstream File(fs::u8path(Path), std::ios::binary);
  std::ostringstream Text;
  Text << File.rdbuf();
  return Text.str();
}

bool FileExists(const std::string& Path) { return fs::is_regular_file(fs::u8path(Path)); }
bool FolderExists(const std::string& Path) { return fs::is_directory(fs::u8path(Path)); }

std::string SpecialFolder(int Csidl) {
  std::string Path;
  if (!os::GetSpecialFolderPath(0, Csidl, Path))
    throw TWaitFailed("the system names no folder " + std::to_string(Csidl));
  return Path + "\\";
}

std::string LocalMachineString(const std::string& Key, const std::string& Name) {
  return ReadValue(HKEY_LOCAL_MACHINE, Key, Name);
}

std::string LocalMachineInteger(const std::string& Key, const std::string& Name) {
  // The registry object of the platform reads strings only.
  const std::string Answer = Places().Work + "reg-query.txt";
  const std::string Command = "reg query \"HKLM\\" + Key + "\" /v " + Name + " > \"" + Answer + "\" 2>nul";
  std::system(Command.c_str());
  std::istringstream Lines(ReadFile(Answer));
  for (std::string Line; std::getline(Lines, Line);) {
    // A line such as "VersionMajor REG_DWORD 0x2" splits into three words and returns "0x2". The
    // line naming the key does not match Name and is passed over.
    std::istringstream Words(Line);
    std::string Found, Type, Value;
    if (Words >> Found >> Type >> Value && Found == Name && Type == "REG_DWORD") return Value;
  }
  return "";
}

std::string CurrentUserString(const std::string& Key, const std::string& Name) {
  return ReadValue(HKEY_CURRENT_USER, Key, Name);
}

}  // namespace e2e
