// For bench/install/run rather than the test run: Bench.Wizard installs the
// benchmark's installer (--setup) through the wizard as a user would, into
// the folder its project offers, and prints the seconds from pressing the
// install button to the finish page.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "RunSteps.h"
#include "SysUtils.h"
#include "os/Process.h"

namespace {

using namespace e2e;

TEST(Bench, Wizard) {
  const std::string Setup = Places().Setup;
  driver::CloseProcess(driver::StartProgram(Setup, ExtractFileDir(Setup)));
  TWindow Form = WaitForTopWindow("OxForm", "Bench インストーラー", StartTimeoutMs);
  WalkToDestination(Form, "");
  const auto Start = std::chrono::steady_clock::now();
  StartInstalling(Form);
  EXPECT_EQ(WaitForFinish(Form, 3600 * 1000), SuccessText);
  const std::chrono::duration<double> Took = std::chrono::steady_clock::now() - Start;
  std::printf("wizard install: %.2f s\n", Took.count());
  Click(Control(Form, wcNextButton));
}

}  // namespace
