// The wizard form on real windows, under Wine: every control is a window at
// its designed place, size and font, scaled to the monitor's pixels per
// inch, with its control ID, and no text is cut; the frame is fixed, and
// Next on the welcome page passes the real registry and administrator
// checks.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "Application.h"
#include "Installf.h"
#include "Installu.h"
#include "ScriptFixture.h"
#include "SysUtils.h"
#include "TestFolder.h"
#include "WindowDriver.h"
#include "WizardIds.h"
#include "os/Process.h"

namespace {

class WizardWineTest : public testing::Test {
protected:
  void SetUp() override {
    const std::string Dir = Folder.Path() + "\\";
    WriteWholeFile(Dir + "Setup.pak",
                   BuildPack({{"Setup.dat", JoinLines(SampleHeader())}, {"Readme.txt", "Read me\r\n"}}, Dir));
    ASSERT_TRUE(os::SetCurrentFolder(Folder.Path()));
    InstData = new TInstData(Dir);
    ASSERT_TRUE(InstData->LoadScript());
    Application->CreateForm(InstallForm);
    InstallForm->Show();
    Window = driver::WindowOf(*InstallForm);
    ASSERT_NE(Window, nullptr);
  }
  void TearDown() override {
    delete InstallForm;
    InstallForm = nullptr;
    delete InstData;
    InstData = nullptr;
    os::SetCurrentFolder(std::filesystem::temp_directory_path().string());
  }

  TTestFolder Folder;
  driver::TWindow Window = nullptr;
};

// The designed layout (installer/Installf.cpp) in design pixels, with the
// control IDs. Width 0: a heading, sized to its text.
struct TRow {
  const char* Name;
  TControl* Control;
  TWizardControl Id;
  int Left, Top, Width, Height;
};

std::vector<TRow> DesignedLayout(TInstallForm& F) {
  return {
      {"PicturePanel", F.PicturePanel, wcPicturePanel, 0, 0, 160, 320},
      {"PictureImage", F.PictureImage, wcPictureImage, 0, 0, 160, 320},
      {"ButtonPanel", F.ButtonPanel, wcButtonPanel, 0, 320, 479, 39},
      {"BackButton", F.BackButton, wcBackButton, 180, 8, 91, 25},
      {"NextButton", F.NextButton, wcNextButton, 280, 8, 91, 25},
      {"CancelButton", F.CancelButton, wcCancelButton, 380, 8, 91, 25},
      {"MessagePanel", F.MessagePanel, wcMessagePanel, 160, 0, 319, 319},
      {"MessageMemo", F.MessageMemo, wcMessageMemo, 16, 16, 288, 160},
      {"ConfirmCheckBox", F.ConfirmCheckBox, wcConfirmCheckBox, 24, 200, 261, 21},
      {"ReadmePanel", F.ReadmePanel, wcReadmePanel, 160, 0, 319, 319},
      {"ReadmeLabel1", F.ReadmeLabel1, wcReadmeLabel1, 8, 8, 0, 0},
      {"ReadmeLabel2", F.ReadmeLabel2, wcReadmeLabel2, 28, 32, 261, 33},
      {"ReadmeEdit", F.ReadmeEdit, wcReadmeEdit, 16, 72, 285, 233},
      {"LicensePanel", F.LicensePanel, wcLicensePanel, 161, 0, 319, 319},
      {"LicenseLabel1", F.LicenseLabel1, wcLicenseLabel1, 8, 8, 0, 0},
      {"LicenseLabel2", F.LicenseLabel2, wcLicenseLabel2, 28, 32, 261, 33},
      {"LicenseEdit", F.LicenseEdit, wcLicenseEdit, 16, 72, 285, 193},
      {"LicenseAgree", F.LicenseAgree, wcLicenseAgree, 12, 276, 269, 17},
      {"LicenseDisagree", F.LicenseDisagree, wcLicenseDisagree, 12, 296, 269, 17},
      {"PathPanel", F.PathPanel, wcPathPanel, 160, 0, 319, 319},
      {"PathLabel1", F.PathLabel1, wcPathLabel1, 8, 8, 0, 0},
      {"PathLabel2", F.PathLabel2, wcPathLabel2, 24, 28, 261, 32},
      {"PathLabel3", F.PathLabel3, wcPathLabel3, 24, 68, 261, 32},
      {"PathLabel4", F.PathLabel4, wcPathLabel4, 24, 108, 261, 32},
      {"PathLabel5", F.PathLabel5, wcPathLabel5, 24, 148, 261, 48},
      {"PathGroupBox", F.PathGroupBox, wcPathGroupBox, 8, 212, 305, 101},
      {"PathLabel6", F.PathLabel6, wcPathLabel6, 8, 20, 261, 16},
      {"PathEdit", F.PathEdit, wcPathEdit, 8, 40, 289, 24},
      {"DefaultButton", F.DefaultButton, wcDefaultButton, 132, 68, 75, 25},
      {"PathButton", F.PathButton, wcPathButton, 216, 68, 75, 25},
      {"InstallPanel", F.InstallPanel, wcInstallPanel, 160, 0, 319, 319},
      {"InstallLabel1", F.InstallLabel1, wcInstallLabel1, 8, 8, 0, 0},
      {"InstallLabel2", F.InstallLabel2, wcInstallLabel2, 24, 48, 261, 16},
      {"InstallLabel3", F.InstallLabel3, wcInstallLabel3, 24, 76, 261, 16},
      {"InstallFileLabel", F.InstallFileLabel, wcInstallFileLabel, 28, 124, 261, 39},
      {"AllProgressBar", F.AllProgressBar, wcAllProgressBar, 20, 176, 281, 16},
      {"FileProgressBar", F.FileProgressBar, wcFileProgressBar, 20, 204, 281, 16},
  };
}

// Actual is within a pixel of the design's Design at PPI.
testing::AssertionResult NearScaled(int Actual, int Design, int PPI) {
  const double Expected = Design * PPI / 96.0;
  if (std::abs(Actual - Expected) <= 1.0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << Actual << " is not within a pixel of " << Design << " x " << PPI
                                     << " / 96 = " << Expected;
}

// The kinds whose windows draw text in a font of their own.
bool ShowsText(TControlKind Kind) {
  return Kind != wkForm && Kind != wkPanel && Kind != wkImage && Kind != wkProgressBar && Kind != wkRichEdit;
}

// Every control where the design puts it, scaled to PPI, with its ID and
// its font scaled too.
void ExpectLayoutAt(TInstallForm& F, driver::TWindow Window, int PPI) {
  EXPECT_TRUE(NearScaled(driver::ClientWidth(Window), 480, PPI));
  EXPECT_TRUE(NearScaled(driver::ClientHeight(Window), 360, PPI));
  const std::vector<TRow> Rows = DesignedLayout(F);
  for (size_t I = 0; I < Rows.size(); ++I) {
    const TRow& R = Rows[I];
    SCOPED_TRACE(R.Name);
    // A driver program finds the controls by these IDs.
    driver::TWindow Control = driver::FindControlWindow(Window, R.Id);
    ASSERT_NE(Control, nullptr);
    EXPECT_EQ(Control, driver::WindowOf(*R.Control));
    const driver::TBounds B = driver::BoundsOf(Control);
    EXPECT_TRUE(NearScaled(B.Left, R.Left, PPI));
    EXPECT_TRUE(NearScaled(B.Top, R.Top, PPI));
    if (R.Width != 0) {
      EXPECT_TRUE(NearScaled(B.Width, R.Width, PPI));
      EXPECT_TRUE(NearScaled(B.Height, R.Height, PPI));
    } else {
      const driver::TSize Text = driver::TextExtent(Control, driver::Text(Control));
      EXPECT_GT(Text.Width, 0);
      EXPECT_GE(B.Width, Text.Width);
      EXPECT_GE(B.Height, Text.Height);
    }
    if (ShowsText(R.Control->Kind())) {
      EXPECT_TRUE(NearScaled(-driver::FontHeight(Control), -R.Control->GetFont().Height(), PPI));
    }
  }
}

// On the destination page: every button caption, the destination folder
// (the default one, and the demo product's, the longest the project ships)
// and every label fits its control.
void ExpectNoTextCut(TInstallForm& F) {
  const std::string Default = F.PathEdit->Text();
  for (const std::string& Folder : {Default, std::string("C:\\Program Files\\ZOVETRIA Demo\\")}) {
    F.PathEdit->SetText(Folder);
    for (TControl* Control : std::initializer_list<TControl*>{F.BackButton, F.NextButton, F.CancelButton,
                                                              F.DefaultButton, F.PathButton, F.PathEdit}) {
      const driver::TWindow W = driver::WindowOf(*Control);
      const std::string Text = driver::Text(W);
      SCOPED_TRACE(Text);
      const driver::TSize Size = driver::TextExtent(W, Text);
      EXPECT_LE(Size.Width, driver::TextRoom(W));
      EXPECT_LE(Size.Height, driver::ClientHeight(W));
    }
  }
  F.PathEdit->SetText(Default);
  EXPECT_EQ(driver::Text(driver::WindowOf(*F.NextButton)), "インストール(&I)");
  // A label's line is a pixel or two higher than the label, as designed: the
  // leading below the characters may go.
  for (TLabel* Label : {F.PathLabel6, F.InstallLabel2, F.InstallLabel3}) {
    const driver::TWindow W = driver::WindowOf(*Label);
    SCOPED_TRACE(driver::Text(W));
    EXPECT_LE(driver::TextExtent(W, driver::Text(W)).Width, driver::ClientWidth(W));
  }
  // A word-wrapped label breaks into no more lines than it shows.
  for (TLabel* Label : {F.ReadmeLabel2, F.LicenseLabel2, F.PathLabel2, F.PathLabel3, F.PathLabel4}) {
    const driver::TWindow W = driver::WindowOf(*Label);
    SCOPED_TRACE(driver::Text(W));
    const int Line = driver::TextExtent(W, driver::Text(W)).Height;
    const int Lines = driver::TextExtent(W, driver::Text(W), driver::ClientWidth(W)).Height / Line;
    EXPECT_LE(Lines, (driver::ClientHeight(W) + Line / 2) / Line);
  }
}
}  // namespace

// The layout tests also run with the prefix at 144 and 192 pixels per inch
// (CMakeLists.txt): the form takes the monitor's scale from Windows.
using WizardLayoutWineTest = WizardWineTest;

TEST_F(WizardLayoutWineTest, EveryControlIsAWindowAtItsScaledPlaceWithItsIdAndFont) {
  EXPECT_EQ(InstallForm->CurrentPPI(), driver::PixelsPerInch(Window));
  ExpectLayoutAt(*InstallForm, Window, driver::PixelsPerInch(Window));
}

TEST_F(WizardLayoutWineTest, NoTextIsCutOnAnyPage) {
  driver::Click(driver::WindowOf(*InstallForm->NextButton));
  driver::Click(driver::WindowOf(*InstallForm->NextButton));
  ASSERT_EQ(InstallForm->Page(), psPath);
  ExpectNoTextCut(*InstallForm);
}

// Windows tells the form it is on a monitor of another scale, as when the
// user drags it there; back at the first one, it is as it was.
TEST_F(WizardLayoutWineTest, MovingToAMonitorOfAnotherScaleScalesEverythingAgain) {
  driver::Click(driver::WindowOf(*InstallForm->NextButton));
  driver::Click(driver::WindowOf(*InstallForm->NextButton));
  ASSERT_EQ(InstallForm->Page(), psPath);
  const int FirstPPI = InstallForm->CurrentPPI();
  for (int PPI : {144, 192, 120, FirstPPI}) {
    SCOPED_TRACE(PPI);
    driver::MoveToMonitorOfPPI(Window, PPI);
    EXPECT_EQ(InstallForm->CurrentPPI(), PPI);
    ExpectLayoutAt(*InstallForm, Window, PPI);
    ExpectNoTextCut(*InstallForm);
  }
  for (const TRow& R : DesignedLayout(*InstallForm)) {
    SCOPED_TRACE(R.Name);
    const TPixelBounds Expected{ScaleToPPI(R.Left, FirstPPI), ScaleToPPI(R.Top, FirstPPI),
                                ScaleToPPI(R.Control->Width(), FirstPPI), ScaleToPPI(R.Control->Height(), FirstPPI)};
    const driver::TBounds B = driver::BoundsOf(driver::WindowOf(*R.Control));
    EXPECT_EQ((TPixelBounds{B.Left, B.Top, B.Width, B.Height}), Expected);
  }
}

TEST_F(WizardWineTest, FixedFrameWithTheProductsCaptionOnTheWelcomePage) {
  const driver::TFrame Frame = driver::FrameOf(Window);
  EXPECT_FALSE(Frame.Sizeable);
  EXPECT_TRUE(Frame.SystemMenu);
  EXPECT_TRUE(Frame.MinimizeBox);
  EXPECT_FALSE(Frame.MaximizeBox);
  EXPECT_EQ(driver::Text(Window), "サンプル インストーラー");
  const std::string Memo = driver::Text(driver::WindowOf(*InstallForm->MessageMemo));
  EXPECT_EQ(Memo.rfind("サンプル\r\n", 0), 0u) << Memo;
  EXPECT_TRUE(driver::IsVisible(driver::WindowOf(*InstallForm->MessagePanel)));
  EXPECT_FALSE(driver::IsVisible(driver::WindowOf(*InstallForm->ReadmePanel)));
  EXPECT_FALSE(driver::IsEnabled(driver::WindowOf(*InstallForm->BackButton)));
  EXPECT_EQ(driver::Text(driver::WindowOf(*InstallForm->NextButton)), "次へ(&N) >");
}

TEST_F(WizardWineTest, NextPassesTheRealRegistryAndAdministratorChecks) {
  driver::Click(driver::WindowOf(*InstallForm->NextButton));
  ASSERT_EQ(InstallForm->Page(), psReadme);
  EXPECT_TRUE(driver::IsVisible(driver::WindowOf(*InstallForm->ReadmePanel)));
  EXPECT_FALSE(driver::IsVisible(driver::WindowOf(*InstallForm->MessagePanel)));
  EXPECT_EQ(driver::Text(driver::WindowOf(*InstallForm->ReadmeEdit)), "Read me\r\n");
  driver::Click(driver::WindowOf(*InstallForm->NextButton));
  ASSERT_EQ(InstallForm->Page(), psPath);
  EXPECT_EQ(driver::Text(driver::WindowOf(*InstallForm->NextButton)), "インストール(&I)");
  EXPECT_TRUE(driver::IsEnabled(driver::WindowOf(*InstallForm->BackButton)));
}

TEST_F(WizardWineTest, DriveAndAccountQueriesAnswerFromTheRealSystem) {
  constexpr uint8_t C = 2, Q = 16;
  EXPECT_TRUE(InstallForm->IsFixedDrive(C));
  EXPECT_FALSE(InstallForm->IsFixedDrive(Q));
  EXPECT_GT(InstallForm->DriveFreeSpace(C), 0u);
  EXPECT_EQ(InstallForm->DriveFreeSpace(Q), 0u);
  EXPECT_TRUE(InstallForm->IsAdministrator());
}

// A driver thread presses the browse button, which opens the modal shell
// dialog on the typed folder, and accepts it: the field gets that folder back.
TEST_F(WizardWineTest, BrowseOpensOnTheTypedFolderAndTakesTheChoice) {
  ASSERT_TRUE(os::InitializeCom());
  driver::Click(driver::WindowOf(*InstallForm->NextButton));
  driver::Click(driver::WindowOf(*InstallForm->NextButton));
  ASSERT_EQ(InstallForm->Page(), psPath);
  // Wine's dialog finds the typed folder by comparing item IDs that hold each
  // folder's last-write time, so a folder on the way that changes meanwhile
  // (the shared temporary folder, where tests running beside this one write)
  // breaks the walk: the typed folder lives at the drive's root instead.
  const TTestFolder Private("C:\\");
  const std::string Typed = Private.Path() + "\\Chosen";
  std::filesystem::create_directory(Typed);
  InstallForm->PathEdit->SetText(Typed);

  const driver::TWindow Button = driver::WindowOf(*InstallForm->PathButton);
  const driver::TWindow Edit = driver::WindowOf(*InstallForm->PathEdit);
  std::atomic<bool> Finished{false};
  bool ClickReturnedAtOnce = true;
  bool Accepted = false;
  std::string Result;
  std::thread Driver([&] {
    ClickReturnedAtOnce = driver::ClickAndWait(Button, 300);
    driver::TWindow Dialog = nullptr;
    for (int I = 0; I < 500 && Dialog == nullptr; ++I) {
      Dialog = driver::FindMessageBox(Window);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (Dialog != nullptr) {
      // The dialog selects the typed folder while it initialises, and the
      // tree takes that selection a while later on a loaded machine.
      for (int I = 0; I < 500 && driver::SelectedTreeItem(Dialog) != "Chosen"; ++I)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Accepted = driver::ClickAndWait(driver::FindControlWindow(Dialog, driver::IdOk), 5000);
      // The browse click goes on after the dialog has closed: wait for the field.
      for (int I = 0; I < 250 && (Result.empty() || Result == Typed); ++I) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Result = driver::Text(Edit);
      }
    }
    Finished = true;
  });
  Application->OnIdle = [&](bool& Done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (Finished) Application->Terminate();
    Done = false;
  };
  Application->Run();  // destroys the form when it ends
  InstallForm = nullptr;
  Driver.join();
  Application->OnIdle = nullptr;
  os::UninitializeCom();
  EXPECT_FALSE(ClickReturnedAtOnce) << "the dialog is modal";
  EXPECT_TRUE(Accepted);
  EXPECT_TRUE(SameText(Result, Typed + "\\")) << Result;
}
