#pragma once
// The real installer as the scenarios meet it: a folder with Setup.exe and
// a fixture main pack, the wizard window with its controls by the IDs the
// form gives them (WizardIds.h), and what each page must look like.

#include <gtest/gtest.h>

#include <string>

#include "E2eDriver.h"
#include "WizardIds.h"

namespace e2e {

// The product of the fixture packs (tests/e2e/fixture/Setup.dat.in).
constexpr const char* ProductName = "試験アプリ";
constexpr const char* WizardCaption = "試験アプリ インストーラー";

// Makes Work\Name\ with Setup.exe and the fixture pack Pack ("multi" or
// "single") as its "Setup.pak"; returns the folder, with a backslash.
std::string PrepareInstaller(const std::string& Name, const std::string& Pack);
// Starts the folder's Setup.exe in that folder, as a user does from
// Explorer; throws when it does not start.
driver::TProcess StartInstaller(const std::string& Folder);

// A relaunched copy of an installer: a file "QMX..." in the temporary folder.
bool IsTemporaryCopy(const std::string& ImagePath);
// Ends every installer a scenario started that still runs (from the work
// folder, or a temporary copy), so a failed scenario leaves nothing behind
// for the next one.
void EndInstallers();

// A scenario with the installer: whatever happens, it leaves no installer running.
class TInstallerScenario : public testing::Test {
protected:
  void TearDown() override { EndInstallers(); }
};

// What the user sees of a page: which content panel shows and the three
// buttons (the back and cancel captions never change).
struct TPageLook {
  const char* Name;
  int Panel;  // wcMessagePanel, wcReadmePanel, wcLicensePanel, wcPathPanel or wcInstallPanel
  bool Back;
  bool Next;
  const char* NextCaption;
  bool Cancel;
};
extern const TPageLook WelcomePage;
extern const TPageLook ReadmePage;
extern const TPageLook LicensePage;  // before the agreement is chosen
extern const TPageLook PathPage;
extern const TPageLook ProgressPage;
extern const TPageLook FinishPage;

// Checks, with gtest expectations, that the wizard shows the page: exactly
// its panel of the five, and its buttons.
void ExpectPage(TWindow Wizard, const TPageLook& Page);

}  // namespace e2e
