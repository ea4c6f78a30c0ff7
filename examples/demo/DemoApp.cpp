// The demo product: one small window that says what it is, with a button
// that closes it. Built with the project's own form layer.

#include "Application.h"
#include "Forms.h"

namespace {

class TDemoAppForm : public TForm {
public:
  explicit TDemoAppForm(TComponent* Owner) : TForm(Owner) {
    SetClientSize(320, 140);
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu | biMinimize);
    SetPosition(poScreenCenter);
    SetCaption("ZOVETRIA デモ");
    SetColor(clBtnFace);
    Font()->SetName("ＭＳ Ｐゴシック");
    Font()->SetHeight(-13);
    Font()->SetCharset(SHIFTJIS_CHARSET);
    auto* Label = new TLabel(this);
    Label->SetBounds(16, 16, 288, 60);
    Label->SetAutoSize(false);
    Label->SetWordWrap(true);
    Label->SetCaption("ZOVETRIA デモ 1.0\n\nインストーラーのデモ用の小さなプログラムです。");
    auto* Close = new TButton(this);
    Close->SetBounds(224, 100, 80, 25);
    Close->SetCaption("閉じる");
    Close->OnClick = [this](TComponent*) { this->Close(); };
  }
};

TDemoAppForm* DemoAppForm = nullptr;

}  // namespace

int main() {
  Application->CreateForm(DemoAppForm);
  Application->Run();
  return 0;
}
