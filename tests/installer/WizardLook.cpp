// Not a test: the real wizard form to look at under Wine on a virtual
// display (`import -window root shot.png`), over a small main pack made in
// a temporary folder. Arguments: the page (welcome, readme, license, path,
// progress; welcome without one) and the seconds until it closes (10).
// The idle handler below takes the place of the one the progress page
// hooks, so the run never starts and that page stays still.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "Application.h"
#include "Installf.h"
#include "Installu.h"
#include "ScriptFixture.h"
#include "os/Process.h"
#include "os/System.h"

namespace {

const char* const Readme =
    "サンプル 1.0 をお使いいただきありがとうございます。\r\n\r\n"
    "・動作環境：Windows 2000 以降\r\n・必要メモリ：64MB 以上\r\n\r\n"
    "インストール後、スタートメニューから起動できます。\r\n";
const char* const License =
    "この使用許諾契約書は、お客様と株式会社サンプルとの間の契約です。\r\n\r\n"
    "1. お客様は本ソフトウェアを一台のコンピュータで使用できます。\r\n"
    "2. 本ソフトウェアの複製、改変、再配布を禁止します。\r\n";

}  // namespace

int main(int Count, char** Arguments) {
  const std::string Page = Count > 1 ? Arguments[1] : "welcome";
  const int Seconds = Count > 2 ? std::atoi(Arguments[2]) : 10;

  const std::filesystem::path Folder = std::filesystem::temp_directory_path() / "ox-wizard-look";
  std::filesystem::create_directories(Folder);
  const std::string Dir = Folder.string() + "\\";
  WriteWholeFile(Dir + "Setup.pak", BuildPack({{"Setup.dat", JoinLines(SampleHeader())},
                                               {"Readme.txt", os::Utf8ToCp932(Readme)},
                                               {"License.txt", os::Utf8ToCp932(License)}},
                                              Dir));
  os::SetCurrentFolder(Folder.string());
  InstData = new TInstData(Dir);
  InstData->LoadScript();

  Application->CreateForm(InstallForm);
  InstallForm->Show();
  const TPageState Target = Page == "readme"     ? psReadme
                            : Page == "license"  ? psLicense
                            : Page == "path"     ? psPath
                            : Page == "progress" ? psInstalling
                                                 : psWelcome;
  while (InstallForm->Page() < Target && InstallForm->Page() < psPath) {
    if (InstallForm->Page() == psLicense) InstallForm->LicenseAgree->UserClick();
    InstallForm->NextButton->UserClick();
  }
  // The destination check would ask about a missing folder first.
  if (Target == psInstalling) InstallForm->StartInstall();
  const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  Application->OnIdle = [&](bool& Done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (std::chrono::steady_clock::now() >= End) Application->Terminate();
    Done = false;
  };
  Application->Run();
  delete InstData;
  return 0;
}
