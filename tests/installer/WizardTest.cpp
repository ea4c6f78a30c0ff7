// The wizard's pages, buttons and texts on the simulated Windows, worked
// as a user would: clicks, typing, the close box, message-box answers.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Application.h"
#include "Bytes.h"
#include "DefaultPicture.h"
#include "ExitCodes.h"
#include "Installu.h"
#include "WizardFixture.h"
#include "WizardIds.h"
#include "sim/Sim.h"
#include "sim/SimGui.h"
#include "sim/SimInstall.h"
#include "sim/SimMachine.h"
#include "sim/SimSystem.h"

namespace {

const std::string Product = "サンプル";
const std::string Welcome = Product + "\n\n\nこのインストーラーは、ご使用のコンピュータへ\n「" + Product +
                            "」をインストールします。\n「次へ」をクリックして、続行して下さい。";
const std::string Cancelled =
    "インストールを中断しました。\n\n\n「完了」をクリックして、インストーラーを終了して下さい。";
const std::string Installed =
    "インストールが完了しました。\n\n\n「完了」をクリックして、インストーラーを終了して下さい。";
const std::string ReallyQuit = "終了してよろしいですか？";
const std::string StopInstall = "インストールを中断してよろしいですか？";
// What the sample script's default folder expands to with the "C:\Program Files" that the fixture
// scripts.
const std::string DefaultDir = "C:\\Program Files\\サンプル\\";

// A 2 x 1 bitmap, 24 bits per pixel, bottom-up: red, then green.
std::string TinyBitmap() {
  std::string B = "BM";
  // The file size: 14 bytes of file header, 40 of picture header and 8 of pixels, 62 in all.
  Append32(B, 14 + 40 + 8);
  Append32(B, 0);
  // Where the pixels begin, right after the two headers: byte 54.
  Append32(B, 14 + 40);
  Append32(B, 40);
  Append32(B, 2);
  Append32(B, 1);
  Append16(B, 1);
  Append16(B, 24);
  Append32(B, 0);
  // The size of the pixels. A row of 2 pixels takes 6 bytes and is padded to a multiple of four,
  // which makes 8.
  Append32(B, 8);
  Append32(B, 0);
  Append32(B, 0);
  Append32(B, 0);
  Append32(B, 0);
  B += std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);  // BGR red, BGR green, padding
  return B;
}

std::string BuiltInPicture() { return std::string(reinterpret_cast<const char*>(DefaultPicture), DefaultPictureSize); }

}  // namespace

TEST_F(WizardTest, WelcomePageNamesTheProductTwiceAndTitlesTheWindow) {
  StartWith({});
  EXPECT_EQ(Form().Page(), psWelcome);
  EXPECT_EQ(Form().MessageMemo->Text(), Welcome);
  EXPECT_EQ(Form().Caption(), "サンプル インストーラー");
  EXPECT_EQ(Application->Title, "サンプル インストーラー");
  EXPECT_TRUE(Form().MessagePanel->Visible());
  EXPECT_FALSE(Form().ConfirmCheckBox->Visible());
  EXPECT_EQ(Form().Folders().InstallDir, DefaultDir);
}

// A driver program finds each control by its ID, and the form routes a
// click by it: every control has its own, all from WizardIds.h.
TEST_F(WizardTest, EveryControlHasAnIdOfItsOwnFromTheWizardHeader) {
  StartWith({});
  std::set<int> Ids;
  int Count = 0;
  // Held in a std::function because the lambda calls itself to go down into the panels; a plain
  // auto lambda could not name itself.
  std::function<void(const TWinControl&)> Walk = [&](const TWinControl& Parent) {
    for (int I = 0; I < Parent.ControlCount(); ++I) {
      TControl* Child = Parent.Controls(I);
      Ids.insert(Child->ControlId());
      ++Count;
      if (auto* Inner = dynamic_cast<const TWinControl*>(Child)) Walk(*Inner);
    }
  };
  Walk(Form());
  // The set drops duplicates, so equal numbers mean that no ID is used twice.
  EXPECT_EQ(int(Ids.size()), Count);
  // Together with the lowest and the highest ID below, the count proves that the range has no
  // gaps. A control added to the form needs an ID inside this range, or these checks fail.
  EXPECT_EQ(Count, wcFileProgressBar - wcPicturePanel + 1);
  EXPECT_EQ(*Ids.begin(), int(wcPicturePanel));
  EXPECT_EQ(*Ids.rbegin(), int(wcFileProgressBar));
}

TEST_F(WizardTest, FailureTextsWhenThePackOrTheScriptIsMissingOrDamaged) {
  struct TCase {
    const char* Name;
    std::function<void(WizardTest&)> Prepare;
    std::string Text;
  };
  const std::string Hint = "\n「完了」をクリックして、インストーラーを終了して下さい。";
  const std::string Damaged = "インストールに失敗しました。\n\n\nインストールデータが壊れています。" + Hint;
  const std::vector<TCase> Cases = {
      {"no pack", [](WizardTest&) {}, "インストールに失敗しました。\n\n\nインストールデータが見つかりません。" + Hint},
      {"no script",
       [](WizardTest& T) {
         T.Start({{"Readme.txt", ReadmeText}});
       },
       "インストールに失敗しました。\n\n\nインストール情報が見つかりません。" + Hint},
      {"script claiming more than a script holds",
       [](WizardTest& T) { T.StartWithPack(WithClaimedSize(MakePack({{"Setup.dat", Script({})}}), 0, INT32_MAX)); },
       Damaged},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The framework sets up once for the whole test, so the loop does it again for each case;
    // otherwise the form, message boxes and exit code of the case before would carry over.
    TearDown();
    SetUp();
    C.Prepare(*this);
    // TearDown left the pointer null, and the "no pack" case did not start anything. The form is
    // made here without LoadScript, as there is no script to load.
    if (InstallForm == nullptr) {  // nothing in the pack's place: InstData finds no pack
      InstData = new TInstData("C:\\Setup\\");
      Application->CreateForm(InstallForm);
      InstallForm->Show();
    }
    EXPECT_EQ(Form().Page(), psMessage);
    EXPECT_EQ(Form().MessageMemo->Text(), C.Text);
    EXPECT_EQ(Form().NextButton->Caption(), "完了(&F)");
    EXPECT_EQ(Form().Caption(), "QVInstall");
    // The same exit code is expected for a missing pack, a missing script and a damaged one; only
    // the text on the page tells them apart.
    EXPECT_EQ(Application->ExitCode, ecDataDamaged);
    // The finish button is the only way on, and it closes.
    EXPECT_TRUE(Form().NextButton->UserClick());
    EXPECT_FALSE(Form().Visible());
    // Closing from the failure page must not ask whether the user really wants to quit.
    EXPECT_TRUE(TakeMessageBoxes().empty());
  }
}

// Found by the fuzz campaign: a text that did not decode was taken for a
// missing one, so a damaged licence was skipped and the user installed
// without seeing it; and a text was read into memory of whatever size its
// record claimed.
TEST_F(WizardTest, ADamagedTextShowsTheFailurePageInsteadOfBeingSkipped) {
  const std::string Damaged =
      "インストールに失敗しました。\n\n\nインストールデータが壊れています。\n"
      "「完了」をクリックして、インストーラーを終了して下さい。";
  for (int Text : {1, 2}) {  // the read-me, the licence
    // One more than the limit, and the largest value the size field can claim.
    for (int32_t Claim : {MaxTextSize + 1, INT32_MAX}) {
      SCOPED_TRACE(testing::Message() << "entry " << Text << ", claim " << Claim);
      TearDown();
      SetUp();
      // Text is the entry's place in the pack counted from 0: the script is 0, the read-me 1 and
      // the licence 2.
      StartWithPack(WithClaimedSize(
          MakePack({{"Setup.dat", Script({})}, {"Readme.txt", ReadmeText}, {"License.txt", LicenseText}}), Text,
          Claim));
      // The welcome page still comes up with a damaged text in the pack; the failure shows when
      // Next reaches that text.
      ASSERT_TRUE(Form().NextButton->UserClick());
      // With a damaged licence the read-me is still good, so its page comes first and the failure
      // one click later.
      if (Text == 2) {
        EXPECT_EQ(Form().Page(), psReadme);
        ASSERT_TRUE(Form().NextButton->UserClick());
      }
      EXPECT_EQ(Form().Page(), psMessage);
      EXPECT_EQ(Form().MessageMemo->Text(), Damaged);
    }
  }
}

TEST_F(WizardTest, NextAndBackVisitOnlyThePagesWhoseTextsExist) {
  struct TCase {
    bool Readme, License;
    std::vector<TPageState> Forward;   // pages after each Next from the welcome page
    std::vector<TPageState> Backward;  // pages after each Back from the destination page
  };
  const std::vector<TCase> Cases = {
      {true, true, {psReadme, psLicense, psPath}, {psLicense, psReadme, psWelcome}},
      {true, false, {psReadme, psPath}, {psReadme, psWelcome}},
      {false, true, {psLicense, psPath}, {psLicense, psWelcome}},
      {false, false, {psPath}, {psWelcome}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "readme " << C.Readme << ", licence " << C.License);
    TearDown();
    SetUp();
    StartWith({}, C.Readme, C.License);
    for (TPageState Expected : C.Forward) {
      // Next stays disabled on the licence page until the user agrees, so the walk would stop here
      // without this click.
      if (Form().Page() == psLicense) Form().LicenseAgree->UserClick();
      ASSERT_TRUE(Form().NextButton->UserClick());
      EXPECT_EQ(Form().Page(), Expected);
    }
    // The forward walk ended on the destination page, which is where the steps back begin.
    for (TPageState Expected : C.Backward) {
      ASSERT_TRUE(Form().BackButton->UserClick());
      EXPECT_EQ(Form().Page(), Expected);
    }
    EXPECT_EQ(Screen->Cursor(), crDefault);
  }
}

TEST_F(WizardTest, EachPageShowsItsPanelAndTexts) {
  StartWith({"F:a.txt=<INSTALLDIR>a.txt:10"});
  Form().NextButton->UserClick();
  EXPECT_TRUE(Form().ReadmePanel->Visible());
  // The pack holds Shift-JIS bytes, so a match also shows that the text was converted for the
  // form.
  EXPECT_EQ(Form().ReadmeEdit->Text(), "注意事項\r\nline 2\r\n");
  Form().NextButton->UserClick();
  EXPECT_TRUE(Form().LicensePanel->Visible());
  EXPECT_EQ(Form().LicenseEdit->Text(), "使用許諾\r\nline 2\r\n");
  Form().LicenseAgree->UserClick();
  Form().NextButton->UserClick();
  EXPECT_TRUE(Form().PathPanel->Visible());
  EXPECT_EQ(Form().PathEdit->Text(), DefaultDir);
  EXPECT_EQ(Form().PathLabel6->Caption(), "必要容量：3MB");
  EXPECT_FALSE(Form().PathLabel5->Visible());
  TPanel* const Panels[] = {Form().MessagePanel, Form().ReadmePanel, Form().LicensePanel, Form().PathPanel,
                            Form().InstallPanel};
  // The checks above look at a panel only while its page is up. The count shows that the panels of
  // the pages left behind are hidden again.
  int Shown = 0;
  for (TPanel* P : Panels) Shown += P->Visible() ? 1 : 0;
  EXPECT_EQ(Shown, 1);
}

TEST_F(WizardTest, ButtonSetsOfEveryPage) {
  struct TExpected {
    TPageState Page;
    bool Back, Next;
    const char* NextCaption;
    bool Cancel;
  };
  // Next is off on the licence page because nothing has been agreed to yet. On the progress page
  // only Cancel works, and on the two closing pages only Next, which then carries the finish
  // caption.
  const std::vector<TExpected> Table = {
      {psWelcome, false, true, "次へ(&N) >", true},     {psReadme, true, true, "次へ(&N) >", true},
      {psLicense, true, false, "次へ(&N) >", true},     {psPath, true, true, "インストール(&I)", true},
      {psInstalling, false, false, "次へ(&N) >", true}, {psFinishRun, false, true, "完了(&F)", false},
      {psMessage, false, true, "完了(&F)", false},
  };
  StartWith({});
  // An ASSERT inside the lambda leaves the lambda, not the test: on a wrong page the button checks
  // are skipped, and the test goes on to its next step.
  auto Check = [this](const TExpected& E) {
    SCOPED_TRACE(int(E.Page));
    ASSERT_EQ(Form().Page(), E.Page);
    EXPECT_EQ(Form().BackButton->Enabled(), E.Back);
    EXPECT_EQ(Form().NextButton->Enabled(), E.Next);
    EXPECT_EQ(Form().CancelButton->Enabled(), E.Cancel);
    EXPECT_EQ(Form().BackButton->Caption(), "< 戻る(&B)");
    EXPECT_EQ(Form().NextButton->Caption(), E.NextCaption);
    EXPECT_EQ(Form().CancelButton->Caption(), "キャンセル");
  };
  Check(Table[0]);
  Form().NextButton->UserClick();
  Check(Table[1]);
  Form().NextButton->UserClick();
  Check(Table[2]);
  Form().LicenseAgree->UserClick();
  Form().NextButton->UserClick();
  Check(Table[3]);
  Form().NextButton->UserClick();  // the default folder does not exist yet: create it
  Check(Table[4]);
  // The closing pages are called up directly, so their buttons can be checked without letting the
  // hooked run start.
  Form().ShowFinish("done");
  Check(Table[5]);
  EXPECT_TRUE(Form().ConfirmCheckBox->Visible());
  EXPECT_TRUE(Form().ConfirmCheckBox->Checked());
  EXPECT_EQ(Form().ConfirmCheckBox->Caption(), "起動する");
  Form().ShowMessagePage("done");
  Check(Table[6]);
  EXPECT_FALSE(Form().ConfirmCheckBox->Visible());
}

TEST_F(WizardTest, LicenceAgreementEnablesNextAndIsKeptAcrossBackAndNext) {
  StartWith({});
  Form().NextButton->UserClick();
  Form().NextButton->UserClick();
  ASSERT_EQ(Form().Page(), psLicense);
  // The page opens with the refusal chosen, so the user has to agree by a click of their own.
  EXPECT_TRUE(Form().LicenseDisagree->Checked());
  EXPECT_FALSE(Form().NextButton->Enabled());
  Form().LicenseAgree->UserClick();
  EXPECT_TRUE(Form().NextButton->Enabled());
  Form().LicenseDisagree->UserClick();
  EXPECT_FALSE(Form().NextButton->Enabled());
  Form().LicenseAgree->UserClick();

  // The licence page is left in both directions, back to the read-me and on to the destination,
  // and the choice must hold each time.
  Form().BackButton->UserClick();
  Form().NextButton->UserClick();
  EXPECT_TRUE(Form().LicenseAgree->Checked());
  EXPECT_TRUE(Form().NextButton->Enabled());
  Form().NextButton->UserClick();
  Form().BackButton->UserClick();
  EXPECT_EQ(Form().Page(), psLicense);
  EXPECT_TRUE(Form().NextButton->Enabled());
}

TEST_F(WizardTest, TypedDestinationSurvivesBackAndNextWithATrailingBackslash) {
  StartWith({}, false, false);
  Form().NextButton->UserClick();
  ASSERT_TRUE(Form().PathEdit->UserSetText("D:\\Games"));
  // Going back takes over the typed folder as well, so the user does not lose it by leaving the
  // page without Next. The backslash is added at this point: "D:\Games" becomes "D:\Games\".
  Form().BackButton->UserClick();
  EXPECT_EQ(Form().Folders().InstallDir, "D:\\Games\\");
  Form().NextButton->UserClick();
  EXPECT_EQ(Form().PathEdit->Text(), "D:\\Games\\");
}

TEST_F(WizardTest, DefaultButtonPutsTheScriptsFolderBack) {
  StartWith({}, false, false);
  Form().NextButton->UserClick();
  Form().PathEdit->UserSetText("D:\\Elsewhere");
  // The button restores the folder expanded from the script, not the text that stood in the field
  // before.
  Form().DefaultButton->UserClick();
  EXPECT_EQ(Form().PathEdit->Text(), DefaultDir);
}

// Walks to Page (1 to 5) through the user's buttons.
static void GoTo(TInstallForm& F, TPageState Page) {
  // Relies on the page states rising in the order the wizard visits them. A page already reached
  // or passed needs no click.
  while (F.Page() < Page) {
    if (F.Page() == psLicense) F.LicenseAgree->UserClick();
    // A refused click ends the walk, so the loop cannot spin on a page that will not change. The
    // assertion leaves only this helper, and the calling test carries on.
    ASSERT_TRUE(F.NextButton->UserClick());
  }
  ASSERT_EQ(F.Page(), Page);
}

TEST_F(WizardTest, CancelConfirmedAndDeclinedOnEveryPage) {
  for (TPageState Page : {psWelcome, psReadme, psLicense, psPath, psInstalling}) {
    for (bool Confirm : {false, true}) {
      SCOPED_TRACE(testing::Message() << "page " << int(Page) << ", confirm " << Confirm);
      TearDown();
      SetUp();
      StartWith({});
      GoTo(Form(), Page);
      // Drops whatever boxes the walk itself raised, so that the ones read later belong to the
      // step under test.
      TakeMessageBoxes();
      // Set before the click, because the click raises the box and needs the answer while it is
      // still being handled.
      sim::AnswerMessageBox(Confirm ? idOk : idCancel);
      ASSERT_TRUE(Form().CancelButton->UserClick());
      ASSERT_EQ(sim::MessageBoxes().back().Text, StopInstall);
      EXPECT_EQ(sim::MessageBoxes().back().Caption, "キャンセル");
      EXPECT_EQ(sim::MessageBoxes().back().Flags, unsigned(mbOkCancel));
      if (!Confirm) {
        EXPECT_EQ(Form().Page(), Page);
        EXPECT_TRUE(Form().CancelButton->Enabled());
      } else if (Page == psInstalling) {
        // During installation a confirmed cancel is only a request: the page stays and the flag
        // waits for the run, which gets no idle turn in this test. The disabled button keeps the
        // user from asking twice.
        EXPECT_EQ(Form().Page(), psInstalling);
        EXPECT_TRUE(Form().CancelRequested());
        EXPECT_FALSE(Form().CancelButton->Enabled());
      } else {
        // Before the installation there is no run to wait for, so the wizard goes straight to its
        // closing page.
        EXPECT_EQ(Form().Page(), psMessage);
        EXPECT_EQ(Form().MessageMemo->Text(), Cancelled);
      }
    }
  }
}

TEST_F(WizardTest, CloseBoxAsksOnTheWizardPagesOnlyAndNeverWhileInstalling) {
  struct TCase {
    TPageState Page;
    bool Asks;
    bool ClosesOnOk;
  };
  // Asks tells whether the close box raises the question. Where it does not, ClosesOnOk alone says
  // whether the form closes: never on the progress page, at once on the two closing pages.
  const std::vector<TCase> Cases = {{psWelcome, true, true}, {psReadme, true, true},       {psLicense, true, true},
                                    {psPath, true, true},    {psInstalling, false, false}, {psFinishRun, false, true},
                                    {psMessage, false, true}};
  for (const TCase& C : Cases) {
    for (int Answer : {idCancel, idOk}) {
      SCOPED_TRACE(testing::Message() << "page " << int(C.Page) << ", answer " << Answer);
      TearDown();
      SetUp();
      StartWith({});
      if (C.Page == psMessage) {
        Form().ShowMessagePage("done");
      } else if (C.Page == psFinishRun) {
        Form().ShowFinish("done");  // the sample script asks whether to run its program
        ASSERT_EQ(Form().Page(), psFinishRun);
      } else {
        GoTo(Form(), C.Page);
      }
      TakeMessageBoxes();
      sim::AnswerMessageBox(Answer);
      sim::PressCloseBox(Form());
      const std::vector<std::string> Boxes = TakeMessageBoxes();
      EXPECT_EQ(Boxes, C.Asks ? std::vector<std::string>{ReallyQuit} : std::vector<std::string>{});
      // The answer counts only where a question is asked. On the progress page the form stays open
      // for both answers, and on the closing pages it closes for both.
      const bool Closed = C.Asks ? (Answer == idOk) : C.ClosesOnOk;
      EXPECT_EQ(Form().Visible(), !Closed);
      // Closing this form must also end the application's message loop, or the process would live
      // on without a window.
      EXPECT_EQ(Application->Terminated(), Closed);
      EXPECT_TRUE(sim::ProgramsStarted().empty()) << "only the finish button runs the program";
    }
  }
  // A form that never chose a page closes without a question.
  TInstallForm Bare(nullptr);
  EXPECT_EQ(Bare.Page(), psNone);
  EXPECT_TRUE(Bare.CloseQuery());
}

TEST_F(WizardTest, LogOffWhileInstallingClosesWithoutAQuestion) {
  StartWith({});
  GoTo(Form(), psInstalling);
  TakeMessageBoxes();
  // The close box does nothing on this page, but the end of the session must not be held up, so
  // the form gives way here without asking.
  EXPECT_TRUE(sim::LogOff(Form()));
  EXPECT_FALSE(Form().Visible());
  EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(WizardTest, AnEndOfSessionCalledOffChangesNothing) {
  StartWith({});
  TMessage End;  // WParam 0: the session goes on
  // If this message were taken for a real end of session, the close box below would shut the form
  // without its question.
  Form().WMEndSession(End);
  sim::AnswerMessageBox(idCancel);
  sim::PressCloseBox(Form());
  EXPECT_TRUE(Form().Visible());
  EXPECT_EQ(TakeMessageBoxes(), std::vector<std::string>{ReallyQuit});
}

TEST_F(WizardTest, StartInstallHooksTheRunOnTheNextIdleTurn) {
  StartWith({}, false, false);
  GoTo(Form(), psInstalling);
  EXPECT_TRUE(Form().InstallPanel->Visible());
  // HostPath turns the simulated path into the real one behind it, so the test can look at the
  // disk itself.
  EXPECT_FALSE(std::filesystem::exists(sim::HostPath(DefaultDir))) << "nothing is written before the queue is empty";
  // The fixture's data pack is empty, so this one call carries the run from creating the folder to
  // the finish page.
  sim::RunIdle();
  EXPECT_TRUE(std::filesystem::is_directory(sim::HostPath(DefaultDir)));
  EXPECT_EQ(Form().Page(), psFinishRun);
  EXPECT_EQ(Form().MessageMemo->Text(), Installed);
  EXPECT_FALSE(Application->OnIdle) << "the run unhooks itself";
}

TEST_F(WizardTest, FinishRunsTheProgramWhenTheUserLeavesItTicked) {
  struct TCase {
    const char* RunConfirm;  // header line 40
    bool Untick;
    TPageState Finish;
    bool Runs;
  };
  // With "1" the finish page offers the tick box and the user decides. With "0" there is no box:
  // the plain closing page appears, and its button starts the program without asking.
  const std::vector<TCase> Cases = {
      {"1", false, psFinishRun, true}, {"1", true, psFinishRun, false}, {"0", false, psMessage, true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.RunConfirm << C.Untick);
    TearDown();
    SetUp();
    std::vector<std::string> Header = SampleHeader();
    // Counted from 0, and changed in a copy of the header, so the other cases keep the sample's
    // value.
    Header[40] = C.RunConfirm;
    Start({{"Setup.dat", Script({}, Header)}});
    GoTo(Form(), psInstalling);
    sim::RunIdle();
    ASSERT_EQ(Form().Page(), C.Finish);
    // Holds in all three cases, the later unticked one included: it says that the script names a
    // program to run, and the tick is taken into account only when the finish button is pressed.
    EXPECT_TRUE(Form().RunAfterInstall());
    if (C.Untick) Form().ConfirmCheckBox->UserClick();
    Form().NextButton->UserClick();
    std::vector<std::string> Started;
    for (const sim::TProgramStart& Program : sim::ProgramsStarted()) Started.push_back(Program.Path);
    EXPECT_EQ(Started, C.Runs ? std::vector<std::string>{DefaultDir + "Sample.exe"} : std::vector<std::string>{});
    EXPECT_FALSE(Form().Visible());
  }
}

TEST_F(WizardTest, SidePictureComesFromThePackBitmapFirstElseStaysBuiltIn) {
  struct TCase {
    const char* Name;
    TEntries Pictures;
    int Width, Height;
  };
  // The start of a PNG file: what a picture saved in another format under
  // the JPEG name holds.
  const char PngStart[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\xa0\0\0\x01\x40\x08\x02\0\0\0";
  // The length is passed because the data contains zero bytes, at which a plain C string would
  // end; the - 1 leaves out the terminating zero of the literal.
  const std::string Png(PngStart, sizeof PngStart - 1);
  // The size tells which picture is shown: 160 x 320 is the built-in one, 2 x 1 the tiny bitmap.
  // In "both" the JPEG stands first in the pack and the bitmap still wins, so the order of entries
  // does not decide. The bitmap cut to 40 bytes ends inside its 54 bytes of headers.
  const std::vector<TCase> Cases = {
      {"none", {}, 160, 320},
      {"bitmap", {{"Picture.bmp", TinyBitmap()}}, 2, 1},
      {"both", {{"Picture.jpg", BuiltInPicture()}, {"Picture.bmp", TinyBitmap()}}, 2, 1},
      // A picture that cannot be read leaves the built-in one, and the wizard goes on.
      {"a PNG named Picture.jpg", {{"Picture.jpg", Png}}, 160, 320},
      {"an empty JPEG", {{"Picture.jpg", ""}}, 160, 320},
      {"a damaged bitmap", {{"Picture.bmp", "BM not a picture"}}, 160, 320},
      {"a bitmap cut short", {{"Picture.bmp", TinyBitmap().substr(0, 40)}}, 160, 320},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TearDown();
    SetUp();
    TEntries Entries = {{"Setup.dat", Script({})}};
    Entries.insert(Entries.end(), C.Pictures.begin(), C.Pictures.end());
    Start(Entries);
    EXPECT_EQ(Form().Page(), psWelcome);
    const TPicture& Picture = Form().PictureImage->GetPicture();
    EXPECT_EQ(Picture.Width(), C.Width);
    EXPECT_EQ(Picture.Height(), C.Height);
    if (C.Width == 2) {
      // Pixel gives red in the highest of its three bytes, so the stored bytes 00 00 FF, blue
      // first, must come out as 0xFF0000.
      EXPECT_EQ(Picture.Graphic().Pixel(0, 0), 0xFF0000u);
    }
  }
}

// A record that claims more than a picture can hold is not read into
// memory: the built-in picture stays and the wizard goes on.
TEST_F(WizardTest, PictureClaimingMoreThanAPictureHoldsLeavesTheBuiltInOne) {
  // The picture is entry 0 here, so the false size falls on it and the script stays readable. One
  // more than MaxTextSize is already too much for a picture, but unlike a damaged text it does not
  // lead to the failure page.
  StartWithPack(WithClaimedSize(MakePack({{"Picture.jpg", "JFIF"}, {"Setup.dat", Script({})}}), 0, MaxTextSize + 1));
  EXPECT_EQ(Form().Page(), psWelcome);
  EXPECT_EQ(Form().PictureImage->GetPicture().Width(), 160);
  EXPECT_EQ(Form().PictureImage->GetPicture().Height(), 320);
}

TEST_F(WizardTest, BuiltInPictureIsAQuietEveningSky) {
  StartWith({});
  const TGraphic& G = Form().PictureImage->GetPicture().Graphic();
  ASSERT_EQ(G.Width(), 160);
  ASSERT_EQ(G.Height(), 320);
  // Pixels are 0xRRGGBB: blue is the lowest byte, and red is what remains after a shift by 16.
  auto Blue = [](uint32_t P) { return int(P & 0xFF); };
  auto Red = [](uint32_t P) { return int(P >> 16); };
  // Dark blue at the top, lighter towards the horizon, the moon near white.
  EXPECT_GT(Blue(G.Pixel(5, 5)), Red(G.Pixel(5, 5)) + 40);
  // The sky is compared by margins rather than exact colours, so slight differences in decoding
  // the picture pass.
  EXPECT_GT(Red(G.Pixel(5, 220)), Red(G.Pixel(5, 5)) + 60);
  EXPECT_GT(Red(G.Pixel(112, 62)), 230);
}

TEST_F(WizardTest, BrowseStartsAtTheTypedFolderAndTakesTheChoiceWithABackslash) {
  // Created first, because the dialog opens at the typed folder only if that folder exists.
  CreateSimFolder("C:\\Apps\\Old");
  CreateSimFolder("D:\\Games");
  StartWith({}, false, false);
  Form().NextButton->UserClick();

  Form().PathEdit->UserSetText("C:\\Apps\\Old");
  sim::AnswerBrowse("D:\\Games");
  ASSERT_TRUE(Form().PathButton->UserClick());
  EXPECT_EQ(Form().PathEdit->Text(), "D:\\Games\\");
  ASSERT_EQ(sim::BrowseCalls().size(), 1u);
  const sim::TBrowseCall& Call = sim::BrowseCalls()[0];
  EXPECT_EQ(Call.Title, "ﾌｫﾙﾀﾞ選択");
  EXPECT_EQ(Call.Flags, 1u | 4u | 64u | 16u);
  // The tree starts at the computer even though a folder is selected in it, so the user can move
  // to another drive, as the answer "D:\Games" does here.
  EXPECT_EQ(Call.Root, sim::ComputerFolder);
  EXPECT_EQ(Call.Selection, "C:\\Apps\\Old");

  // A folder that does not exist opens on the computer; a cancel or a
  // virtual folder leaves the field alone.
  Form().PathEdit->UserSetText("C:\\Nowhere");
  sim::AnswerBrowse(std::nullopt);
  Form().PathButton->UserClick();
  EXPECT_EQ(sim::BrowseCalls()[1].Selection, sim::ComputerFolder);
  EXPECT_EQ(Form().PathEdit->Text(), "C:\\Nowhere");
  // The computer is a place in the shell without a path on disk, so there is nothing to put in the
  // field.
  sim::AnswerBrowse(sim::ComputerFolder);
  Form().PathButton->UserClick();
  EXPECT_EQ(Form().PathEdit->Text(), "C:\\Nowhere");

  // A drive root comes back as it is.
  sim::AnswerBrowse("D:\\");
  Form().PathButton->UserClick();
  // The backslash is added only where it is missing: "D:\Games" gained one above, while "D:\" must
  // not become "D:\\".
  EXPECT_EQ(Form().PathEdit->Text(), "D:\\");

  // The form goes before the count, so that nothing it might still hold is taken for a leak. The
  // pointer is cleared because TearDown deletes it again.
  delete InstallForm;
  InstallForm = nullptr;
  EXPECT_EQ(sim::ShellAllocations(), 0) << "every item ID list is freed";
}
