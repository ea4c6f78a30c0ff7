// The form layer on real windows (run under Wine on a virtual display):
// each control is a window a driver can find by its control ID, read and
// work with the messages a user's actions produce.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Application.h"
#include "Forms.h"
#include "JpegFixture.h"
#include "SysUtils.h"
#include "WindowDriver.h"
#include "Application.h"
#include "Forms.h"
#include "Streams.h"

namespace {

// Runs a demo form on real windows and compares what the control objects say with what a driver
// reads from their windows. The fixture creates and shows the form, takes its window handle and
// lets pending messages run before a test starts. Changes go both ways: tests set properties and
// inspect the window, or act on the window and inspect the object. Posted input takes effect only
// when messages are processed, by the test itself or by Run. The last tests use Run, which
// destroys the form, so they work without the fixture.
std::uint32_t RedLeftBlueRight(int X, int) { return X < 8 ? 0xFF0000 : 0x0000FF; }

// A form with one control of each kind, laid out like a wizard page.
class TDemoForm : public TForm {
public:
  explicit TDemoForm(TComponent* Owner) : TForm(Owner) {
    SetClientSize(480, 360);
    SetBorderStyle(bsSingle);
    // Without the maximize icon and with a fixed border, the frame test expects no maximize box
    // and no sizing.
    SetBorderIcons(biSystemMenu | biMinimize);
    SetPosition(poScreenCenter);
    SetCaption("テスト インストーラー");
    Font()->SetName("ＭＳ Ｐゴシック");
    Font()->SetHeight(-16);
    Font()->SetCharset(SHIFTJIS_CHARSET);

    Panel = new TPanel(this);
    Panel->SetBounds(160, 0, 319, 319);
    Panel->SetBevelInner(bvLowered);
    Image = new TImage(this);
    // The scaling test relies on this size: 160 by 320 becomes 320 by 640 at twice the scale.
    Image->SetBounds(0, 0, 160, 320);
    Label = new TLabel(Panel);
    Label->SetBounds(8, 8, 261, 33);
    Label->SetCaption("以下の文章を読んでから、「次へ」をクリックして先に進んで下さい。");
    Label->SetWordWrap(true);
    Label->SetAutoSize(false);
    Memo = new TMemo(Panel);
    Memo->SetBounds(16, 48, 288, 60);
    Memo->SetReadOnly(true);
    // Given with bare line feeds; the window is expected to hold CR LF pairs, which is what an
    // edit control needs to break lines.
    Memo->SetText("一行目\n二行目");
    Rich = new TRichEdit(Panel);
    Rich->SetBounds(16, 112, 285, 40);
    Rich->SetScrollBars(ssBoth);
    Check = new TCheckBox(Panel);
    Check->SetBounds(24, 156, 261, 21);
    Check->SetCaption("確認");
    Agree = new TRadioButton(Panel);
    Agree->SetBounds(12, 180, 269, 17);
    Agree->SetCaption("使用許諾契約書に同意します(&A)");
    Disagree = new TRadioButton(Panel);
    Disagree->SetBounds(12, 200, 269, 17);
    Disagree->SetCaption("使用許諾契約書に同意しません(&D)");
    // Checked from the start so that a click on Agree has something to clear.
    Disagree->SetChecked(true);
    Group = new TGroupBox(Panel);
    Group->SetBounds(8, 220, 305, 70);
    Group->SetCaption("インストール先のフォルダ");
    Edit = new TEdit(Group);
    Edit->SetBounds(8, 20, 289, 24);
    Progress = new TProgressBar(Panel);
    Progress->SetBounds(20, 296, 281, 16);
    Next = new TButton(this);
    Next->SetBounds(280, 328, 91, 25);
    Next->SetCaption("次へ(&N) >");
    // Makes Enter in the edit field click this button, which two tests below use as their way to
    // click.
    Next->SetDefault(true);
  }

  TPanel* Panel;
  TImage* Image;
  TLabel* Label;
  TMemo* Memo;
  TRichEdit* Rich;
  TCheckBox* Check;
  TRadioButton* Agree;
  TRadioButton* Disagree;
  TGroupBox* Group;
  TEdit* Edit;
  TProgressBar* Progress;
  TButton* Next;
};

class TWin32FormTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application->CreateForm(Form);
    Form->Show();
    // Taken after Show, when the form has its window.
    Window = driver::WindowOf(*Form);
    Application->ProcessMessages();
  }
  void TearDown() override {
    delete Form;
    // Application outlives the test, and a handler left behind would refer to a form and locals
    // that are gone.
    Application->OnIdle = nullptr;
  }
  TDemoForm* Form = nullptr;
  driver::TWindow Window = nullptr;
};

TEST_F(TWin32FormTest, EachControlIsAWindowADriverCanFind) {
  ASSERT_NE(Window, nullptr);
  EXPECT_EQ(driver::FindTopWindow("OxForm", "テスト インストーラー"), Window);
  EXPECT_EQ(driver::Text(Window), "テスト インストーラー");
  EXPECT_EQ(driver::ClientWidth(Window), 480);
  EXPECT_EQ(driver::ClientHeight(Window), 360);
  const driver::TFrame Frame = driver::FrameOf(Window);
  EXPECT_FALSE(Frame.Sizeable);
  EXPECT_TRUE(Frame.SystemMenu);
  EXPECT_TRUE(Frame.MinimizeBox);
  EXPECT_FALSE(Frame.MaximizeBox);

  struct TCase {
    TControl* Control;
    const char* Class;
    const char* Text;
  };
  const TCase Cases[] = {
      {Form->Panel, "OxPanel", ""},
      {Form->Image, "OxImage", ""},
      {Form->Label, "Static", "以下の文章を読んでから、「次へ」をクリックして先に進んで下さい。"},
      {Form->Memo, "Edit", "一行目\r\n二行目"},
      {Form->Rich, "RichEdit50W", ""},  // class names match without regard to case
      {Form->Check, "Button", "確認"},
      {Form->Agree, "Button", "使用許諾契約書に同意します(&A)"},
      {Form->Group, "Button", "インストール先のフォルダ"},
      {Form->Edit, "Edit", ""},
      {Form->Progress, "msctls_progress32", ""},
      {Form->Next, "Button", "次へ(&N) >"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Class);
    driver::TWindow Control = driver::FindControlWindow(Window, C.Control->ControlId());
    ASSERT_NE(Control, nullptr);
    // The ID lookup and the object's own handle have to lead to the same window, or a driver would
    // act on the wrong control.
    EXPECT_EQ(Control, driver::WindowOf(*C.Control));
    EXPECT_TRUE(SameText(driver::ClassName(Control), C.Class)) << driver::ClassName(Control);
    EXPECT_EQ(driver::Text(Control), C.Text);
    EXPECT_TRUE(driver::IsVisible(Control));
  }
}

TEST_F(TWin32FormTest, StateChangesReachTheWindows) {
  driver::TWindow Next = driver::WindowOf(*Form->Next);
  Form->Next->SetCaption("インストール(&I)");
  Form->Next->SetEnabled(false);
  Form->Panel->Hide();
  EXPECT_EQ(driver::Text(Next), "インストール(&I)");
  EXPECT_FALSE(driver::IsEnabled(Next));
  // The label was never hidden itself; a window counts as visible only if its parents are visible
  // too.
  EXPECT_FALSE(driver::IsVisible(driver::WindowOf(*Form->Label)));
  // The checked state lives in the window and can be read even while the panel is hidden.
  EXPECT_TRUE(driver::IsChecked(driver::WindowOf(*Form->Disagree)));

  // A read-only edit refuses typing; the window knows it too.
  Form->Edit->SetReadOnly(true);
  EXPECT_TRUE(driver::IsReadOnly(driver::WindowOf(*Form->Edit)));
  EXPECT_TRUE(driver::IsReadOnly(driver::WindowOf(*Form->Memo)));
  Form->Edit->SetReadOnly(false);
  EXPECT_FALSE(driver::IsReadOnly(driver::WindowOf(*Form->Edit)));
}

TEST_F(TWin32FormTest, ClicksAndTypingReachTheControls) {
  int Clicks = 0;
  Form->Next->OnClick = [&](TComponent*) { ++Clicks; };
  int Changes = 0;
  Form->Edit->OnChange = [&](TComponent*) { ++Changes; };

  driver::Click(driver::WindowOf(*Form->Next));
  EXPECT_EQ(Clicks, 1);
  Form->Next->SetEnabled(false);
  // The same click on a disabled button must not reach OnClick, so the count stays at 1.
  driver::Click(driver::WindowOf(*Form->Next));
  EXPECT_EQ(Clicks, 1);
  Form->Next->SetEnabled(true);

  driver::Click(driver::WindowOf(*Form->Agree));
  EXPECT_TRUE(Form->Agree->Checked());
  EXPECT_FALSE(Form->Disagree->Checked());
  // Object and window are checked separately, since either could change without the other.
  EXPECT_TRUE(driver::IsChecked(driver::WindowOf(*Form->Agree)));
  EXPECT_FALSE(driver::IsChecked(driver::WindowOf(*Form->Disagree)));

  driver::Click(driver::WindowOf(*Form->Check));
  EXPECT_TRUE(Form->Check->Checked());

  driver::SetText(driver::WindowOf(*Form->Edit), "D:\\アプリ\\");
  EXPECT_EQ(Form->Edit->Text(), "D:\\アプリ\\");
  // Replacing the whole text counts as one change, however many characters it has.
  EXPECT_EQ(Changes, 1);

  driver::PostEnterKey(driver::WindowOf(*Form->Edit));
  // The key was only posted, so nothing has happened until messages are processed.
  Application->ProcessMessages();
  EXPECT_EQ(Clicks, 2);  // the default button
}

TEST_F(TWin32FormTest, ImageDrawsFromTheTopLeftWithoutStretching) {
  TJPEGImage Picture;
  // Columns 0 to 7 are red and 8 to 15 blue, so a shifted, mirrored or stretched picture would
  // show the wrong colour at the sampled points.
  const std::string Jpeg = EncodeJpeg(16, 8, RedLeftBlueRight);
  Picture.LoadFromBytes(reinterpret_cast<const std::uint8_t*>(Jpeg.data()), Jpeg.size());
  Form->Image->Picture()->Assign(&Picture);
  Form->Repaint();
  driver::TWindow Image = driver::WindowOf(*Form->Image);
  // JPEG is lossy, so colours are compared loosely, and columns 2 and 13 keep clear of the edge
  // between the halves.
  EXPECT_TRUE(NearColor(driver::PixelAt(Image, 2, 4), 0xFF0000)) << std::hex << driver::PixelAt(Image, 2, 4);
  EXPECT_TRUE(NearColor(driver::PixelAt(Image, 13, 4), 0x0000FF)) << std::hex << driver::PixelAt(Image, 13, 4);
  // Past the picture: the form's colour, not a stretched picture.
  const std::uint32_t Beside = driver::PixelAt(Image, 40, 4);
  const std::uint32_t Below = driver::PixelAt(Image, 2, 40);
  EXPECT_EQ(Beside, Below);
  EXPECT_FALSE(NearColor(Beside, 0xFF0000));
}

// On a monitor at twice the design's pixels per inch the picture is drawn
// twice as large, and still from the top-left corner.
TEST_F(TWin32FormTest, ImageScalesItsPictureWithTheMonitor) {
  TJPEGImage Picture;
  const std::string Jpeg = EncodeJpeg(16, 8, RedLeftBlueRight);
  Picture.LoadFromBytes(reinterpret_cast<const std::uint8_t*>(Jpeg.data()), Jpeg.size());
  Form->Image->Picture()->Assign(&Picture);
  driver::MoveToMonitorOfPPI(Window, 192);
  Form->Repaint();
  driver::TWindow Image = driver::WindowOf(*Form->Image);
  EXPECT_EQ(driver::ClientWidth(Image), 320);
  EXPECT_EQ(driver::ClientHeight(Image), 640);
  // The picture now covers 32 by 16 pixels with its colour edge at column 16. Row 12 lies below
  // the unscaled height of 8, and column 26 beyond the unscaled width of 16, so both points prove
  // the enlargement.
  EXPECT_TRUE(NearColor(driver::PixelAt(Image, 4, 12), 0xFF0000)) << std::hex << driver::PixelAt(Image, 4, 12);
  EXPECT_TRUE(NearColor(driver::PixelAt(Image, 26, 12), 0x0000FF)) << std::hex << driver::PixelAt(Image, 26, 12);
  const std::uint32_t Beside = driver::PixelAt(Image, 40, 4);
  // Column 40 and row 40 lie beyond the enlarged picture, so both show the background.
  EXPECT_EQ(Beside, driver::PixelAt(Image, 4, 40));
  EXPECT_FALSE(NearColor(Beside, 0x0000FF));
}

// The font of a monitor of another scale does not flatten rich text.
TEST_F(TWin32FormTest, RichTextKeepsItsFormattingOnAMonitorOfAnotherScale) {
  // The first space after \b0 ends the control word and the second is text, which gives "Bold
  // plain" with bold on positions 0 to 3.
  const std::string Rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 \\b Bold\\b0  plain\\par}";
  TMemoryStream Stream;
  Stream.WriteBuffer(Rtf.data(), static_cast<std::int64_t>(Rtf.size()));
  Stream.SetPosition(0);
  Form->Rich->LoadFromStream(Stream);
  driver::TWindow Rich = driver::WindowOf(*Form->Rich);
  // Makes sure the formatting was there before the move; otherwise the check after it would prove
  // nothing.
  ASSERT_TRUE(driver::IsBoldAt(Rich, 0));
  driver::MoveToMonitorOfPPI(Window, 144);
  EXPECT_TRUE(driver::IsBoldAt(Rich, 0));
  // Position 6 is in "plain": the move must not spread bold over the whole text either.
  EXPECT_FALSE(driver::IsBoldAt(Rich, 6));
  EXPECT_EQ(driver::Text(Rich), "Bold plain");
}

// A caption too wide for its button at the button's font is set smaller
// until it fits; one that fits keeps the font.
TEST_F(TWin32FormTest, ButtonCaptionShrinksItsFontOnlyWhenItWouldNotFit) {
  driver::TWindow Next = driver::WindowOf(*Form->Next);
  struct TCase {
    const char* Caption;
    bool Fits;
  };
  // The short caption comes again after the long one to show that the full font returns and the
  // shrinking does not stick.
  for (const TCase& C : {TCase{"次へ(&N) >", true}, TCase{"インストールする(&I)", false}, TCase{"次へ", true}}) {
    SCOPED_TRACE(C.Caption);
    Form->Next->SetCaption(C.Caption);
    const int Height = driver::FontHeight(Next);
    EXPECT_LE(driver::TextExtent(Next, C.Caption).Width, driver::TextRoom(Next));
    if (C.Fits) {
      EXPECT_EQ(Height, -16);
    } else {
      // Heights are negative, so a greater value is a smaller font: the shrunken one lies above
      // -16 and goes no further than -8.
      EXPECT_GT(Height, -16);
      EXPECT_LE(Height, -8);
    }
  }
}

TEST_F(TWin32FormTest, CloseBoxAsksTheCloseQuery) {
  bool Allow = false;
  Form->OnCloseQuery = [&](TComponent*, bool& CanClose) { CanClose = Allow; };
  driver::PostClose(Window);
  // The close was only posted; the query runs here, and with Allow still false the window has to
  // stay.
  Application->ProcessMessages();
  EXPECT_TRUE(driver::IsVisible(Window));
  Allow = true;
  driver::PostClose(Window);
  Application->ProcessMessages();
  EXPECT_FALSE(driver::IsVisible(Window));
  EXPECT_TRUE(Application->Terminated());
}

class TSessionForm : public TDemoForm {
public:
  using TDemoForm::TDemoForm;
  void WMEndSession(TMessage& Message) override {
    // Follows WParam, so a session end that was called off leaves the form open and Ended false.
    Ended = Message.WParam != 0;
    if (Ended) {
      Close();
    }
  }
  bool Ended = false;
};

TEST(Win32Session, LogOffReachesTheForm) {
  TSessionForm* Form = nullptr;
  Application->CreateForm(Form);
  Form->Show();
  driver::TWindow Window = driver::WindowOf(*Form);
  EXPECT_TRUE(driver::QueryEndSession(Window));
  // The cancelled end comes first, because the real one closes the window and leaves nothing more
  // to check.
  driver::EndSession(Window, false);
  EXPECT_TRUE(driver::IsVisible(Window));
  driver::EndSession(Window, true);
  EXPECT_TRUE(Form->Ended);
  EXPECT_FALSE(driver::IsVisible(Window));
  delete Form;
}

TEST(Win32Loop, RunCallsTheIdleHandlerUntilTheFormCloses) {
  TDemoForm* Form = nullptr;
  Application->CreateForm(Form);
  int Turns = 0;
  bool Clicked = false;
  Form->Next->OnClick = [&](TComponent*) { Clicked = true; };
  Application->OnIdle = [&](bool& Done) {
    ++Turns;
    if (Turns == 1) {
      // A click posted the way a user's arrives, handled by the loop.
      driver::PostEnterKey(driver::WindowOf(*Form->Edit));
    } else if (Clicked) {
      Form->Close();
    }
    // Never done, so the loop keeps calling the handler until the form closes.
    Done = false;
  };
  Application->Run();  // destroys the form when it ends
  Application->OnIdle = nullptr;
  EXPECT_TRUE(Clicked);
  EXPECT_GE(Turns, 2);
  EXPECT_EQ(Application->MainForm, nullptr);
}

// A driver on another thread works the form the way a driver process does:
// the click opens a modal message box, which it finds and answers by ID.
TEST(Win32Driver, AnswersAMessageBoxThatAClickOpened) {
  TDemoForm* Form = nullptr;
  Application->CreateForm(Form);
  // A caption of its own lets the driver tell this form from other windows of the same class.
  Form->SetCaption("ドライバー テスト");
  int Answer = 0;
  Form->Next->OnClick = [&](TComponent*) {
    // The call returns only when the box is answered, so the click that opened it stays unfinished
    // until the driver presses a button in the box.
    Answer = Application->MessageBox("終了してよろしいですか？", "キャンセル", mbOkCancel);
  };

  // Starts as true, so the false expected at the end can only come from the driver having run.
  bool ClickReturnedAtOnce = true;
  bool OkHandled = false;
  std::string BoxText;
  std::thread Driver([&] {
    driver::TWindow Window = nullptr;
    // Polls up to 500 times with 20 ms between tries, about ten seconds, because the window
    // appears only once Run has started on the other thread.
    for (int I = 0; I < 500 && Window == nullptr; ++I) {
      Window = driver::FindTopWindow("OxForm", "ドライバー テスト");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (Window == nullptr) {
      return;
    }
    // The wait is short on purpose: the handler is held up by the open box, so this is expected to
    // give up after 300 ms and return false.
    ClickReturnedAtOnce = driver::ClickAndWait(driver::FindControlWindow(Window, Form->Next->ControlId()), 300);
    driver::TWindow Box = nullptr;
    for (int I = 0; I < 500 && Box == nullptr; ++I) {
      Box = driver::FindMessageBox(Window);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (Box != nullptr) {
      BoxText = driver::MessageBoxText(Box);
      // This click closes the box and should finish quickly, so the long wait of 5000 ms is only
      // an upper limit.
      OkHandled = driver::ClickAndWait(driver::FindControlWindow(Box, driver::IdOk), 5000);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Closing the main form is what lets Run return on the main thread.
    driver::PostClose(Window);
  });
  Application->Run();
  // Joined before the checks, because the driver thread writes the plain variables they read.
  Driver.join();
  EXPECT_FALSE(ClickReturnedAtOnce);
  EXPECT_EQ(BoxText, "終了してよろしいですか？");
  EXPECT_TRUE(OkHandled);
  EXPECT_EQ(Answer, idOk);
}

}  // namespace
