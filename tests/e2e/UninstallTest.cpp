// The real Uninst.exe under Wine, after the real Setup.exe installed its
// product: an install and uninstall of both layouts leaves the prefix's
// files and registry as they were, but for a file the user made; what
// cannot go stays and is listed, and goes on a second try; a damaged
// script or an install folder edited to a system folder removes nothing;
// the silent run's exit codes and log; one uninstaller at a time; and an
// update over the older version, whose files the uninstaller removes too.
// The fixtures' uninstallers carry their scripts (run.cmake, fixture/run/Uninst*.dat.in).

#include <gtest/gtest.h>

#include <io.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "Encoding.h"
#include "Installu.h"
#include "Registry.h"
#include "RunSteps.h"
#include "Streams.h"
#include "UninstIds.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;
using TLines = std::vector<std::string>;

const char* const WizardCaption = "片付け試験 インストーラー";
const char* const UninstallerCaption = "片付け試験 アンインストーラー";
const char* const Question = "片付け試験をアンインストールしますか？";
constexpr int CsidlProgramFiles = 38;
constexpr int RunTimeoutMs = 120000;

std::string ProductFolder() { return SpecialFolder(CsidlProgramFiles) + "片付け試験\\"; }
std::string SfxFolder() { return ProductFolder() + "SFX\\"; }
std::string DisksFolder() { return ProductFolder() + "DISKS\\"; }

// Removes a key left empty by an earlier scenario, as a machine that never
// had the product has none.
void DeleteKeyWhenEmpty(os::TRegistryRoot Root, const std::string& Key) {
  TRegistry Registry;
  Registry.SetRootKey(Root);
  TRegKeyInfo Info;
  if (Registry.OpenKey(Key, false) && Registry.GetKeyInfo(Info) && Info.NumSubKeys == 0 && Info.NumValues == 0)
    Registry.DeleteKey(Key);
}

void ForgetProducts() {
  ForgetProduct("UNINST_SFX", "E2E\\UNINST_SFX", SfxFolder());
  ForgetProduct("UNINST_DISKS", "E2E\\UNINST_DISKS", DisksFolder());
  std::error_code Ignored;
  fs::remove_all(fs::u8path(ProductFolder()), Ignored);
  std::system("reg delete \"HKCU\\Software\\E2E\\UninstSfx\" /f >nul 2>&1");
  DeleteKeyWhenEmpty(HKEY_CURRENT_USER, "Software\\E2E");
  DeleteKeyWhenEmpty(HKEY_LOCAL_MACHINE, "SOFTWARE\\E2E");
}

// The system's restart, as far as a prefix has one: Wine deletes what
// waits for it, such as the temporary copies of the installer and the
// uninstaller.
void Restart() { ASSERT_EQ(std::system("wineboot -r"), 0); }

// A registry exported by reg.exe (UTF-16), as "key | value" lines.
TLines RegistryLines(const std::string& Root) {
  const std::string File = Places().Work + "export.reg";
  const std::string Command = "reg export " + Root + " \"" + File + "\" /y >nul 2>&1";
  EXPECT_EQ(std::system(Command.c_str()), 0) << Command;
  const std::string Bytes = ReadFile(File);
  std::u16string Units(Bytes.size() / 2, u'\0');
  for (size_t I = 0; I < Units.size(); ++I) Units[I] = char16_t(uint8_t(Bytes[2 * I]) | uint8_t(Bytes[2 * I + 1]) << 8);
  TLines Lines;
  std::string Key, Value;
  size_t Start = 0;
  const std::string Text = Utf16ToUtf8(Units);
  while (Start < Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Start, End - Start);
    Start = End + 1;
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Value += Line;
    if (!Value.empty() && Value.back() == '\\' && Value.front() != '[') {  // continued on the next line
      Value.pop_back();
      continue;
    }
    if (!Value.empty() && Value.front() == '[') {
      Key = Value;
      Lines.push_back(Key);
    } else if (!Value.empty() && Value.front() != ';' && !Key.empty()) {
      Lines.push_back(Key + " | " + Value);
    }
    Value.clear();
  }
  return Lines;
}

// What Wine itself changes while programs run, whatever they do: its own
// settings and caches, the volatile parts of the user's key, and the times
// its shell keeps.
bool IsWinesOwn(const std::string& Line) {
  for (const char* Part : {"\\Software\\Wine\\", "\\Volatile Environment", "\\Explorer\\", "\\ShellNoRoam",
                           "\\Control\\Session Manager]", "[HKEY_LOCAL_MACHINE\\System\\", "\\MuiCache"})
    if (Line.find(Part) != std::string::npos) return true;
  return false;
}

// Every file and folder of drive C and every registry key and value, less
// what Wine itself changes.
TLines Snapshot() {
  TLines Lines;
  std::error_code Error;
  const auto Options = fs::directory_options::skip_permission_denied;
  for (auto Entry = fs::recursive_directory_iterator(fs::u8path("C:\\"), Options, Error);
       Entry != fs::recursive_directory_iterator(); Entry.increment(Error)) {
    const std::u8string Name = Entry->path().u8string();
    Lines.push_back(std::string(Name.begin(), Name.end()) + (Entry->is_directory() ? "\\" : ""));
  }
  std::erase_if(Lines, [](const std::string& Line) {
    // Wine's own logs, caches and fonts, and the temporary folders Wine and the shell use.
    return Line.find("\\windows\\") != std::string::npos || Line.find("\\Temp\\") != std::string::npos;
  });
  for (const char* Root : {"HKLM", "HKCU"})
    for (std::string& Line : RegistryLines(Root))
      if (!IsWinesOwn(Line)) Lines.push_back(std::move(Line));
  std::sort(Lines.begin(), Lines.end());
  return Lines;
}

TLines Difference(const TLines& Before, const TLines& After) {
  const std::set<std::string> InBefore(Before.begin(), Before.end()), InAfter(After.begin(), After.end());
  TLines Result;
  for (const std::string& Line : Before)
    if (!InAfter.count(Line)) Result.push_back("- " + Line);
  for (const std::string& Line : After)
    if (!InBefore.count(Line)) Result.push_back("+ " + Line);
  return Result;
}

std::string Joined(const TLines& Lines) {
  std::string Text;
  for (const std::string& Line : Lines) Text += Line + "\n";
  return Text;
}

// Waits until no temporary copy of an installer or uninstaller runs.
void WaitForCopies() {
  WaitUntil("the temporary copy to end", StepTimeoutMs, [] {
    for (const driver::TProcessInfo& P : driver::RunningProcesses())
      if (IsTemporaryCopy(P.ImagePath)) return false;
    return true;
  });
}

// Installs a fixture through its wizard, as a user, inserting disk 2 when
// asked. Returns the install folder.
std::string InstallByWizard(const std::string& Kind, bool SelfExtract, const std::string& ShotPrefix = "") {
  const std::string Folder = PrepareRun(Kind, SelfExtract);
  if (!SelfExtract) CopyFile(RunFixture(Kind) + "Data1.pak", Folder + "Data1.pak");
  TWindow Form = StartRunWizard(Folder, WizardCaption);
  const std::string Install = WalkToDestination(Form, ShotPrefix);
  StartInstalling(Form);
  if (!SelfExtract) {
    TWindow Prompt = WaitForMessageBox("the prompt for disk 2");
    CopyFile(RunFixture(Kind) + "Data2.pak", Folder + "Data2.pak");
    Answer(Prompt, driver::IdOk);
  }
  EXPECT_EQ(WaitForFinish(Form, RunTimeoutMs), SuccessText);
  FinishWizard(Form);
  WaitForCopies();
  return Install;
}

// The lines of a log the uninstaller wrote (UTF-8, CR LF).
TLines LogLines(const std::string& Path) {
  TLines Lines;
  std::istringstream Text(ReadFile(Path));
  for (std::string Line; std::getline(Text, Line);) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Lines.push_back(Line);
  }
  return Lines;
}

// Runs Uninst.exe of Install with Arguments, as a script does, and waits
// for it and its temporary copy. Returns the exit code, and in Log its log
// (the one Arguments name, else one of its own).
unsigned long RunUninstaller(const std::string& Install, std::string Arguments, TLines& Log) {
  const std::string OwnLog = Places().Work + "last-uninstall.log";
  if (Arguments.find("/LOG=") == std::string::npos) Arguments += " \"/LOG=" + OwnLog + "\"";
  driver::TProcess Process = driver::StartProgram(Install + "Uninst.exe", Places().Work, Arguments);
  if (Process == nullptr) throw TWaitFailed("could not start " + Install + "Uninst.exe: " + driver::StartError());
  const bool Ended = driver::WaitForExit(Process, RunTimeoutMs);
  const unsigned long Code = driver::ExitCodeOf(Process);
  driver::CloseProcess(Process);
  if (!Ended) throw TWaitFailed("the uninstaller did not end");
  WaitForCopies();
  const size_t Start = Arguments.find("/LOG=") + 5;
  Log = LogLines(Arguments.substr(Start, Arguments.find('"', Start) - Start));
  return Code;
}

// The question of an uninstaller just started, answered Yes, and its window
// once it shows how the removal ended.
TWindow AnswerYes(const std::string& Shot) {
  TWindow Box = WaitForMessageBox("the uninstaller's question");
  EXPECT_EQ(driver::MessageBoxText(Box), Question);
  EXPECT_EQ(TextOf(Box), UninstallerCaption);
  if (!Shot.empty()) Screenshot(Shot, Box);
  Answer(Box, driver::IdYes);
  TWindow Form = WaitForTopWindow("OxForm", UninstallerCaption, StartTimeoutMs);
  WaitUntil("the end of the removal", RunTimeoutMs, [&] { return driver::IsEnabled(Control(Form, ucFinishButton)); });
  EXPECT_TRUE(driver::IsVisible(Control(Form, ucMessagePanel)));
  EXPECT_FALSE(driver::IsVisible(Control(Form, ucProgressPanel)));
  return Form;
}

// Presses "完了(&F)" and waits for the uninstaller and its copy to end.
void Finish(TWindow Form) {
  EXPECT_EQ(TextOf(Control(Form, ucFinishButton)), "完了(&F)");
  const unsigned long Uninstaller = driver::ProcessIdOf(Form);
  Click(Control(Form, ucFinishButton));
  WaitForEnd(Uninstaller, "the uninstaller to end");
  WaitForCopies();
}

std::string Stayed(TWindow Form) {
  const TWindow List = Control(Form, ucStayedMemo);
  return driver::IsVisible(List) ? TextOf(List) : "";
}

bool Contains(const TLines& Lines, const std::string& Line) {
  return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

const std::string CompleteText =
    "アンインストールが完了しました。\n\n\n「完了」をクリックして、アンインストーラーを終了して下さい。";
const std::string UserFilesText =
    "アンインストールが完了しました。\n\n以下のものは削除せずに残しました。\n"
    "「完了」をクリックして、アンインストーラーを終了して下さい。";
const std::string StaysText =
    "アンインストールを完了できませんでした。\n\n以下のものを削除できませんでした。"
    "原因を取り除いてから、もう一度アンインストールして下さい。\n"
    "「完了」をクリックして、アンインストーラーを終了して下さい。";
const std::string UserFilesReason = "インストール後に作成されたファイルがあるため残しました。";

class Uninstall : public TInstallerScenario {
protected:
  void SetUp() override { ForgetProducts(); }
  void TearDown() override {
    TInstallerScenario::TearDown();
    ForgetProducts();
  }
};

TEST_F(Uninstall, BothLayoutsLeaveThePrefixAsItWasButForTheUsersFile) {
  Restart();
  const TLines Before = Snapshot();

  // Self-extracting, uninstalled from its own folder, as from the list of programs.
  const std::string Sfx = InstallByWizard("uninst-sfx", true);
  ASSERT_EQ(Sfx, SfxFolder());
  std::ofstream(fs::u8path(Sfx + "Data\\メモ.txt")) << "the user's own";
  driver::CloseProcess(driver::StartProgram(Sfx + "Uninst.exe", Places().Work));
  TWindow Form = AnswerYes("uninstall-question");
  EXPECT_EQ(TextOf(Control(Form, ucMessageMemo)), UserFilesText);
  EXPECT_EQ(Stayed(Form),
            Sfx + "Data\n  " + UserFilesReason + "\n" + ProductFolder() + "SFX\n  " + UserFilesReason + "\n");
  Screenshot("uninstall-user-files", Form);
  Finish(Form);
  EXPECT_FALSE(FileExists(Sfx + "Uninst.exe"));
  EXPECT_EQ(LocalMachineString(UninstallKey("UNINST_SFX"), "DisplayName"), "<none>");

  // Two disks, uninstalled by starting its Setup.exe again.
  const std::string Disks = InstallByWizard("uninst-disks", false);
  ASSERT_EQ(Disks, DisksFolder());
  EXPECT_EQ(LocalMachineString("SOFTWARE\\E2E\\UNINST_DISKS\\Settings", "Language"), "ja");
  driver::CloseProcess(StartInstaller(Places().Work + "uninst-disks\\"));
  Form = AnswerYes("");
  EXPECT_EQ(TextOf(Control(Form, ucMessageMemo)), CompleteText);
  EXPECT_EQ(Stayed(Form), "");
  Screenshot("uninstall-complete", Form);
  Finish(Form);
  EXPECT_FALSE(FolderExists(Disks));

  Restart();
  EXPECT_EQ(Joined(Difference(Before, Snapshot())),
            Joined({"+ " + ProductFolder(), "+ " + Sfx, "+ " + Sfx + "Data\\", "+ " + Sfx + "Data\\メモ.txt"}));

  // Once removed, the product installs again: its Setup.exe shows the wizard.
  TWindow Wizard = StartRunWizard(Places().Work + "uninst-sfx\\", WizardCaption);
  ExpectPage(Wizard, WelcomePage);
  Answer(ClickForMessageBox(Control(Wizard, wcCancelButton)), driver::IdOk);
  FinishWizard(Wizard);
}

TEST_F(Uninstall, WhatCannotGoStaysListedAndGoesOnTheNextTry) {
  const std::string Install = InstallByWizard("uninst-sfx", true);
  const std::string Log = Places().Work + "uninstall.log";
  fs::remove(fs::u8path(Log));
  {
    TFileStream InUse(Install + "Docs\\Deep\\Note.txt", fmOpenRead);  // held by another program
    ASSERT_EQ(_wchmod(fs::u8path(Install + "Docs\\Readme.txt").c_str(), _S_IREAD), 0);
    ASSERT_TRUE(fs::remove(fs::u8path(Install + "Data\\Level.dat")));

    TLines Lines;
    EXPECT_EQ(RunUninstaller(Install, "/S \"/LOG=" + Log + "\"", Lines), 2u) << Joined(Lines);
    EXPECT_TRUE(Contains(Lines, "残存: " + Install + "Docs\\Deep\\Note.txt（使用中のため削除できませんでした。）"));
    EXPECT_TRUE(Contains(Lines, "残存: " + Install + "Docs\\Readme.txt（読み取り専用のため削除しませんでした。）"));
    EXPECT_TRUE(Contains(Lines, "なし: " + Install + "Data\\Level.dat"));
    EXPECT_TRUE(Contains(Lines, "削除: " + Install + "App.exe"));
    EXPECT_FALSE(FileExists(Install + "App.exe"));
    EXPECT_TRUE(FileExists(Install + "Uninst.exe"));
    EXPECT_EQ(LocalMachineString(UninstallKey("UNINST_SFX"), "UninstallString"), Install + "Uninst.exe");
    EXPECT_EQ(CurrentUserString("Software\\E2E\\UninstSfx", "Folder"), "<none>");

    // With a window, the same page says what stayed and why.
    driver::CloseProcess(driver::StartProgram(Install + "Uninst.exe", Places().Work));
    TWindow Form = AnswerYes("");
    EXPECT_EQ(TextOf(Control(Form, ucMessageMemo)), StaysText);
    const std::string Left = "  削除できなかったファイルがあるため残しました。\n";
    EXPECT_EQ(Stayed(Form), Install + "Docs\\Readme.txt\n  読み取り専用のため削除しませんでした。\n" + Install +
                                "Docs\\Deep\\Note.txt\n  使用中のため削除できませんでした。\n" + Install +
                                "Docs\\Deep\n" + Left + Install + "Docs\n" + Left + ProductFolder() + "SFX\n" + Left);
    Screenshot("uninstall-stayed", Form);
    Finish(Form);
  }
  // The program let go of its file and the attribute is off: the next try
  // removes the rest, and a file the user made meanwhile stays.
  ASSERT_EQ(_wchmod(fs::u8path(Install + "Docs\\Readme.txt").c_str(), _S_IREAD | _S_IWRITE), 0);
  std::ofstream(fs::u8path(Install + "Mine.txt")) << "the user's own";
  TLines Lines;
  EXPECT_EQ(RunUninstaller(Install, "/S \"/LOG=" + Log + "\"", Lines), 1u) << Joined(Lines);
  EXPECT_TRUE(Contains(Lines, "残存: " + ProductFolder() + "SFX（" + UserFilesReason + "）"));
  EXPECT_TRUE(Contains(Lines, "削除: " + Install + "Uninst.exe")) << "the copy's line";
  EXPECT_FALSE(FolderExists(Install + "Docs"));
  EXPECT_FALSE(FileExists(Install + "Uninst.exe"));
  EXPECT_TRUE(FileExists(Install + "Mine.txt"));
  EXPECT_EQ(LocalMachineString(UninstallKey("UNINST_SFX"), "UninstallString"), "<none>");
}

TEST_F(Uninstall, ADamagedScriptOrASystemFolderRemovesNothing) {
  const std::string Install = InstallByWizard("uninst-sfx", true);
  const TLines Installed = Snapshot();
  const struct {
    const char* Name;
    const char* Shot;
    std::function<void()> Break;
    std::function<void()> Mend;
    std::string Text;
  } Cases[] = {
      {"an install folder edited to the Windows folder", "uninstall-refused-folder",
       [] {
         TRegistry Registry;
         Registry.SetRootKey(HKEY_LOCAL_MACHINE);
         ASSERT_TRUE(Registry.OpenKey("SOFTWARE\\E2E\\UNINST_SFX", false));
         Registry.WriteString("InstallDir", "C:\\windows\\");
       },
       [&] {
         TRegistry Registry;
         Registry.SetRootKey(HKEY_LOCAL_MACHINE);
         ASSERT_TRUE(Registry.OpenKey("SOFTWARE\\E2E\\UNINST_SFX", false));
         Registry.WriteString("InstallDir", Install);
       },
       "アンインストールできません。\n\nインストール先「C:\\windows\\」はシステムのフォルダです。\n"
       "レジストリが壊れている可能性があります。"},
      {"a damaged script", "uninstall-refused-script",
       [&] {
         std::string Program = ReadFile(Install + "Uninst.exe");
         ASSERT_GT(Program.size(), 40u);
         Program[Program.size() - 40] ^= 0x20;  // inside the carried pack
         std::ofstream Out(fs::u8path(Install + "Uninst.exe"), std::ios::binary);
         Out << Program;
         Out.close();
         ASSERT_TRUE(Out) << "the uninstaller cannot be rewritten";
       },
       [&] { CopyFile(RunFixture("uninst-sfx") + "Uninst.exe", Install + "Uninst.exe"); },
       "アンインストールできません。\n\nアンインストール情報が壊れています。"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    C.Break();
    TLines Lines;
    EXPECT_EQ(RunUninstaller(Install, "/S", Lines), 3u) << Joined(Lines);
    driver::TProcess Process = driver::StartProgram(Install + "Uninst.exe", Places().Work);
    ASSERT_NE(Process, nullptr) << driver::StartError();
    TWindow Box = WaitForMessageBox("the refusal");
    EXPECT_EQ(driver::MessageBoxText(Box), C.Text);
    Screenshot(C.Shot, Box);
    Answer(Box, driver::IdOk);
    EXPECT_TRUE(driver::WaitForExit(Process, StepTimeoutMs));
    EXPECT_EQ(driver::ExitCodeOf(Process), 3u);
    driver::CloseProcess(Process);
    C.Mend();
    EXPECT_EQ(Joined(Difference(Installed, Snapshot())), "");
  }
}

TEST_F(Uninstall, OneUninstallerAtATime) {
  const std::string Install = InstallByWizard("uninst-sfx", true);
  driver::TProcess Processes[] = {driver::StartProgram(Install + "Uninst.exe", Places().Work),
                                  driver::StartProgram(Install + "Uninst.exe", Places().Work)};
  WaitUntil("one of the two to end", StartTimeoutMs,
            [&] { return driver::WaitForExit(Processes[0], 0) || driver::WaitForExit(Processes[1], 0); });
  const int Ended = driver::WaitForExit(Processes[0], 0) ? 0 : 1;
  EXPECT_EQ(driver::ExitCodeOf(Processes[Ended]), 4u);
  TWindow Box = WaitForMessageBox("the question");
  EXPECT_EQ(driver::MessageBoxText(Box), Question);
  Answer(Box, driver::IdNo);
  EXPECT_TRUE(driver::WaitForExit(Processes[1 - Ended], StepTimeoutMs));
  EXPECT_EQ(driver::ExitCodeOf(Processes[1 - Ended]), 5u);
  for (driver::TProcess Process : Processes) driver::CloseProcess(Process);
  EXPECT_TRUE(FileExists(Install + "App.exe")) << "No removes nothing";
}

TEST_F(Uninstall, AnUpdateInstallsOverTheOlderVersionAndBothVersionsFilesGo) {
  const std::string Install = InstallByWizard("uninst-sfx", true);
  const std::string Folder = PrepareRun("uninst-v2", true);
  driver::CloseProcess(StartInstaller(Folder));
  TWindow Box = WaitForMessageBox("the update question");
  EXPECT_EQ(driver::MessageBoxText(Box),
            "「片付け試験」のバージョン1.0がインストールされています。\nバージョン2.0に更新しますか？");
  Screenshot("update-question", Box);
  Answer(Box, driver::IdOk);
  TWindow Form = WaitForTopWindow("OxForm", WizardCaption, StartTimeoutMs);
  EXPECT_EQ(WalkToDestination(Form, ""), Install);
  EXPECT_FALSE(driver::IsEnabled(Control(Form, wcPathEdit)));
  EXPECT_FALSE(driver::IsEnabled(Control(Form, wcPathButton)));
  Screenshot("update-destination", Form);
  StartInstalling(Form);
  EXPECT_EQ(WaitForFinish(Form, RunTimeoutMs), SuccessText);
  FinishWizard(Form);
  EXPECT_TRUE(FileExists(Install + "New\\New.txt"));
  EXPECT_TRUE(FileExists(Install + "Docs\\Deep\\Note.txt")) << "the older version's file stays until uninstalled";
  EXPECT_TRUE(FileExists(Install + "Uninst1.pak"));
  EXPECT_EQ(LocalMachineString(UninstallKey("UNINST_SFX"), "DisplayVersion"), "2.0");

  TLines Lines;
  EXPECT_EQ(RunUninstaller(Install, "/S", Lines), 0u) << Joined(Lines);
  EXPECT_FALSE(FolderExists(ProductFolder()));
  EXPECT_EQ(LocalMachineString(UninstallKey("UNINST_SFX"), "DisplayName"), "<none>");
  EXPECT_EQ(LocalMachineString("SOFTWARE\\E2E\\UNINST_SFX", "InstallDir"), "<none>");
}

}  // namespace
