// The real Setup.exe, worked only as a user could: every page of the
// wizard forward, back to the welcome page and forward again to the
// progress page, with a screenshot of each page. At any scale of the
// screen (run-scenario's OX_E2E_DPI) the wizard is as large again.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Wizard.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

class Wizard : public TInstallerScenario {
protected:
  TWindow Get(int Id) { return Control(Form, Id); }
  std::string Text(int Id) { return TextOf(Get(Id)); }
  bool Visible(int Id) { return driver::IsVisible(Get(Id)); }

  TWindow Form = nullptr;
};

// Typed without the trailing backslash, which the wizard adds.
const char* const TypedFolder = "C:\\E2E\\試験先";

TEST_F(Wizard, WalksEveryPageBackToTheWelcomeAndOnToTheProgressPage) {
  std::error_code Ignored;
  fs::remove_all(fs::u8path(TypedFolder), Ignored);  // left by an earlier run
  const std::string Folder = PrepareInstaller("wizard", "multi");
  driver::CloseProcess(StartInstaller(Folder));
  Form = WaitForTopWindow("OxForm", WizardCaption, StartTimeoutMs);

  // Welcome.
  const double Scale = driver::PixelsPerInch(Form) / 96.0;
  EXPECT_NEAR(driver::ClientWidth(Form), 480 * Scale, 1.0);
  EXPECT_NEAR(driver::ClientHeight(Form), 360 * Scale, 1.0);
  ExpectPage(Form, WelcomePage);
  EXPECT_EQ(Text(wcMessageMemo), std::string(ProductName) + "\n\n\nこのインストーラーは、ご使用のコンピュータへ\n「" +
                                     ProductName +
                                     "」をインストールします。\n「次へ」をクリックして、続行して下さい。");
  EXPECT_FALSE(Visible(wcConfirmCheckBox));
  Screenshot("welcome", Form);

  // Read-me, with the pack's text.
  Click(Get(wcNextButton));
  ExpectPage(Form, ReadmePage);
  EXPECT_EQ(Text(wcReadmeLabel1), "注意事項");
  EXPECT_EQ(Text(wcReadmeLabel2), "以下の文章を読んでから、「次へ」をクリックして先に進んで下さい。");
  const std::string Readme = Text(wcReadmeEdit);
  EXPECT_EQ(Readme.rfind("試験アプリ 1.0 について\n", 0), 0u) << Readme;
  EXPECT_NE(Readme.find("すべて終了させておいて下さい。"), std::string::npos) << Readme;
  Screenshot("readme", Form);

  // Licence: Next only while "agree" is chosen.
  Click(Get(wcNextButton));
  ExpectPage(Form, LicensePage);
  EXPECT_EQ(Text(wcLicenseLabel1), "使用許諾契約書");
  EXPECT_EQ(Text(wcLicenseLabel2), "本ソフトウェアは以下の条件に同意した場合のみ使用する事ができます。");
  EXPECT_EQ(Text(wcLicenseEdit).rfind("使用許諾契約書\n\n第1条（目的）\n", 0), 0u);
  EXPECT_EQ(Text(wcLicenseAgree), "使用許諾契約書に同意します(&A)");
  EXPECT_EQ(Text(wcLicenseDisagree), "使用許諾契約書に同意しません(&D)");
  EXPECT_TRUE(driver::IsChecked(Get(wcLicenseDisagree)));
  Screenshot("license", Form);
  EXPECT_THROW(Click(Get(wcNextButton)), TWaitFailed);  // a user cannot press it
  Click(Get(wcLicenseAgree));
  EXPECT_TRUE(driver::IsEnabled(Get(wcNextButton)));
  Click(Get(wcLicenseDisagree));
  EXPECT_FALSE(driver::IsEnabled(Get(wcNextButton)));
  Click(Get(wcLicenseAgree));
  EXPECT_TRUE(driver::IsChecked(Get(wcLicenseAgree)));

  // Destination: the default folder and the space the script needs.
  Click(Get(wcNextButton));
  ExpectPage(Form, PathPage);
  EXPECT_EQ(Text(wcPathLabel1), "インストール先の選択");
  EXPECT_EQ(Text(wcPathLabel2), "ファイルをインストールするフォルダを選択してください。");
  EXPECT_EQ(Text(wcPathLabel3), "このフォルダでよければ「インストール」を押して下さい。");
  EXPECT_EQ(Text(wcPathLabel4), "別のフォルダにインストールする場合は「参照」を押して指定してください。");
  EXPECT_FALSE(Visible(wcPathLabel5));
  EXPECT_EQ(Text(wcPathGroupBox), "インストール先のフォルダ");
  EXPECT_EQ(Text(wcPathLabel6), "必要容量：4MB");  // 1,200,000 bytes in 32 KiB granules, and 2 MiB
  EXPECT_EQ(Text(wcPathEdit), "C:\\Program Files\\試験アプリ\\");
  EXPECT_EQ(Text(wcDefaultButton), "標準");
  EXPECT_EQ(Text(wcPathButton), "参照");
  Screenshot("path", Form);
  Type(Get(wcPathEdit), TypedFolder);

  // Back to the welcome page: the agreement and the typed folder stay.
  Click(Get(wcBackButton));
  ExpectPage(Form, {"licence, agreed", wcLicensePanel, true, true, "次へ(&N) >", true});
  EXPECT_TRUE(driver::IsChecked(Get(wcLicenseAgree)));
  Click(Get(wcBackButton));
  ExpectPage(Form, ReadmePage);
  Click(Get(wcBackButton));
  ExpectPage(Form, WelcomePage);

  Click(Get(wcNextButton));
  ExpectPage(Form, ReadmePage);
  Click(Get(wcNextButton));
  EXPECT_TRUE(driver::IsChecked(Get(wcLicenseAgree)));
  Click(Get(wcNextButton));
  ExpectPage(Form, PathPage);
  EXPECT_EQ(Text(wcPathEdit), std::string(TypedFolder) + "\\");

  // Install: the new folder is confirmed, then the progress page shows.
  TWindow Question = ClickForMessageBox(Get(wcNextButton));
  EXPECT_EQ(driver::MessageBoxText(Question), "指定されたフォルダは存在しません。作成して宜しいですか？");
  EXPECT_EQ(TextOf(Question), "フォルダ作成");
  Answer(Question, driver::IdOk);
  // The wizard turns the page after the box has gone: the panels first, then
  // the buttons, the Next button's caption last.
  WaitUntil("the progress page", StepTimeoutMs,
            [&] { return Visible(wcInstallPanel) && Text(wcNextButton) == ProgressPage.NextCaption; });
  ExpectPage(Form, ProgressPage);
  EXPECT_EQ(Text(wcInstallLabel1), "インストール中");
  EXPECT_EQ(Text(wcInstallLabel2), "ファイルを展開しています。");
  EXPECT_EQ(Text(wcInstallLabel3), "しばらくお待ちください。");

  // The run asks for the first disk, which this installer has none of,
  // before it makes any folder: the disk's pack is checked first.
  TWindow Disk = nullptr;
  WaitUntil("the prompt for disk 1", StepTimeoutMs, [&] { return (Disk = driver::FindMessageBox(Form)) != nullptr; });
  EXPECT_EQ(driver::MessageBoxText(Disk), "ディスク1 をドライブに入れて下さい。");
  EXPECT_EQ(TextOf(Disk), WizardCaption);
  EXPECT_FALSE(fs::is_directory(fs::u8path(TypedFolder)));
  ExpectPage(Form, ProgressPage);
  Screenshot("progress", Form);
  Answer(Disk, driver::IdCancel);
  WaitUntil("the stopped page", StepTimeoutMs, [&] { return driver::IsEnabled(Get(wcNextButton)); });
  ExpectPage(Form, FinishPage);
  EXPECT_EQ(Text(wcMessageMemo),
            "インストールを中断しました。\n\n\n「完了」をクリックして、インストーラーを終了して下さい。");
  Screenshot("stopped", Form);

  // Finish closes the installer.
  const unsigned long Installer = driver::ProcessIdOf(Form);
  Click(Get(wcNextButton));
  WaitUntil("the installer to end", StepTimeoutMs, [&] {
    const std::vector<driver::TProcessInfo> Running = driver::RunningProcesses();
    return std::none_of(Running.begin(), Running.end(),
                        [&](const driver::TProcessInfo& P) { return P.Id == Installer; });
  });
}

}  // namespace
