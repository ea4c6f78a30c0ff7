#pragma once
// The uninstaller on a simulated machine: a product installed by the
// installer's real run (tests/installer/RunFixture.h), whose main pack's
// "Uninst.exe" is the product's script pack, as the sim reads a file that
// is no executable image whole as what is appended to it; then the
// uninstaller's start-up, with or without its form, and the temporary copy
// it leaves to delete itself.

#include <functional>
#include <string>
#include <vector>

#include "RunFixture.h"
#include "Uninstf.h"

class UninstallTest : public RunTest {
protected:
  // The product "DEMO" ("デモ"), version 1.0: the sample files in
  // "<PROGRAMFILES>Zovetria\Demo", shortcuts in the Programs folder, on
  // the desktop and in the install folder, the application key
  // "Zovetria\Demo" and two custom values below HKEY_CURRENT_USER (a third
  // slot writes nothing). The machine has the folders Windows has and the
  // keys and values of another product.
  void SetUp() override;
  void TearDown() override;

  // The script as the installer reads it.
  std::string Script() const;
  // Installs the product with the installer's run and closes the wizard.
  // Before is the machine just before the run started.
  void Install();
  // Runs Uninst.exe of the install folder with Arguments. RunForm (for a
  // run with the window) gets the form once created and shown, after the
  // removal has run; the form is freed afterwards. Returns the exit code.
  int Uninstall(const std::vector<std::string>& Arguments, const std::function<void(TUninstallForm&)>& RunForm = {});
  // Runs the temporary copy the last uninstall started, if it started one:
  // its program, arguments and result as a real start would give them.
  bool RunCopy();

  // Every file and folder of the simulated drives and every registry key
  // and value, one line each, in a fixed order.
  static std::vector<std::string> Machine();
  // The lines of Machine() only in A and only in B ("- " and "+ " before them).
  static std::vector<std::string> Difference(const std::vector<std::string>& A, const std::vector<std::string>& B);

  std::vector<std::string> Before;
  const std::string InstallDir = "C:\\Program Files\\Zovetria\\Demo\\";
  const std::string Uninstaller = InstallDir + "Uninst.exe";
  // The temporary copies started so far, to delete at the next restart.
  std::vector<std::string> CopiesStarted;
};
