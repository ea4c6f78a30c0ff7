// The form layer on the sim backend: what a user can and cannot do, and the
// loop that runs the application's idle work.

#include <gtest/gtest.h>

#include "Application.h"
#include "Forms.h"
#include "Streams.h"
#include "sim/SimGui.h"

namespace {

// Drives forms and controls through the sim's user actions and checks which handlers run, what
// state is left and when the loop ends. The fixture builds a button in a panel on a form and
// counts its clicks; tests add further controls or replace the form with one of their own. The
// scale tests work without the fixture, so they reset the sim themselves and delete what they
// make. Application is shared by all tests, which is why the sim is reset on both sides of each
// one.
class TFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    sim::ResetGui();
    Application->CreateForm(Form);
    Form->SetClientSize(480, 360);
    Panel = new TPanel(Form);
    Button = new TButton(Panel);
    Button->OnClick = [this](TComponent* Sender) {
      EXPECT_EQ(Sender, Button);
      ++Clicks;
    };
    Form->Show();
  }
  void TearDown() override {
    delete Form;
    sim::ResetGui();
  }

  TForm* Form = nullptr;
  TPanel* Panel = nullptr;
  TButton* Button = nullptr;
  int Clicks = 0;
};

TEST_F(TFormTest, ClickReachesOnlyAVisibleEnabledButton) {
  struct TCase {
    const char* Name;
    bool ButtonEnabled, ButtonVisible, PanelEnabled, PanelVisible;
    bool Clicked;
  };
  // Each row after the first turns off one switch, so a refusal can be put down to that switch
  // alone.
  const TCase Cases[] = {
      {"reachable", true, true, true, true, true},       {"button disabled", false, true, true, true, false},
      {"button hidden", true, false, true, true, false}, {"panel disabled", true, true, false, true, false},
      {"panel hidden", true, true, true, false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // All four are set for every row because the controls keep their state from the row before.
    Button->SetEnabled(C.ButtonEnabled);
    Button->SetVisible(C.ButtonVisible);
    Panel->SetEnabled(C.PanelEnabled);
    Panel->SetVisible(C.PanelVisible);
    Clicks = 0;
    EXPECT_EQ(Button->UserClick(), C.Clicked);
    EXPECT_EQ(Clicks, C.Clicked ? 1 : 0);
  }
}

TEST_F(TFormTest, NothingIsReachableBeforeTheFormShows) {
  // Has no owner, so the test deletes it itself; the button goes in before Show to prove that
  // showing alone makes it reachable.
  TForm* Hidden = new TForm(nullptr);
  auto* Other = new TButton(Hidden);
  bool Clicked = false;
  Other->OnClick = [&](TComponent*) { Clicked = true; };
  EXPECT_FALSE(Other->UserClick());
  Hidden->Show();
  EXPECT_TRUE(Other->UserClick());
  EXPECT_TRUE(Clicked);
  delete Hidden;
}

TEST_F(TFormTest, RadioButtonsOfOneParentExcludeEachOther) {
  auto* Agree = new TRadioButton(Panel);
  auto* Disagree = new TRadioButton(Panel);
  // Sits on the form instead of the panel, so it belongs to another group and stays checked
  // throughout.
  auto* Elsewhere = new TRadioButton(Form);
  Disagree->SetChecked(true);
  Elsewhere->SetChecked(true);
  int RadioClicks = 0;
  Agree->OnClick = [&](TComponent*) {
    ++RadioClicks;
    EXPECT_TRUE(Agree->Checked());  // the new state is in place when the handler runs
    EXPECT_FALSE(Disagree->Checked());
  };

  EXPECT_TRUE(Agree->UserClick());
  EXPECT_EQ(RadioClicks, 1);
  EXPECT_TRUE(Agree->Checked());
  EXPECT_FALSE(Disagree->Checked());
  EXPECT_TRUE(Elsewhere->Checked());

  Disagree->SetChecked(true);  // set by the program: no OnClick
  EXPECT_FALSE(Agree->Checked());
  EXPECT_EQ(RadioClicks, 1);

  Agree->SetEnabled(false);
  // A refused click must leave the group as it was, with Disagree still checked.
  EXPECT_FALSE(Agree->UserClick());
  EXPECT_TRUE(Disagree->Checked());
}

TEST_F(TFormTest, CheckBoxClickToggles) {
  auto* Box = new TCheckBox(Panel);
  // Starting checked, the two clicks cover both directions: first off, then on again.
  Box->SetChecked(true);
  int BoxClicks = 0;
  Box->OnClick = [&](TComponent*) { ++BoxClicks; };
  EXPECT_TRUE(Box->UserClick());
  EXPECT_FALSE(Box->Checked());
  EXPECT_TRUE(Box->UserClick());
  EXPECT_TRUE(Box->Checked());
  EXPECT_EQ(BoxClicks, 2);
}

TEST_F(TFormTest, EditRunsOnChangeForEachNewText) {
  auto* Edit = new TEdit(Panel);
  std::vector<std::string> Seen;
  Edit->OnChange = [&](TComponent*) { Seen.push_back(Edit->Text()); };

  EXPECT_TRUE(Edit->UserSetText("D:\\アプリ"));
  EXPECT_TRUE(Edit->UserSetText("D:\\アプリ"));  // same text: no change
  Edit->SetText("C:\\");                         // the program changes it too
  Edit->TextChangedInWindow("C:\\x");            // the window reports typing
  Edit->SetReadOnly(true);
  EXPECT_FALSE(Edit->UserSetText("refused"));
  // Five attempts leave three entries: the repeated text and the refused one add nothing, while
  // changes by the user, the program and the window each count once.
  EXPECT_EQ(Seen, (std::vector<std::string>{"D:\\アプリ", "C:\\", "C:\\x"}));
  EXPECT_EQ(Edit->Text(), "C:\\x");
}

TEST_F(TFormTest, EnterClicksTheReachableDefaultButton) {
  EXPECT_FALSE(Form->UserPressEnter());  // no default button yet
  Button->SetDefault(true);
  EXPECT_TRUE(Form->UserPressEnter());
  EXPECT_EQ(Clicks, 1);
  // Being the default is not enough: Enter follows the same reachability rule as a click, so the
  // count stays at 1.
  Button->SetEnabled(false);
  EXPECT_FALSE(Form->UserPressEnter());
  EXPECT_EQ(Clicks, 1);
}

TEST_F(TFormTest, ControlsAreNumberedInTheOrderTheyAreMade) {
  auto* Box = new TGroupBox(Panel);
  auto* Edit = new TEdit(Box);
  // Every control takes a number, containers too: panel 1001, button 1002, group box 1003, edit
  // 1004. Making a control earlier in a form shifts the IDs of those after it.
  EXPECT_EQ(Panel->ControlId(), 1001);
  EXPECT_EQ(Button->ControlId(), 1002);
  EXPECT_EQ(Edit->ControlId(), 1004);
  EXPECT_EQ(Form->FindControl(1004), Edit);
  EXPECT_EQ(Form->FindControl(999), nullptr);
}

TEST_F(TFormTest, FontsFollowTheParentUntilTheyGetTheirOwn) {
  Form->Font()->SetName("ＭＳ Ｐゴシック");
  Form->Font()->SetHeight(-16);
  Form->Font()->SetCharset(SHIFTJIS_CHARSET);
  auto* Label = new TLabel(Panel);
  EXPECT_EQ(Button->GetFont().Height(), -16);
  EXPECT_EQ(Label->GetFont().Charset(), SHIFTJIS_CHARSET);

  // The panel gets its own font here but keeps the name it had from the form, and the button,
  // which has none, now follows the panel.
  Panel->Font()->SetHeight(-13);
  EXPECT_EQ(Button->GetFont().Height(), -13);
  EXPECT_EQ(Button->GetFont().Name(), "ＭＳ Ｐゴシック");

  // Changing a style through Font() gives the label its own copy, taken at height -13, so the
  // panel's later -12 reaches only the button. Reading through GetFont() leaves a control
  // following its parent.
  Label->Font()->SetStyle(fsBold);
  Panel->Font()->SetHeight(-12);
  EXPECT_EQ(Label->GetFont().Height(), -13);  // has a font of its own now
  EXPECT_TRUE(Label->GetFont().IsBold());
  EXPECT_EQ(Button->GetFont().Height(), -12);
}

TEST(TScaleTest, DesignNumbersRoundToTheNearestPixelHalvesAwayFromZero) {
  struct TCase {
    int Value, PPI, Scaled;
  };
  // The result is Value * PPI / 96, rounded. 91 at 144 is 136.5 and gives 137; -13 at 144 is -19.5
  // and gives -20, so a font height and its positive twin keep the same size; 25 at 120 is 31.25
  // and gives 31.
  const TCase Cases[] = {
      {91, 96, 91},    {91, 144, 137},  {-13, 144, -20}, {13, 144, 20},   {25, 120, 31},
      {-16, 120, -20}, {480, 192, 960}, {0, 144, 0},     {319, 144, 479}, {-13, 72, -10},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Value << " at " << C.PPI);
    EXPECT_EQ(ScaleToPPI(C.Value, C.PPI), C.Scaled);
  }
}

// The form is shown at the screen's scale and rescaled when it moves; the
// design numbers never change, so moving back gives the design again.
TEST(TScaleTest, AFormShowsItsControlsAndFontsAtTheScreensScale) {
  sim::ResetGui();
  // Set before the form is shown, because Show is where the form takes on the screen's scale.
  sim::SetScreenPPI(144);
  TForm* Form = nullptr;
  Application->CreateForm(Form);
  Form->SetClientSize(480, 360);
  auto* Panel = new TPanel(Form);
  Panel->SetBounds(0, 320, 479, 39);
  Panel->Font()->SetHeight(-13);
  auto* Next = new TButton(Panel);
  Next->SetBounds(280, 8, 91, 25);
  // Has no parent, so no form supplies a scale and its bounds stay as given; it also has to be
  // deleted by hand.
  auto* Loose = new TButton(nullptr);
  Loose->SetBounds(10, 10, 10, 10);
  EXPECT_EQ(Form->CurrentPPI(), DesignPPI);  // no window yet

  Form->Show();
  EXPECT_EQ(Form->CurrentPPI(), 144);
  EXPECT_EQ(Next->CurrentPPI(), 144);
  EXPECT_EQ(Form->Scaled(Form->ClientWidth()), 720);
  // At 1.5 times the design, 280 and 8 become 420 and 12, while 91 and 25 give 136.5 and 37.5 and
  // round up to 137 and 38.
  EXPECT_EQ(Next->ScaledBounds(), (TPixelBounds{420, 12, 137, 38}));
  EXPECT_EQ(Next->ScaledFontDesc().Height, -20);
  EXPECT_EQ(Next->Left(), 280);
  EXPECT_EQ(Next->GetFont().Height(), -13);
  EXPECT_EQ(Loose->ScaledBounds(), (TPixelBounds{10, 10, 10, 10}));  // on no form

  Form->ScaleForPPI(192);
  EXPECT_EQ(Panel->ScaledBounds(), (TPixelBounds{0, 640, 958, 78}));
  // Shows that scaling starts from the design: -13 doubled is -26, whereas going on from the -20
  // of the step before would give -27.
  EXPECT_EQ(Next->ScaledFontDesc().Height, -26);
  Form->ScaleForPPI(DesignPPI);
  EXPECT_EQ(Next->ScaledBounds(), (TPixelBounds{280, 8, 91, 25}));
  EXPECT_EQ(Next->ScaledFontDesc().Height, -13);
  delete Loose;
  delete Form;
  sim::ResetGui();
}

// What a backend measures on the monitor, kept in design pixels, fits again
// once scaled back.
TEST(TScaleTest, UnscaledPixelsFitAgainOnceScaled) {
  sim::ResetGui();
  for (int PPI : {96, 120, 144, 168, 192, 288}) {
    sim::SetScreenPPI(PPI);
    TForm* Form = nullptr;
    Application->CreateForm(Form);
    Form->Show();
    for (int Pixels = 0; Pixels <= 600; ++Pixels) {
      const int Design = Form->Unscaled(Pixels);
      ASSERT_GE(Form->Scaled(Design), Pixels) << Pixels << " at " << PPI;
      // The slack is PPI / 96 rounded up, the most that one design pixel can cover. At 288 one
      // pixel needs design width 1, which scales to 3 and stays within 1 + 3.
      ASSERT_LE(Form->Scaled(Design), Pixels + (PPI + 95) / 96) << Pixels << " at " << PPI;
    }
    delete Form;
  }
  sim::ResetGui();
}

TEST_F(TFormTest, LabelsShowTheirParentsColour) {
  auto* Label = new TLabel(Panel);
  Panel->SetColor(clWhite);
  EXPECT_EQ(Label->Color(), clWhite);
  // Until this line the label has no colour of its own; from here on the panel's changes pass it
  // by.
  Label->SetColor(clRed);
  Panel->SetColor(clBtnFace);
  EXPECT_EQ(Label->Color(), clRed);
}

TEST_F(TFormTest, RichEditShowsRichTextAndPlainText) {
  auto* Edit = new TRichEdit(Panel);
  TMemoryStream Rich;
  const std::string Rtf =
      "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil MS Gothic;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;}\\f0\\fs20 \\'82\\'a0\\cf1 b\\par\n"
      "{\\*\\generator x;}\\u12356?c\\tab d}";
  Rich.WriteBuffer(Rtf.data(), static_cast<std::int64_t>(Rtf.size()));
  // Writing leaves the position at the end, so without the rewind the load would find nothing to
  // read.
  Rich.SetPosition(0);
  Edit->LoadFromStream(Rich);
  EXPECT_EQ(Edit->Text(), "あb\nいc\td");
  EXPECT_EQ(Edit->RichText(), Rtf);

  TMemoryStream Plain;
  Plain.WriteBuffer("\x82\xa0\x82\xa2\r\n", 6);  // Shift-JIS
  Plain.SetPosition(0);
  Edit->LoadFromStream(Plain);
  EXPECT_EQ(Edit->Text(), "あい\r\n");
  // Loading plain text must also drop the rich source of the load before, or RichText would no
  // longer match Text.
  EXPECT_TRUE(Edit->RichText().empty());
}

TEST_F(TFormTest, ProgressBarKeepsItsPositionInRange) {
  auto* Bar = new TProgressBar(Panel);
  Bar->SetPosition(150);
  // Out-of-range values are clamped, not refused: 150 becomes 100 and -1 becomes 0.
  EXPECT_EQ(Bar->Position(), 100);
  Bar->SetPosition(-1);
  EXPECT_EQ(Bar->Position(), 0);
}

TEST_F(TFormTest, IdleHandlerRunsUntilItIsDone) {
  int Turns = 0;
  // Turns one and two leave Done false and ask for another; the third sets it and ends RunIdle.
  Application->OnIdle = [&](bool& Done) { Done = ++Turns >= 3; };
  EXPECT_EQ(sim::RunIdle(), 3);
  EXPECT_EQ(Turns, 3);
  EXPECT_TRUE(sim::IdleStep());  // done again at once on the next turn
  EXPECT_EQ(Turns, 4);
}

TEST_F(TFormTest, UserActsWhileLongIdleWorkProcessesMessages) {
  // Long work inside the idle handler, as an installation runs: it unhooks
  // itself, and notices a click that arrives while it processes messages.
  bool Cancelled = false;
  int Steps = 0;
  Button->OnClick = [&](TComponent*) { Cancelled = true; };
  Application->OnIdle = [&](bool&) {
    Application->OnIdle = nullptr;
    // The limit of 10 ends the loop even if the click never arrives, so a failure shows up in the
    // checks instead of hanging the test.
    while (!Cancelled && Steps < 10) {
      ++Steps;
      Application->ProcessMessages();
    }
  };
  // The first action runs as the loop turns, before the idle work starts;
  // the click it queues arrives in the work's first ProcessMessages.
  sim::QueueUserAction([&] {
    EXPECT_EQ(Steps, 0);
    sim::QueueUserAction([&] { Button->UserClick(); });
  });
  sim::RunIdle();
  EXPECT_TRUE(Cancelled);
  EXPECT_EQ(Steps, 1);
  EXPECT_FALSE(Application->OnIdle);
}

TEST_F(TFormTest, CloseQueryDecidesWhetherTheMainFormCloses) {
  bool Allow = false;
  int Asked = 0;
  Form->OnCloseQuery = [&](TComponent*, bool& CanClose) {
    ++Asked;
    CanClose = Allow;
  };
  sim::PressCloseBox(*Form);
  EXPECT_TRUE(Form->Visible());
  EXPECT_FALSE(Application->Terminated());

  Allow = true;
  Form->Close();
  EXPECT_FALSE(Form->Visible());
  EXPECT_TRUE(Application->Terminated());
  // The close box and Close() each asked once, so neither way round the query exists.
  EXPECT_EQ(Asked, 2);
}

TEST_F(TFormTest, RunShowsTheMainFormAndEndsWhenItCloses) {
  TForm* Main = nullptr;
  // Must go before CreateForm, so that the new form becomes the main form that Run shows and
  // destroys.
  delete Form;  // a fresh main form of its own
  Form = nullptr;
  Application->CreateForm(Main);
  ASSERT_EQ(Application->MainForm, Main);
  bool WasShown = false;
  Application->OnIdle = [&](bool&) {
    WasShown = Main->Visible();
    Main->Close();
  };
  Application->Run();  // destroys the form when it ends
  EXPECT_TRUE(WasShown);
  EXPECT_EQ(Application->MainForm, nullptr);
}

// A form that ends with the session, as a wizard must during log-off.
class TSessionForm : public TForm {
public:
  explicit TSessionForm(TComponent* Owner) : TForm(Owner) {
    OnCloseQuery = [this](TComponent*, bool& CanClose) { CanClose = FSessionEnding; };
  }
  void WMEndSession(TMessage& Message) override {
    // A zero WParam means the session goes on after all, so the form then stays open.
    if (Message.WParam != 0) {
      // Set before Close, because Close asks OnCloseQuery, which allows closing only once this
      // flag is true.
      FSessionEnding = true;
      Close();
    }
    Message.Result = 0;
  }
  bool FSessionEnding = false;
};

TEST_F(TFormTest, LogOffClosesAFormThatRefusesTheUser) {
  TSessionForm* Session = nullptr;
  delete Form;
  // The fixture's pointer is cleared so that TearDown does not delete the form again.
  Form = nullptr;
  Application->CreateForm(Session);
  Session->Show();
  sim::PressCloseBox(*Session);
  EXPECT_TRUE(Session->Visible());

  EXPECT_TRUE(sim::LogOff(*Session));
  EXPECT_FALSE(Session->Visible());
  EXPECT_TRUE(Application->Terminated());
  delete Session;
}

}  // namespace
