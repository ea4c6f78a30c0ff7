// The real Setup.exe protecting its user: the destination page refuses
// Windows' folders, the folders the system names, another product's
// folder, names Windows cannot create and drives that do not exist; a side
// picture that cannot be read leaves the built-in one. Each wizard ends
// with the exit code of a user who gave up.

#include <gtest/gtest.h>

#include "ExitCodes.h"
#include "Installu.h"
#include "Registry.h"
#include "RunSteps.h"

namespace {

using namespace e2e;

constexpr int CsidlWindows = 36;
constexpr int CsidlProgramFiles = 38;
const char* const OtherProduct = "E2E_OTHER_PRODUCT";
const char* const OtherFolder = "C:\\E2E\\他社製品\\";

// Ends the wizard as a user who gives up: the close box, answered OK.
unsigned long CloseAndWait(TWindow Form, driver::TProcess Process) {
  driver::PostClose(Form);
  TWindow Box = nullptr;
  WaitUntil("the question before closing", StepTimeoutMs,
            [&] { return (Box = driver::FindMessageBox(Form)) != nullptr; });
  Answer(Box, driver::IdOk);
  WaitUntil("the installer to end", StepTimeoutMs, [&] { return driver::WaitForExit(Process, 0); });
  const unsigned long Code = driver::ExitCodeOf(Process);
  driver::CloseProcess(Process);
  return Code;
}

class Checks : public TInstallerScenario {
protected:
  void TearDown() override {
    ForgetProduct(OtherProduct, "E2E\\" + std::string(OtherProduct), OtherFolder);
    TInstallerScenario::TearDown();
  }
};

TEST_F(Checks, TheDestinationPageRefusesFoldersThatWouldHarmTheUser) {
  {
    // Another product, as Windows' list of installed programs knows it.
    TRegistry Registry;
    Registry.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(Registry.OpenKey(UninstallKey(OtherProduct), true));
    Registry.WriteString("InstallLocation", OtherFolder);
  }
  const std::string Folder = PrepareInstaller("checks", "single");
  driver::TProcess Process = StartInstaller(Folder);
  const TWindow Form = WaitForTopWindow("OxForm", WizardCaption, StartTimeoutMs);
  WalkToDestination(Form, "");

  const std::string Windows = SpecialFolder(CsidlWindows);
  const std::string SystemFolder = "システムのフォルダにはインストールできません。";
  const std::string BadName = "インストール先のフォルダ名が不正です。";
  const struct {
    std::string Typed;
    std::string Error;
    const char* Shot;
  } Cases[] = {
      {Windows, SystemFolder, "checks-windows"},
      {Windows + "Temp\\試験", SystemFolder, nullptr},
      {Windows + "system32", SystemFolder, nullptr},
      {SpecialFolder(CsidlProgramFiles), SystemFolder, nullptr},
      {OtherFolder, "指定されたフォルダには、別のアプリケーションがインストールされています。", nullptr},
      {std::string(OtherFolder) + "Plugins", "指定されたフォルダには、別のアプリケーションがインストールされています。",
       "checks-other-product"},
      {"C:\\bad<name>", BadName, "checks-bad-name"},
      {"C:\\E2E\\CON", BadName, nullptr},
      {"C:\\E2E\\試験.", BadName, nullptr},
      {"Q:\\試験", "Qドライブは存在しません。", "checks-no-drive"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Typed);
    Type(Control(Form, wcPathEdit), C.Typed);
    Click(Control(Form, wcNextButton));  // a refusal asks nothing
    ExpectPage(Form, PathPage);
    EXPECT_TRUE(driver::IsVisible(Control(Form, wcPathLabel5)));
    EXPECT_EQ(TextOf(Control(Form, wcPathLabel5)), C.Error);
    if (C.Shot != nullptr) Screenshot(C.Shot, Form);
  }
  EXPECT_EQ(CloseAndWait(Form, Process), unsigned(ecCancelled));
}

TEST_F(Checks, ASidePictureThatCannotBeReadLeavesTheBuiltInOne) {
  // The pack's "Picture.jpg" is a PNG file.
  const std::string Folder = PrepareInstaller("picture", "picture");
  driver::TProcess Process = StartInstaller(Folder);
  const TWindow Form = WaitForTopWindow("OxForm", WizardCaption, StartTimeoutMs);
  ExpectPage(Form, WelcomePage);
  EXPECT_EQ(TextOf(Control(Form, wcMessageMemo)).rfind(ProductName, 0), 0u) << "the welcome text, not a failure";
  Screenshot("picture-welcome", Form);
  EXPECT_EQ(CloseAndWait(Form, Process), unsigned(ecCancelled));
}

}  // namespace
