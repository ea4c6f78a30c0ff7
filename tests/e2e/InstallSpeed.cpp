// Not a test: the installation run timed as a user sees it, for
// bench/install-speed and bench/install/run, which make the installer and
// check what it wrote. No CTest entry runs it. The installer is --setup=,
// self-extracting or with its Setup.pak beside it; OX_BENCH_PRODUCT names
// the product's ID and registry key below "SOFTWARE\", so an earlier run's
// entries can be forgotten.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "Installu.h"
#include "RunSteps.h"
#include "SysUtils.h"

namespace {

using namespace e2e;

constexpr int InstallTimeoutMs = 1800000;

TEST(InstallSpeed, FromTheInstallButtonToTheFinishPage) {
  const char* Product = std::getenv("OX_BENCH_PRODUCT");
  if (Product == nullptr) GTEST_SKIP() << "OX_BENCH_PRODUCT is not set: run bench/install-speed";
  ForgetProduct(Product, Product, "");
  const std::string Folder = ExtractFilePath(Places().Setup);
  driver::CloseProcess(StartInstaller(Folder));
  TWindow Form = WaitForTopWindow("OxForm", "", StartTimeoutMs);
  WalkToDestination(Form, "");
  const auto Start = std::chrono::steady_clock::now();
  StartInstalling(Form);
  // The file being written every ten seconds shows how the rate goes.
  const TWindow Label = Control(Form, wcInstallFileLabel);
  auto Elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(); };
  double NextSample = 10;
  WaitUntil("the end of the run", InstallTimeoutMs, [&] {
    if (Elapsed() >= NextSample) {
      std::printf("at %.0f s: %s\n", Elapsed(), TextOf(Label).c_str());
      std::fflush(stdout);
      NextSample += 10;
    }
    return driver::IsVisible(Control(Form, wcMessagePanel)) && driver::IsEnabled(Control(Form, wcNextButton));
  });
  const double Seconds = Elapsed();
  const std::string Finish = TextOf(Control(Form, wcMessageMemo));
  EXPECT_EQ(Finish, SuccessText);
  std::printf("install-seconds %.3f\n", Seconds);
  std::fflush(stdout);
  Click(Control(Form, wcNextButton));
}

}  // namespace
