// A small window for the driver's own tests: a question in a message box,
// an edit whose changes the window shows, a check box that enables a
// button. Built on the form layer like the installer, so what the driver
// does here it can do to the wizard.

#include "FixtureWindow.h"
#include "Application.h"
#include "Forms.h"

namespace {

class TFixtureForm : public TForm {
public:
  explicit TFixtureForm(TComponent* AOwner) : TForm(AOwner) {
    SetClientSize(320, 200);
    SetBorderStyle(bsSingle);
    SetPosition(poScreenCenter);
    SetCaption(FixtureCaption);
    Font()->SetName("ＭＳ Ｐゴシック");
    Font()->SetHeight(-13);
    Font()->SetCharset(SHIFTJIS_CHARSET);

    // Made in the order of the IDs in FixtureWindow.h.
    auto* Ask = Place(new TButton(this), 8, 8, 100, 25);
    Ask->SetCaption("質問(&Q)");
    auto* Answer = Place(new TLabel(this), 120, 12, 190, 16);
    auto* Name = Place(new TEdit(this), 8, 44, 180, 24);
    auto* Echo = Place(new TLabel(this), 8, 76, 300, 16);
    auto* Enable = Place(new TCheckBox(this), 8, 104, 200, 21);
    Enable->SetCaption("有効にする");
    auto* Go = Place(new TButton(this), 8, 136, 100, 25);
    Go->SetCaption("実行");
    Go->SetEnabled(false);

    Ask->OnClick = [=](TComponent*) {
      const int Button = Application->MessageBox("続けますか？", "確認", mbOkCancel);
      Answer->SetCaption(Button == idOk ? "OK" : "キャンセル");
    };
    Name->OnChange = [=](TComponent*) { Echo->SetCaption("入力：" + Name->Text()); };
    Enable->OnClick = [=](TComponent*) { Go->SetEnabled(Enable->Checked()); };
    Go->OnClick = [=](TComponent*) { Go->SetCaption("実行済み"); };
  }

private:
  template <class T>
  static T* Place(T* Control, int Left, int Top, int Width, int Height) {
    Control->SetBounds(Left, Top, Width, Height);
    return Control;
  }
};

TFixtureForm* FixtureForm = nullptr;

}  // namespace

int main() {
  Application->CreateForm(FixtureForm);
  Application->Run();
  return 0;
}
