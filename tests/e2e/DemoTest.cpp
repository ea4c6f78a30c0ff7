// The demo's installer (examples/demo), for `make demo` rather than the test
// run: Demo.Walk works the self-extracting installer through every page as
// a user, with a screenshot of each, and starts the demo program at the
// end; Demo.Installed then checks what the installation left and prints it.
// --setup names the demo's Setup.exe, --fixtures the demo's build folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "Installu.h"
#include "Oxpack.h"
#include "RunSteps.h"
#include "Streams.h"
#include "SysUtils.h"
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
  EXPECT_TRUE(FileExists(Install + "Uninst.exe") &&
              ReadFile(Install + "Uninst.exe") == ReadFile(Places().Fixtures + "Uninst.exe"))
      << "Uninst.exe is missing or differs from the stand-in";
  std::cout << "  file      Uninst.exe (the stand-in that says there is no uninstaller yet)\n";

  const struct {
    std::string Link;
    std::string Target;
  } Links[] = {{SpecialFolder(CsidlPrograms) + "ZOVETRIA デモ\\ZOVETRIA デモ.lnk", Install + "DemoApp.exe"},
               {SpecialFolder(CsidlDesktop) + "ZOVETRIA デモ.lnk", Install + "DemoApp.exe"},
               {SpecialFolder(CsidlPrograms) + "ZOVETRIA デモ\\お読みください.lnk", Install + "Readme.txt"}};
  for (const auto& L : Links) {
    std::string Target, Working;
    EXPECT_TRUE(os::ReadShellLink(L.Link, Target, Working)) << L.Link;
    EXPECT_EQ(Target, L.Target);
    std::cout << "  shortcut  " << L.Link << " -> " << Target << "\n";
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

}  // namespace
