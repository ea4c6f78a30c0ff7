// The wizard's pages, their buttons and the form's own events.

#include "Installf.h"

#include <memory>

#include "Application.h"
#include "ExitCodes.h"
#include "InstallLog.h"
#include "Installu.h"
#include "OxFolder.h"
#include "Oxpack.h"
#include "Oxwen.h"
#include "Streams.h"
#include "WizardIds.h"
#include "Wizardframe.h"
#include "os/ShellNamespace.h"
#include "os/WindowHandle.h"

// Shows a setup wizard as overlapping panels, moves it from page to page and can also run it
// unattended. FPage names the current page, and the button handlers and the close query decide by
// it; a page function therefore swaps the panel, the button set and FPage together. The optional
// text pages report whether they took over the screen, so the handlers chain them and skip the
// absent ones. RunInstallForm creates the form, whose FormCreate fills the folder table the pages
// rely on, then applies a folder override and enters the message loop or the silent path.
// StartInstall only hooks the idle event; the run itself happens in FormIdle.
TInstallForm* InstallForm = nullptr;

namespace {

const char* const NextCaption = "次へ(&N) >";
const char* const InstallCaption = "インストール(&I)";
const char* const FinishCaption = "完了(&F)";
const char* const CancelCaption = "キャンセル";

const std::string NoDataText =
    std::string("インストールに失敗しました。\n\n\nインストールデータが見つかりません。\n") + FinishHint;
const std::string NoScriptText =
    std::string("インストールに失敗しました。\n\n\nインストール情報が見つかりません。\n") + FinishHint;
const std::string DamagedDataText =
    std::string("インストールに失敗しました。\n\n\nインストールデータが壊れています。\n") + FinishHint;
const std::string PrepareErrorText =
    std::string("インストールに失敗しました。\n\n\nインストールの準備中にエラーが起きました。\n") + FinishHint;
const std::string RegistryRefusedText =
    "インストールできません。\n\n\nアプリケーションが既にインストールされているか、\n"
    "レジストリが壊れている可能性があります。";
const std::string NotAdministratorText =
    std::string("インストールできません。\n\n\nインストールするにはAdministrator権限が必要です。\n") + FinishHint;
const std::string CancelledText = std::string("インストールを中断しました。\n\n\n") + FinishHint;

const char* const BrowseTitle = "ﾌｫﾙﾀﾞ選択";
// The shell's number for the virtual folder that holds all drives, used as the root of the folder
// dialog.
constexpr int CSIDL_DRIVES = 0x0011;
// Shell flag that adds a field to the browse dialog where a folder name can be typed.
constexpr uint32_t BIF_EDITBOX = 16;

// The form's controls are laid out in pixels as designed, each with its ID
// from WizardIds.h.
template <class T>
T* Place(T* Control, TWizardControl Id, int Left, int Top, int Width, int Height) {
  Control->SetControlId(Id);
  Control->SetBounds(Left, Top, Width, Height);
  // Returned with its concrete type, so a caller can create, place and go on configuring a control
  // in one expression.
  return Control;
}

TPanel* ContentPanel(TWinControl* Parent, TWizardControl Id, int Left) {
  // The content panels share top edge and size and so cover one another; visibility alone decides
  // which one is seen, see ShowPanel.
  auto* Panel = Place(new TPanel(Parent), Id, Left, 0, 319, 319);
  Panel->SetBevelInner(bvLowered);
  return Panel;
}

// A page heading at 8, 8, sized to its text.
TLabel* Heading(TWinControl* Parent, TWizardControl Id, const std::string& Caption) {
  auto* Label = Place(new TLabel(Parent), Id, 8, 8, 0, 0);
  Label->SetCaption(Caption);
  Label->Font()->SetStyle(fsBold);
  // A negative font height gives the character height in pixels without the internal leading; a
  // positive one would mean the whole cell and give smaller letters.
  Label->Font()->SetHeight(-16);
  return Label;
}

// A label of the designed size, whatever its text.
TLabel* FixedLabel(TWinControl* Parent, TWizardControl Id, int Left, int Top, int Width, int Height,
                   const std::string& Caption) {
  auto* Label = Place(new TLabel(Parent), Id, Left, Top, Width, Height);
  // Must come before the caption, or the text would resize the label. InstallFileLabel starts with
  // an empty caption and still keeps its 261 by 39 pixels.
  Label->SetAutoSize(false);
  Label->SetCaption(Caption);
  return Label;
}

TLabel* WrappedLabel(TWinControl* Parent, TWizardControl Id, int Left, int Top, int Width, int Height,
                     const std::string& Caption) {
  TLabel* Label = FixedLabel(Parent, Id, Left, Top, Width, Height, Caption);
  Label->SetWordWrap(true);
  return Label;
}

TButton* Button(TWinControl* Parent, TWizardControl Id, int Left, int Top, int Width, const std::string& Caption) {
  auto* Made = Place(new TButton(Parent), Id, Left, Top, Width, 25);
  Made->SetCaption(Caption);
  Made->SetTabStop(true);
  return Made;
}

TRichEdit* TextViewer(TWinControl* Parent, TWizardControl Id, int Height) {
  // Only the height differs between the two viewers. The read-me ends at 72 + 233 = 305, near the
  // panel's bottom of 319; the licence ends at 72 + 193 = 265, which leaves room for the radio
  // buttons at 276 and 296.
  auto* Edit = Place(new TRichEdit(Parent), Id, 16, 72, 285, Height);
  Edit->SetReadOnly(true);
  Edit->SetScrollBars(ssBoth);
  Edit->Font()->SetName("ＭＳ ゴシック");
  Edit->Font()->SetHeight(-13);
  Edit->SetTabStop(true);
  return Edit;
}

// The hourglass while a button's work runs, on every way out.
class THourGlass {
public:
  THourGlass() { Screen->SetCursor(crHourGlass); }
  ~THourGlass() { Screen->SetCursor(crDefault); }
  // A copy would set the normal cursor back when it is destroyed, while the work is still running.
  THourGlass(const THourGlass&) = delete;
  THourGlass& operator=(const THourGlass&) = delete;
};

}  // namespace

// Builds the whole control tree with all pages at once; later code only shows, hides and fills it.
// Positions count from the parent: PathEdit at 8, 40 lies in a group box at 8, 212 on a panel at
// 160, 0, so it appears at 176, 252 on the form.
TInstallForm::TInstallForm(TComponent* AOwner) : TForm(AOwner) {
  SetUpWizardWindow(*this);
  SetCaption("QVInstall");
  PicturePanel = AddPictureStrip(*this, wcPicturePanel, wcPictureImage, PictureImage);
  ButtonPanel = AddButtonStrip(*this, wcButtonPanel);
  BackButton = Button(ButtonPanel, wcBackButton, 180, 8, 91, "< 戻る(&B)");
  BackButton->SetEnabled(false);
  NextButton = Button(ButtonPanel, wcNextButton, 280, 8, 91, NextCaption);
  CancelButton = Button(ButtonPanel, wcCancelButton, 380, 8, 91, CancelCaption);

  MessagePanel = ContentPanel(this, wcMessagePanel, 160);
  MessagePanel->SetColor(clWhite);
  MessagePanel->Font()->SetHeight(-13);
  MessageMemo = Place(new TMemo(MessagePanel), wcMessageMemo, 16, 16, 288, 160);
  SetUpMessageMemo(*MessageMemo);
  ConfirmCheckBox = Place(new TCheckBox(MessagePanel), wcConfirmCheckBox, 24, 200, 261, 21);
  // A placeholder; ShowFinish puts the script's own text here before the box becomes visible.
  ConfirmCheckBox->SetCaption("Confirm");
  ConfirmCheckBox->SetChecked(true);
  ConfirmCheckBox->SetVisible(false);
  ConfirmCheckBox->SetTabStop(true);

  ReadmePanel = ContentPanel(this, wcReadmePanel, 160);
  ReadmeLabel1 = Heading(ReadmePanel, wcReadmeLabel1, "注意事項");
  ReadmeLabel2 = WrappedLabel(ReadmePanel, wcReadmeLabel2, 28, 32, 261, 33,
                              "以下の文章を読んでから、「次へ」をクリックして先に進んで下さい。");
  ReadmeEdit = TextViewer(ReadmePanel, wcReadmeEdit, 233);

  LicensePanel = ContentPanel(this, wcLicensePanel, 161);
  LicenseLabel1 = Heading(LicensePanel, wcLicenseLabel1, "使用許諾契約書");
  LicenseLabel2 = WrappedLabel(LicensePanel, wcLicenseLabel2, 28, 32, 261, 33,
                               "本ソフトウェアは以下の条件に同意した場合のみ使用する事ができます。");
  LicenseEdit = TextViewer(LicensePanel, wcLicenseEdit, 193);
  LicenseAgree = Place(new TRadioButton(LicensePanel), wcLicenseAgree, 12, 276, 269, 17);
  LicenseAgree->SetCaption("使用許諾契約書に同意します(&A)");
  LicenseAgree->SetTabStop(true);
  LicenseDisagree = Place(new TRadioButton(LicensePanel), wcLicenseDisagree, 12, 296, 269, 17);
  LicenseDisagree->SetCaption("使用許諾契約書に同意しません(&D)");
  // The user has to agree actively: SetButtons(2) enables Next by LicenseAgree, so the button is
  // off when the licence first appears.
  LicenseDisagree->SetChecked(true);
  LicenseDisagree->SetTabStop(true);

  PathPanel = ContentPanel(this, wcPathPanel, 160);
  PathLabel1 = Heading(PathPanel, wcPathLabel1, "インストール先の選択");
  PathLabel2 =
      WrappedLabel(PathPanel, wcPathLabel2, 24, 28, 261, 32, "ファイルをインストールするフォルダを選択してください。");
  PathLabel3 =
      WrappedLabel(PathPanel, wcPathLabel3, 24, 68, 261, 32, "このフォルダでよければ「インストール」を押して下さい。");
  PathLabel4 = WrappedLabel(PathPanel, wcPathLabel4, 24, 108, 261, 32,
                            "別のフォルダにインストールする場合は「参照」を押して指定してください。");
  // Placeholder text in a hidden label. CheckDestination fills it with the first problem found,
  // and ShowPath hides it again.
  PathLabel5 = WrappedLabel(PathPanel, wcPathLabel5, 24, 148, 261, 48, "エラーメッセージ");
  PathLabel5->Font()->SetColor(clRed);
  PathLabel5->Font()->SetHeight(-16);
  PathLabel5->SetVisible(false);
  PathGroupBox = Place(new TGroupBox(PathPanel), wcPathGroupBox, 8, 212, 305, 101);
  PathGroupBox->SetCaption("インストール先のフォルダ");
  // The number is a placeholder until ShowPath writes the estimated size.
  PathLabel6 = FixedLabel(PathGroupBox, wcPathLabel6, 8, 20, 261, 16, "必要容量:9999MB");
  PathEdit = Place(new TEdit(PathGroupBox), wcPathEdit, 8, 40, 289, 24);
  PathEdit->SetTabStop(true);
  DefaultButton = Button(PathGroupBox, wcDefaultButton, 132, 68, 75, "標準");
  PathButton = Button(PathGroupBox, wcPathButton, 216, 68, 75, "参照");

  InstallPanel = ContentPanel(this, wcInstallPanel, 160);
  InstallLabel1 = Heading(InstallPanel, wcInstallLabel1, "インストール中");
  InstallLabel2 = FixedLabel(InstallPanel, wcInstallLabel2, 24, 48, 261, 16, "ファイルを展開しています。");
  InstallLabel3 = FixedLabel(InstallPanel, wcInstallLabel3, 24, 76, 261, 16, "しばらくお待ちください。");
  InstallFileLabel = WrappedLabel(InstallPanel, wcInstallFileLabel, 28, 124, 261, 39, "");
  InstallFileLabel->Font()->SetHeight(-13);
  AllProgressBar = Place(new TProgressBar(InstallPanel), wcAllProgressBar, 20, 176, 281, 16);
  // Both bars count in percent.
  AllProgressBar->SetRange(0, 100);
  FileProgressBar = Place(new TProgressBar(InstallPanel), wcFileProgressBar, 20, 204, 281, 16);
  FileProgressBar->SetRange(0, 100);

  // The handlers are attached after the controls are set up, so the SetChecked calls above cannot
  // reach LicenseClick while the form is half built.
  OnCreate = [this](TComponent* Sender) { FormCreate(Sender); };
  OnCloseQuery = [this](TComponent* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
  NextButton->OnClick = [this](TComponent* Sender) { NextButtonClick(Sender); };
  BackButton->OnClick = [this](TComponent* Sender) { BackButtonClick(Sender); };
  CancelButton->OnClick = [this](TComponent* Sender) { CancelButtonClick(Sender); };
  LicenseAgree->OnClick = [this](TComponent* Sender) { LicenseClick(Sender); };
  LicenseDisagree->OnClick = [this](TComponent* Sender) { LicenseClick(Sender); };
  PathButton->OnClick = [this](TComponent* Sender) { PathButtonClick(Sender); };
  DefaultButton->OnClick = [this](TComponent* Sender) { DefaultButtonClick(Sender); };
}

// Calls the handler directly, so the folder dialog object is released however the form ends, by
// Run or by the delete after a silent run.
TInstallForm::~TInstallForm() { FormDestroy(this); }

void TInstallForm::FormCreate(TComponent*) {
  Application->ExitCode = ecCancelled;  // until the wizard ends otherwise, nothing is installed
  // Every failure of the preparation ends here: logged, given its exit code and shown on the
  // message page. FPage is then psMessage, which is how InstallSilently notices it.
  auto Fail = [this](const std::string& Text, TExitCode Code) {
    InstallLog.Write(Text);
    Application->ExitCode = Code;
    ShowMessagePage(Text);
  };
  try {
    TOxPack& MainPack = *InstData->MainPack;
    if (!MainPack.Opened()) return Fail(NoDataText, ecDataDamaged);
    // Loaded before the script is checked, so the failure page for a bad script already has the
    // product's picture.
    LoadPicture();
    // Has to precede the update folder below and any ExpandMacro call, since both work on this
    // table.
    FFolders.InitFolders(os::ControlWindowHandle(*this), InstData->DefaultDir);
    if (!InstData->UpdateDir.empty()) FFolders.InstallDir = InstData->UpdateDir;  // an update keeps its folder
    if (!InstData->Loaded) return Fail(InstData->ScriptDamaged ? DamagedDataText : NoScriptText, ecDataDamaged);
    // ShowPath displays the result, so the estimate must be ready before the user can get that
    // far.
    EstimateSpace();
    SetCaption(InstData->ProductName + " インストーラー");
    Application->Title = Caption();
    ShowWelcome();
  } catch (...) {
    // Takes whatever was thrown, of any type, so the user gets a page with a reason and the
    // process a code other than ecCancelled.
    Fail(PrepareErrorText, ecUnexpected);
  }
}

void TInstallForm::LoadPicture() {
  TOxPack& MainPack = *InstData->MainPack;
  std::unique_ptr<TGraphic> Graphic;
  std::string Name;
  // A result of 0 or more means the entry exists. The bitmap is looked for first, so a pack
  // holding both pictures shows the BMP.
  if (MainPack.CheckFileName("Picture.bmp") >= 0) {
    Graphic = std::make_unique<TBitmap>();
    Name = "Picture.bmp";
  } else if (MainPack.CheckFileName("Picture.jpg") >= 0) {
    Graphic = std::make_unique<TJPEGImage>();
    Name = "Picture.jpg";
  } else {
    return;
  }
  // A picture is no reason to stop an installation: one that does not
  // decode (damaged, of another format than its name says, or claiming more
  // than a picture can hold) leaves the built-in picture in place.
  std::unique_ptr<TMemoryStream> Stream;
  try {
    // A failed read is turned into the same exception a bad image gives, so one handler covers
    // both.
    if (InstData->ReadEntry(Name, MaxTextSize, Stream) != erRead) throw EInvalidGraphic(Name);
    Graphic->LoadFromStream(*Stream);
  } catch (const Exception&) {
    InstallLog.Write("画像「" + Name + "」が読めないため、標準の画像を表示します。");
    return;
  }
  // Reached only once the graphic has decoded, so a failed load leaves the displayed picture
  // untouched.
  PictureImage->Picture()->Assign(Graphic.get());
}

void TInstallForm::FormDestroy(TComponent*) {
  delete FFolder;
  // Cleared so that a second call deletes nothing; deleting a null pointer, when the user never
  // browsed, does no harm.
  FFolder = nullptr;
}

void TInstallForm::ShowPanel(int Panel) {
  // The order must match TContentPanel, because the position in this array is the panel's number.
  TPanel* const Panels[] = {MessagePanel, ReadmePanel, LicensePanel, PathPanel, InstallPanel};
  for (int I = 0; I < 5; ++I) Panels[I]->SetVisible(I == Panel);
}

// The sets are 0 welcome, 1 read-me, 2 licence, 3 destination, 4 installing, 5 finish. For set 4
// only Cancel stays enabled; for set 5 only Next does, captioned as the finish button.
void TInstallForm::SetButtons(int Set) {
  BackButton->SetEnabled(Set == 1 || Set == 2 || Set == 3);
  // On the licence page the state follows the radio button, so a user who agreed, went back and
  // returned need not agree again.
  NextButton->SetEnabled(Set == 2 ? LicenseAgree->Checked() : Set != 4);
  CancelButton->SetEnabled(Set != 5);
  NextButton->SetCaption(Set == 3 ? InstallCaption : Set == 5 ? FinishCaption : NextCaption);
  CancelButton->SetCaption(CancelCaption);
}

void TInstallForm::ShowWelcome() {
  ShowPanel(cpMessage);
  SetButtons(0);
  ConfirmCheckBox->SetVisible(false);
  const std::string& Product = InstData->ProductName;
  MessageMemo->SetText(Product + "\n\n\nこのインストーラーは、ご使用のコンピュータへ\n「" + Product +
                       "」をインストールします。\n「次へ」をクリックして、続行して下さい。");
  FPage = psWelcome;
}

bool TInstallForm::ShowReadme() { return ShowTextPage("Readme.txt", *ReadmeEdit, cpReadme, 1, psReadme); }

bool TInstallForm::ShowLicense() { return ShowTextPage("License.txt", *LicenseEdit, cpLicense, 2, psLicense); }

// True means that a page is now showing, be it the text or the failure page, and the caller must
// not show another. False means the entry is absent and the caller goes on to the next candidate.
bool TInstallForm::ShowTextPage(const std::string& Name, TRichEdit& Viewer, int Panel, int Buttons, TPageState Page) {
  std::unique_ptr<TMemoryStream> Text;
  switch (InstData->ReadEntry(Name, MaxTextSize, Text)) {
    case erMissing:
      return false;
    case erDamaged:
      // Never skipped in silence: the user would install without the licence.
      ShowMessagePage(DamagedDataText);
      return true;
    case erRead:
      break;
  }
  // Loaded before the panels are switched: if this throws, the previous page, its buttons and
  // FPage still belong together.
  Viewer.LoadFromStream(*Text);
  ShowPanel(Panel);
  SetButtons(Buttons);
  FPage = Page;
  return true;
}

void TInstallForm::ShowPath() {
  // Filled from the folder table each time, which is why BackButtonClick stores the typed path
  // there first.
  PathEdit->SetText(FFolders.InstallDir);
  // An update has to land in the installed folder, so the field and both buttons that could change
  // it are disabled.
  if (!InstData->UpdateDir.empty()) {
    PathLabel4->SetCaption("更新では、インストールされているフォルダにインストールします。");
    for (TControl* Choice :
         {static_cast<TControl*>(PathEdit), static_cast<TControl*>(DefaultButton), static_cast<TControl*>(PathButton)})
      Choice->SetEnabled(false);
  }
  PathLabel5->SetVisible(false);
  PathLabel6->SetCaption("必要容量：" + std::to_string(static_cast<int32_t>(FInstallSizeMB)) + "MB");
  ShowPanel(cpPath);
  SetButtons(3);
  FPage = psPath;
}

void TInstallForm::StartInstall() {
  ShowPanel(cpInstall);
  SetButtons(4);
  // Cleared before the run can begin, so that CheckCancel does not act on an old request.
  FCancelRequested = false;
  FPage = psInstalling;
  // Returning to the message loop first lets the progress page be painted before FormIdle takes
  // over.
  Application->OnIdle = [this](bool& Done) { FormIdle(Done); };
}

void TInstallForm::ShowFinish(const std::string& Text) {
  // Without a confirmation to ask for, the plain message page will do; there NextButtonClick
  // starts the program by FRunAfterInstall alone.
  if (!InstData->RunConfirm) {
    ShowMessagePage(Text);
    return;
  }
  ShowPanel(cpMessage);
  SetButtons(5);
  ConfirmCheckBox->SetCaption(InstData->RunCaption);
  ConfirmCheckBox->SetChecked(true);
  ConfirmCheckBox->SetVisible(true);
  MessageMemo->SetText(Text);
  FPage = psFinishRun;
}

void TInstallForm::ShowMessagePage(const std::string& Text) {
  ShowPanel(cpMessage);
  SetButtons(5);
  ConfirmCheckBox->SetVisible(false);
  MessageMemo->SetText(Text);
  FPage = psMessage;
}

void TInstallForm::NextButtonClick(TComponent*) {
  THourGlass Busy;
  switch (FPage) {
    case psWelcome:
      // Stops at the first step that puts up a page. With only a License.txt in the pack,
      // ShowReadme gives false, ShowLicense gives true and ShowPath is not called. A refused check
      // has already shown its own message page.
      if (PassWelcomeChecks() && !ShowReadme() && !ShowLicense()) ShowPath();
      break;
    case psReadme:
      if (!ShowLicense()) ShowPath();
      break;
    case psLicense:
      ShowPath();
      break;
    case psPath:
      CheckDestination();
      break;
    case psFinishRun:
      // Needs both the run's permission and the user's tick. The path may begin with a macro, so
      // it is expanded against the final install folder.
      if (FRunAfterInstall && ConfirmCheckBox->Checked()) RunProgram(FFolders.ExpandMacro(InstData->RunPath));
      Close();
      break;
    case psMessage:
      // This page also ends failed and cancelled installations, so FRunAfterInstall, false from
      // the start, decides whether anything is launched.
      if (FRunAfterInstall) RunProgram(FFolders.ExpandMacro(InstData->RunPath));
      Close();
      break;
    default:
      break;
  }
}

bool TInstallForm::PassWelcomeChecks() {
  if (!ConfirmRegistry()) {
    // No exit code is set here: FormCreate has already put ecCancelled in place, which fits a
    // refusal.
    ShowMessagePage(RegistryRefusedText);  // the user chose not to overwrite
    return false;
  }
  if (!IsAdministrator()) {
    Application->ExitCode = ecNotAdministrator;
    ShowMessagePage(NotAdministratorText);
    return false;
  }
  return true;
}

void TInstallForm::BackButtonClick(TComponent*) {
  THourGlass Busy;
  switch (FPage) {
    case psReadme:
      ShowWelcome();
      break;
    case psLicense:
      if (!ShowReadme()) ShowWelcome();
      break;
    case psPath:
      // Keeps what the user typed; otherwise ShowPath would bring back the old folder on the way
      // forward.
      FFolders.InstallDir = AddLastDelimiter(PathEdit->Text());
      // Walks backwards over absent texts: licence, then read-me, then the welcome page, which
      // always exists.
      if (!ShowLicense() && !ShowReadme()) ShowWelcome();
      break;
    default:
      break;
  }
}

void TInstallForm::CancelButtonClick(TComponent*) {
  if (Application->MessageBox("インストールを中断してよろしいですか？", "キャンセル", mbOkCancel) != idOk) return;
  if (FPage == psInstalling) {
    // The run is not broken off here. CheckCancel finds the flag at its next call, rolls back and
    // raises; the button is disabled so the request is made once.
    FCancelRequested = true;
    CancelButton->SetEnabled(false);
  } else {
    // Before the run starts there is nothing to roll back, so the final page can follow at once.
    ShowMessagePage(CancelledText);
  }
}

void TInstallForm::LicenseClick(TComponent*) {
  // On other pages Next belongs to another button set; enabling it during the run, for instance,
  // would be wrong.
  if (FPage == psLicense) NextButton->SetEnabled(LicenseAgree->Checked());
}

void TInstallForm::FormCloseQuery(TComponent*, bool& CanClose) {
  // Tested first, because a session end must get through even while files are being installed.
  if (FSessionEnding) {
    CanClose = true;
  } else if (FPage == psInstalling) {
    // Closing the window would destroy the form under the running installation; Cancel is the way
    // out, as it rolls back.
    CanClose = false;
  } else if (FPage >= psWelcome && FPage <= psPath) {
    CanClose = Application->MessageBox("終了してよろしいですか？", "キャンセル", mbOkCancel) == idOk;
  } else {
    CanClose = true;
  }
}

void TInstallForm::PathButtonClick(TComponent*) {
  // Made here, not with the form: the dialog needs the form's window as its owner.
  if (FFolder == nullptr) FFolder = new TOxFolder(os::ControlWindowHandle(*this));
  os::TItemIdList* Root = os::ShellGetSpecialFolderLocation(0, CSIDL_DRIVES);
  const std::string Typed = PathEdit->Text();
  os::TItemIdList* Initial = nullptr;
  // The dialog opens at the typed folder only if that exists; otherwise it starts at the list of
  // drives.
  if (!Typed.empty() && FolderIsExist(Typed)) {
    Initial = FFolder->PathToIDList(Typed);
  } else {
    // A second list rather than Root itself: FFolder takes over Initial while Root is freed below,
    // so a shared one would be released twice.
    Initial = os::ShellGetSpecialFolderLocation(0, CSIDL_DRIVES);
  }
  FFolder->SetFolder(Initial);  // FFolder owns the initial selection from here on
  os::TItemIdList* Chosen = FFolder->BrowseForFolder(BrowseTitle, Initial, Root, BIF_EDITBOX);
  // Null when the user closed the dialog without choosing; the field then keeps its text.
  if (Chosen != nullptr) {
    const std::string Path = AddLastDelimiter(FFolder->IDListToPath(Chosen, true));
    // Some shell items have no file system path, and an empty one must not wipe the field.
    if (!Path.empty()) PathEdit->SetText(Path);
    os::ShellFree(FFolder->Allocator(), Chosen);
  }
  os::ShellFree(FFolder->Allocator(), Root);
}

void TInstallForm::DefaultButtonClick(TComponent*) {
  // Takes the script's default rather than FFolders.InstallDir, so it also undoes a folder given
  // on the command line. Only the field changes here.
  PathEdit->SetText(AddLastDelimiter(FFolders.ExpandMacro(InstData->DefaultDir)));
}

// Call it after FormCreate, which sets InstallDir itself, and before ShowPath, which copies it
// into the field.
void TInstallForm::ChooseInstallDir(const std::string& Folder) {
  if (!InstData->UpdateDir.empty()) {
    InstallLog.Write("更新のため、インストール先は " + InstData->UpdateDir + " のままです: " + Folder);
    return;
  }
  FFolders.InstallDir = AddLastDelimiter(Folder);
}

void TInstallForm::InstallSilently() {
  // Set before the checks, so that they can tell nobody is there to answer.
  FSilent = true;
  // FormCreate may have ended on a failure page already, with its code.
  if (FPage != psWelcome || !PassWelcomeChecks()) return;
  // The read-me is not shown and the licence counts as accepted: whoever
  // asks for /S installs for the user.
  ShowPath();
  // The same check as a click on Next. StartInstall sets psInstalling when it passes; any other
  // page afterwards means a refusal, whose text nobody sees, so the exit code has to tell.
  CheckDestination();
  if (FPage != psInstalling) {
    Application->ExitCode = ecDestinationRefused;
    return;
  }
  // Needed only because FormIdle takes a reference; the value is not read afterwards.
  bool Done = true;
  FormIdle(Done);  // at once: without a window there is no message loop to wait for
}

void RunInstallForm(const TSetupOptions& Options) {
  // Sets the global pointer and runs FormCreate, so the folder override below acts on a filled
  // table.
  Application->CreateForm(InstallForm);
  if (!Options.Folder.empty()) InstallForm->ChooseInstallDir(Options.Folder);
  if (!Options.Silent) {
    Application->Run();
    InstallForm = nullptr;  // Run has destroyed it
    return;
  }
  InstallForm->InstallSilently();
  // Application->Run was not called on this path, so the form has to be deleted here.
  delete InstallForm;
  InstallForm = nullptr;
}

// Agrees to the session end but changes nothing yet, since another program may still refuse it.
void TInstallForm::WMQueryEndSession(TMessage& Message) { Message.Result = 1; }

void TInstallForm::WMEndSession(TMessage& Message) {
  // Zero means the session end was called off, so the wizard carries on.
  if (Message.WParam == 0) return;
  // Must be set before Close, whose FormCloseQuery would otherwise ask the user or refuse during a
  // run.
  FSessionEnding = true;
  Close();
  Message.Result = 0;
}
