/*
 * Lays out, starts, checks and ends real installers for the wizard scenarios. PrepareInstaller
 * fills a folder under the work folder, StartInstaller runs the Setup.exe in it, and ExpectPage
 * compares the wizard window with one of the page constants. EndInstallers finds its processes by
 * image path alone, so it needs no handle from StartInstaller.
 */
#include "Wizard.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace e2e {

namespace {

namespace fs = std::filesystem;

const char* const NextCaption = "次へ(&N) >";

}  // namespace

const TPageLook WelcomePage{"welcome", wcMessagePanel, false, true, NextCaption, true};
const TPageLook ReadmePage{"read-me", wcReadmePanel, true, true, NextCaption, true};
const TPageLook LicensePage{"licence", wcLicensePanel, true, false, NextCaption, true};
const TPageLook PathPage{"destination", wcPathPanel, true, true, "インストール(&I)", true};
const TPageLook ProgressPage{"progress", wcInstallPanel, false, false, NextCaption, true};
// Shares wcMessagePanel with WelcomePage, so only the Next caption and the Cancel state tell the
// two apart.
const TPageLook FinishPage{"finish", wcMessagePanel, false, true, "完了(&F)", false};

std::string PrepareInstaller(const std::string& Name, const std::string& Pack) {
  const std::string Folder = Places().Work + Name + "\\";
  fs::create_directories(fs::u8path(Folder));
  // The folder may remain from an earlier run; without overwrite_existing, copy_file would fail on
  // the old Setup.exe.
  fs::copy_file(fs::u8path(Places().Setup), fs::u8path(Folder + "Setup.exe"), fs::copy_options::overwrite_existing);
  fs::copy_file(fs::u8path(Places().Fixtures + Pack + "\\Setup.pak"), fs::u8path(Folder + "Setup.pak"),
                fs::copy_options::overwrite_existing);
  return Folder;
}

driver::TProcess StartInstaller(const std::string& Folder) {
  driver::TProcess Process = driver::StartProgram(Folder + "Setup.exe", Folder);
  if (Process == nullptr) throw TWaitFailed("could not start " + Folder + "Setup.exe: " + driver::StartError());
  return Process;
}

namespace {

std::string Utf8(const fs::path& Path) {
  // u8string gives char8_t units, which std::string does not accept directly, so they are copied
  // one by one.
  const std::u8string Text = Path.u8string();
  return std::string(Text.begin(), Text.end());
}

}  // namespace

bool IsTemporaryCopy(const std::string& ImagePath) {
  const fs::path Image = fs::u8path(ImagePath);
  std::error_code Ignored;
  const fs::path Temp = fs::temp_directory_path(Ignored);
  // Compared as text: both come from the system in the same form.
  return Utf8(Image.parent_path() / "") == Utf8(Temp / "") && Utf8(Image.filename()).rfind("QMX", 0) == 0;
}

void EndInstallers() {
  for (const driver::TProcessInfo& Process : driver::RunningProcesses()) {
    const std::string& Image = Process.ImagePath;
    // rfind from position 0 is a prefix test, so a Setup.exe in any folder below Work matches.
    if (!Image.empty() && (Image.rfind(Places().Work, 0) == 0 || IsTemporaryCopy(Image)))
      driver::EndProcess(Process.Id);
  }
}

void ExpectPage(TWindow Wizard, const TPageLook& Page) {
  // In scope to the end of the function, so each failure below names the page.
  SCOPED_TRACE(std::string("on the ") + Page.Name + " page");
  for (int Panel : {wcMessagePanel, wcReadmePanel, wcLicensePanel, wcPathPanel, wcInstallPanel})
    EXPECT_EQ(driver::IsVisible(Control(Wizard, Panel)), Panel == Page.Panel) << "panel " << Panel;
  const TWindow Back = Control(Wizard, wcBackButton);
  const TWindow Next = Control(Wizard, wcNextButton);
  const TWindow Cancel = Control(Wizard, wcCancelButton);
  EXPECT_EQ(driver::IsEnabled(Back), Page.Back);
  EXPECT_EQ(driver::IsEnabled(Next), Page.Next);
  EXPECT_EQ(driver::IsEnabled(Cancel), Page.Cancel);
  EXPECT_EQ(TextOf(Back), "< 戻る(&B)");
  EXPECT_EQ(TextOf(Next), Page.NextCaption);
  EXPECT_EQ(TextOf(Cancel), "キャンセル");
  EXPECT_TRUE(driver::IsVisible(Control(Wizard, wcPicturePanel)));
}

}  // namespace e2e
