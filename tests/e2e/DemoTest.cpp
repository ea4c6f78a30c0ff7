// The demo's installer (examples/demo), for `make demo` rather than the test
// run: Demo.Walk works the self-extracting installer through every page as
// a user, with a screenshot of each, and starts the demo program at the
// end; Demo.Installed then checks what the installation left and prints it.
// Demo.Uninstall works the installed uninstaller as a user, and then, as
// Demo.Removed does after an uninstall by hand, checks that everything went
// and prints what the uninstaller's log says it removed. --setup names the
// demo's Setup.exe, --fixtures the demo's build folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "Installu.h"
#include "Oxpack.h"
#include "RunSteps.h"
#include "Sfxstream.h"
#include "Streams.h"
#include "SysUtils.h"
#include "UninstIds.h"
#include "os/Install.h"
#include "os/Process.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

const char* const ProductId = "ZOVETRIA_DEMO";
const char* const RegistryKey = "Zovetria\\Demo";
const char* const Caption = "ZOVETRIA デモ インストーラー";
constexpr int CsidlPrograms = 2;
constexpr int CsidlDesktop = 16;
constexpr int CsidlProgramFiles = 38;

std::string InstallFolder() { return SpecialFolder(CsidlProgramFiles) + "ZOVETRIA Demo\\"; }

// Beside the scenarios' work folder, which every run of the harness empties.
std::string UninstallLog() { return Places().Work + "..\\uninstall.log"; }

// What the demo installs besides its files: its shortcuts and the registry
// keys that hold its values.
std::vector<std::string> Shortcuts() {
  return {SpecialFolder(CsidlPrograms) + "ZOVETRIA デモ\\ZOVETRIA デモ.lnk",
          SpecialFolder(CsidlDesktop) + "ZOVETRIA デモ.lnk",
          SpecialFolder(CsidlPrograms) + "ZOVETRIA デモ\\お読みください.lnk"};
}

TEST(Demo, Walk) {
  ForgetProduct(ProductId, RegistryKey, InstallFolder());
  const std::string Setup = Places().Setup;
  driver::CloseProcess(driver::StartProgram(Setup, ExtractFileDir(Setup)));
  TWindow Form = WaitForTopWindow("OxForm", Caption, StartTimeoutMs);
  EXPECT_EQ(WalkToDestination(Form, "demo-"), InstallFolder());
  StartInstalling(Form);
  EXPECT_EQ(WaitForFinish(Form, 120000), SuccessText);
  EXPECT_TRUE(driver::IsChecked(Control(Form, wcConfirmCheckBox)));
  Screenshot("demo-finish", Form);
  Click(Control(Form, wcNextButton));  // with the box checked, the demo program starts
  TWindow App = WaitForTopWindow("OxForm", "ZOVETRIA デモ", StartTimeoutMs);
  Screenshot("demo-program", App);
  driver::PostClose(App);
  WaitUntil("the demo program to close", StepTimeoutMs, [&] { return !driver::IsVisible(App); });
}

TEST(Demo, Installed) {
  ASSERT_TRUE(os::InitializeCom());
  const std::string Install = InstallFolder();
  std::cout << "Installed in " << Install << "\n";

  // Each file as the project names it (staged in project\ of the demo's build folder).
  const std::string Project = Places().Fixtures + "project\\";
  const struct {
    const char* Source;
    const char* Dest;
  } Files[] = {{"DemoApp.exe", "DemoApp.exe"},
               {"Readme.txt", "Readme.txt"},
               {"License.txt", "License.txt"},
               {"product\\Manual\\Guide\\Start.txt", "Manual\\Guide\\Start.txt"},
               {"product\\Data\\Levels\\Level1.dat", "Data\\Levels\\Level1.dat"},
               {"product\\Data\\Levels\\Level2.dat", "Data\\Levels\\Level2.dat"}};
  for (const auto& F : Files) {
    const std::string Content = ReadFile(Project + F.Source);
    ASSERT_FALSE(Content.empty()) << F.Source;
    const bool Same = FileExists(Install + F.Dest) && ReadFile(Install + F.Dest) == Content;
    EXPECT_TRUE(Same) << F.Dest << " is missing or differs from its source";
    std::cout << "  file      " << F.Dest << (Same ? " (" + std::to_string(Content.size()) + " bytes)" : " MISSING")
              << "\n";
  }
  // The uninstaller carries the demo's script, the first line of which is the product's ID.
  std::string Carried;
  {
    TSFXStream Uninstaller(Install + "Uninst.exe");
    TOxPack Pack;
    ASSERT_TRUE(Pack.LoadPackStream(&Uninstaller)) << "Uninst.exe carries no script";
    std::unique_ptr<TMemoryStream> Script(Pack.OxMakeStream("Setup.dat"));
    ASSERT_TRUE(Script);
    Carried.assign(reinterpret_cast<const char*>(Script->Memory()), size_t(Script->Size()));
    Pack.EndPack();
  }
  EXPECT_EQ(Carried.substr(0, Carried.find('\r')), ProductId);
  std::cout << "  file      Uninst.exe (the uninstaller, carrying the demo's script)\n";

  const std::string Targets[] = {Install + "DemoApp.exe", Install + "DemoApp.exe", Install + "Readme.txt"};
  for (size_t I = 0; I < Shortcuts().size(); ++I) {
    const std::string Link = Shortcuts()[I];
    std::string Target, Working;
    EXPECT_TRUE(os::ReadShellLink(Link, Target, Working)) << Link;
    EXPECT_EQ(Target, Targets[I]);
    std::cout << "  shortcut  " << Link << " -> " << Target << "\n";
  }

  const std::string Entry = UninstallKey(ProductId);
  const struct {
    std::string Key;
    const char* Name;
    std::string Value;
  } Values[] = {{Entry, "DisplayName", "ZOVETRIA デモ"},
                {Entry, "UninstallString", Install + "Uninst.exe"},
                {Entry, "DisplayIcon", Install + "DemoApp.exe,0"},
                {Entry, "InstallLocation", Install},
                {Entry, "Publisher", "ZOVETRIA プロジェクト"},
                {Entry, "DisplayVersion", "1.0"},
                {"SOFTWARE\\Zovetria\\Demo", "InstallDir", Install},
                {"SOFTWARE\\Zovetria\\Demo\\Settings", "Language", "ja"},
                {"SOFTWARE\\Zovetria\\Demo\\Settings", "DataFolder", Install + "Data\\"}};
  for (const auto& V : Values) {
    const std::string Value = LocalMachineString(V.Key, V.Name);
    EXPECT_EQ(Value, V.Value) << V.Key << " " << V.Name;
    std::cout << "  registry  HKLM\\" << V.Key << " " << V.Name << " = " << Value << "\n";
  }
  os::UninitializeCom();
}

// Checks that nothing of the demo is left and prints what the log says was removed.
void ExpectRemoved() {
  const std::string Install = InstallFolder();
  EXPECT_FALSE(FolderExists(Install)) << Install << " is still there";
  for (const std::string& Link : Shortcuts()) EXPECT_FALSE(FileExists(Link)) << Link << " is still there";
  EXPECT_FALSE(FolderExists(SpecialFolder(CsidlPrograms) + "ZOVETRIA デモ"));
  for (const char* Key : {"SOFTWARE\\Zovetria\\Demo\\Settings", "SOFTWARE\\Zovetria\\Demo", "SOFTWARE\\Zovetria"})
    EXPECT_EQ(LocalMachineString(Key, ""), "<none>") << Key << " is still there";
  EXPECT_EQ(LocalMachineString(UninstallKey(ProductId), "DisplayName"), "<none>");
  std::string Log = ReadFile(UninstallLog());
  if (Log.rfind("\xEF\xBB\xBF", 0) == 0) Log.erase(0, 3);  // the byte order mark, for Notepad
  EXPECT_FALSE(Log.empty()) << "no log at " << UninstallLog();
  std::cout << "Removed, as the uninstaller's log says:\n";
  std::istringstream Lines(Log);
  for (std::string Line; std::getline(Lines, Line);) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    std::cout << "  " << Line << "\n";
  }
}

TEST(Demo, Uninstall) {
  std::error_code Ignored;
  fs::remove(fs::u8path(UninstallLog()), Ignored);
  const std::string Uninstaller = InstallFolder() + "Uninst.exe";
  driver::CloseProcess(driver::StartProgram(Uninstaller, Places().Work, "\"/LOG=" + UninstallLog() + "\""));
  TWindow Box = WaitForMessageBox("the uninstaller's question");
  EXPECT_EQ(driver::MessageBoxText(Box), "ZOVETRIA デモをアンインストールしますか？");
  Screenshot("demo-uninstall-question", Box);
  Answer(Box, driver::IdYes);
  TWindow Form = WaitForTopWindow("OxForm", "ZOVETRIA デモ アンインストーラー", StartTimeoutMs);
  WaitUntil("the end of the removal", 120000, [&] { return driver::IsEnabled(Control(Form, ucFinishButton)); });
  EXPECT_EQ(TextOf(Control(Form, ucMessageMemo)),
            "アンインストールが完了しました。\n\n\n「完了」をクリックして、アンインストーラーを終了して下さい。");
  Screenshot("demo-uninstall-finish", Form);
  Click(Control(Form, ucFinishButton));
  // The uninstaller goes last, from a temporary copy, once its window has closed.
  WaitUntil("the uninstaller to remove itself", StepTimeoutMs, [&] { return !FolderExists(InstallFolder()); });
  ExpectRemoved();
}

TEST(Demo, Removed) { ExpectRemoved(); }

}  // namespace
