// A small wizard-like form with Japanese text, for looking at the real
// windows: run it under Wine on a virtual display and take a screenshot
// (`import -window root shot.png`). It closes itself after the number of
// seconds given as its first argument (10 without one). With "box" as the
// second argument it asks a question in a message box after a second.

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "Application.h"
#include "Forms.h"
#include "JpegFixture.h"
#include "Streams.h"

namespace {

// Gives 0x00RRGGBB: red rises from 40 to 189 over 320 rows, green from 90 to 249 over 160 columns,
// blue stays 200. Beyond column 165 green would pass 255 and spill into the bits of red.
std::uint32_t Gradient(int X, int Y) {
  return static_cast<std::uint32_t>(40 + Y * 150 / 320) << 16 | static_cast<std::uint32_t>(90 + X) << 8 | 200;
}

// The constructor builds the whole form. Each control gets an owner (the form, a panel or the
// group box), and its bounds count from that owner's corner, so moving a panel moves what is on
// it. The picture, the page and the button row fill the 480 x 360 client area but for one pixel at
// the right and bottom.
class TDemoForm : public TForm {
public:
  explicit TDemoForm(TComponent* Owner) : TForm(Owner) {
    SetClientSize(480, 360);
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu | biMinimize);
    SetPosition(poScreenCenter);
    SetCaption("デモ製品 インストーラー");
    Font()->SetName("ＭＳ Ｐゴシック");
    Font()->SetHeight(-16);
    Font()->SetCharset(SHIFTJIS_CHARSET);

    auto* Picture = new TImage(this);
    Picture->SetBounds(0, 0, 160, 320);
    TJPEGImage Jpeg;
    const std::string Bytes = EncodeJpeg(160, 320, Gradient);
    Jpeg.LoadFromBytes(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
    // The picture keeps a copy, so Jpeg may end with the constructor.
    Picture->Picture()->Assign(&Jpeg);

    auto* Page = new TPanel(this);
    Page->SetBounds(160, 0, 319, 319);
    Page->SetBevelInner(bvLowered);
    auto* Title = new TLabel(Page);
    Title->SetBounds(8, 8, 0, 0);
    Title->Font()->SetStyle(fsBold);
    Title->SetCaption("インストール先の選択");
    auto* Hint = new TLabel(Page);
    Hint->SetBounds(24, 32, 261, 32);
    // With automatic sizing off, the text wraps inside the fixed 261 x 32 box instead of the label
    // resizing to its caption.
    Hint->SetAutoSize(false);
    Hint->SetWordWrap(true);
    Hint->SetCaption("別のフォルダにインストールする場合は「参照」を押して指定してください。");
    auto* Error = new TLabel(Page);
    Error->SetBounds(24, 72, 261, 48);
    Error->SetAutoSize(false);
    Error->SetWordWrap(true);
    Error->Font()->SetColor(clRed);
    Error->SetCaption("ドライブの空き容量が足りません。");
    auto* Licence = new TRichEdit(Page);
    Licence->SetBounds(16, 124, 285, 60);
    Licence->SetReadOnly(true);
    Licence->SetScrollBars(ssBoth);
    Licence->Font()->SetName("ＭＳ ゴシック");
    Licence->Font()->SetHeight(-13);
    TMemoryStream Rtf;
    // Uses both ways rich text carries Japanese, code page 932 bytes as hex escapes and Unicode
    // escapes with a question mark as fallback, next to bold, italic and plain runs.
    const std::string Text =
        "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0\\fs20 {\\b \\'8e\\'67\\'97\\'70\\'8b\\'96\\'91\\'f8} "
        "\\u26360?\\u24335?\\par plain and {\\i italic}\\par}";
    Rtf.WriteBuffer(Text.data(), static_cast<std::int64_t>(Text.size()));
    // Writing leaves the position at the end, where a load would find nothing to read.
    Rtf.SetPosition(0);
    Licence->LoadFromStream(Rtf);
    auto* Agree = new TRadioButton(Page);
    Agree->SetBounds(12, 190, 269, 17);
    Agree->SetCaption("使用許諾契約書に同意します(&A)");
    auto* Disagree = new TRadioButton(Page);
    Disagree->SetBounds(12, 210, 269, 17);
    Disagree->SetCaption("使用許諾契約書に同意しません(&D)");
    Disagree->SetChecked(true);
    auto* Group = new TGroupBox(Page);
    Group->SetBounds(8, 232, 305, 80);
    Group->SetCaption("インストール先のフォルダ");
    auto* Space = new TLabel(Group);
    Space->SetBounds(8, 20, 261, 16);
    Space->SetCaption("必要容量：12MB");
    auto* Path = new TEdit(Group);
    Path->SetBounds(8, 40, 289, 24);
    Path->SetText("C:\\Program Files\\デモ製品\\");

    auto* Buttons = new TPanel(this);
    Buttons->SetBounds(0, 320, 479, 39);
    Buttons->SetBevelInner(bvLowered);
    Buttons->Font()->SetHeight(-13);
    const char* Captions[] = {"< 戻る(&B)", "次へ(&N) >", "キャンセル"};
    for (int i = 0; i < 3; ++i) {
      auto* Button = new TButton(Buttons);
      // The buttons start at 180, 280 and 380; the last ends at 471, inside the panel's 479. The
      // middle one is the default button.
      Button->SetBounds(180 + 100 * i, 8, 91, 25);
      Button->SetCaption(Captions[i]);
      Button->SetDefault(i == 1);
    }
  }
};

// Set by CreateForm in main, and used by the idle handler to close the form.
TDemoForm* DemoForm = nullptr;

}  // namespace

int main(int Count, char** Arguments) {
  // Text that is not a number gives 0, and the form then closes in the first idle call.
  const int Seconds = Count > 1 ? std::atoi(Arguments[1]) : 10;
  bool Ask = Count > 2 && std::string(Arguments[2]) == "box";
  const auto Start = std::chrono::steady_clock::now();
  const auto End = Start + std::chrono::seconds(Seconds);
  Application->CreateForm(DemoForm);
  // The handler captures main's locals by reference, which holds because they live until Run has
  // returned. The sleep keeps the repeated idle calls from using a whole processor.
  Application->OnIdle = [&](bool& Done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (Ask && std::chrono::steady_clock::now() >= Start + std::chrono::seconds(1)) {
      // Cleared before the box opens, so that no later idle call, even one made while the box is
      // up, asks again.
      Ask = false;
      Application->MessageBox("終了してよろしいですか？", "キャンセル", mbOkCancel);
    }
    if (std::chrono::steady_clock::now() >= End) {
      DemoForm->Close();
    }
    // Asks for another idle call without waiting for a message; otherwise the closing time could
    // pass unnoticed while no input arrives.
    Done = false;
  };
  Application->Run();
  return 0;
}
