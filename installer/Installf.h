#pragma once
// The installer's wizard form: a picture strip on the left, one content page
// at a time on the right, three buttons at the bottom. The form also holds
// the folder table, the space the script needs and the state of the run.
//
// Its members live in four files: the pages and their buttons
// (Installf.cpp), the checks made before anything is written
// (Installchk.cpp), the installation run (Installrun.cpp), and what the run
// registers with the rollback after a cancel (Installreg.cpp).

#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "Exception.h"
#include "ExitCodes.h"
#include "Forms.h"
#include "Instfunc.h"
#include "Startup.h"

class TOxFolder;
class TOxPack;
class TRegistry;

// The page the wizard shows (FPage).
enum TPageState : int8_t {
  psNone = 0,        // constructed, no page chosen yet
  psWelcome = 1,     // message panel, welcome text
  psReadme = 2,      // read-me panel
  psLicense = 3,     // licence panel
  psPath = 4,        // destination panel
  psInstalling = 5,  // progress panel, the run is going on
  psFinishRun = 6,   // message panel with the run check box
  psMessage = 7,     // message panel, finish button only
};

// The content panels, as ShowPanel numbers them.
enum TContentPanel { cpMessage = 0, cpReadme = 1, cpLicense = 2, cpPath = 3, cpInstall = 4 };

// The line that ends a finish page, after the reason and its line feeds.
inline constexpr const char* FinishHint = "「完了」をクリックして、インストーラーを終了して下さい。";

// Drive numbers beside 0 (A) to 25 (Z).
constexpr int diNoDrive = -1;  // a path without a drive letter
constexpr int diNetwork = -2;  // a network path beginning with two backslashes

// What ends an installation run, with the exit code its kind of failure gives.
class EInstallError : public Exception {
public:
  EInstallError(TExitCode ACode, std::string Message) : Exception(std::move(Message)), Code(ACode) {}
  TExitCode Code;
};

class TInstallForm : public TForm {
public:
  // Makes every control with its place, size, font, text and its control
  // ID from WizardIds.h.
  explicit TInstallForm(TComponent* AOwner);
  ~TInstallForm() override;

  // --- Controls ----------------------------------------------------------
  TPanel* PicturePanel;
  TImage* PictureImage;
  TPanel* ButtonPanel;
  TButton* BackButton;
  TButton* NextButton;
  TButton* CancelButton;
  TPanel* MessagePanel;
  TMemo* MessageMemo;
  TCheckBox* ConfirmCheckBox;
  TPanel* ReadmePanel;
  TLabel* ReadmeLabel1;
  TLabel* ReadmeLabel2;
  TRichEdit* ReadmeEdit;
  TPanel* LicensePanel;
  TLabel* LicenseLabel1;
  TLabel* LicenseLabel2;
  TRichEdit* LicenseEdit;
  TRadioButton* LicenseAgree;
  TRadioButton* LicenseDisagree;
  TPanel* PathPanel;
  TLabel* PathLabel1;
  TLabel* PathLabel2;
  TLabel* PathLabel3;
  TLabel* PathLabel4;
  TLabel* PathLabel5;
  TGroupBox* PathGroupBox;
  TLabel* PathLabel6;
  TEdit* PathEdit;
  TButton* DefaultButton;
  TButton* PathButton;
  TPanel* InstallPanel;
  TLabel* InstallLabel1;
  TLabel* InstallLabel2;
  TLabel* InstallLabel3;
  TLabel* InstallFileLabel;
  TProgressBar* AllProgressBar;
  TProgressBar* FileProgressBar;

  // --- Event handlers ----------------------------------------------------
  void FormCreate(TComponent* Sender);
  void FormDestroy(TComponent* Sender);
  void FormCloseQuery(TComponent* Sender, bool& CanClose);
  void NextButtonClick(TComponent* Sender);
  void BackButtonClick(TComponent* Sender);
  void CancelButtonClick(TComponent* Sender);
  // Both licence radio buttons.
  void LicenseClick(TComponent* Sender);
  void PathButtonClick(TComponent* Sender);
  void DefaultButtonClick(TComponent* Sender);
  // The OnProgress event of both packs while the run lasts.
  void PackProgress(TComponent* Sender);
  // The application's OnIdle event, hooked by StartInstall: the whole run.
  void FormIdle(bool& Done);

  // --- Pages -------------------------------------------------------------
  // Shows content panel Panel (TContentPanel) and hides the other four.
  void ShowPanel(int Panel);
  // Button set 0 to 5: enabled states and both captions.
  void SetButtons(int Set);
  void ShowWelcome();
  // False, with nothing changed, when the main pack has no "Readme.txt"
  // (or "License.txt"); the text is loaded again each time. A damaged
  // text shows the failure page instead (and gives true).
  bool ShowReadme();
  bool ShowLicense();
  void ShowPath();
  // The progress page; the run starts when the message queue next runs empty.
  void StartInstall();
  // With RunConfirm, the message page with the run check box; otherwise
  // the same as ShowMessagePage.
  void ShowFinish(const std::string& Text);
  // The message page with the finish button only.
  void ShowMessagePage(const std::string& Text);

  // --- Command line ------------------------------------------------------
  // The install folder /D= gives, in place of the script's default; an
  // update keeps the installed folder.
  void ChooseInstallDir(const std::string& Folder);
  // /S: the way the wizard goes, without its pages and without a question
  // (each is answered as docs/command-line.md says), the run at once. The
  // outcome is left in Application->ExitCode.
  void InstallSilently();

  // --- Checks before anything is written ---------------------------------
  // MB the file records need: in the install folder (2 MiB margin
  // included) and on each drive outside it.
  void EstimateSpace();
  // 0 to 25 for a drive letter, diNetwork, or diNoDrive.
  int DriveIndex(const std::string& Path);
  // Bytes free to the user on drive Drive (0 = A); 0 when the query fails.
  uint64_t DriveFreeSpace(uint8_t Drive);
  bool IsFixedDrive(uint8_t Drive);
  // False when earlier registry entries exist and the user does not want
  // them overwritten.
  bool ConfirmRegistry();
  // The user's account is a direct member of the local "administrators".
  bool IsAdministrator();
  // Next on the destination page: the first problem goes into PathLabel5,
  // otherwise the installation starts.
  void CheckDestination();
  // The drive has a root folder: it exists.
  bool DriveExists(uint8_t Drive);
  // The install folder of another product in Windows' list of installed
  // programs, or a folder below it.
  bool IsOtherProductFolder(const std::string& Dir);

  // --- The installation run ----------------------------------------------
  // Opens the data pack and works through the record lines; raises on failure.
  void ExtractFiles();
  // Lets messages through; after a cancel, rolls back and raises.
  void CheckCancel();
  // An EInstallError with "エラー：" before Text; most errors of the run
  // are in the install data, so that is the kind unless Code says otherwise.
  [[noreturn]] void RaiseError(const std::string& Text, TExitCode Code = ecDataDamaged);
  // An EInstallError reporting that the installation was stopped.
  [[noreturn]] void RaiseAbort();
  // Creates Path (no trailing backslash) and the folders above it; raises
  // when Path is longer than Windows takes for a folder.
  void ForceFolder(const std::string& Path);
  // A shell link at Link to Target; both may begin with a path macro.
  bool CreateShortcut(const std::string& Target, const std::string& Link);
  // The uninstall entry and the application key. UninstallerSize is the
  // size of the "Uninst.exe" written, -1 when the main pack has none.
  void WriteUninstallEntry(TRegistry& Registry, int64_t UninstallerSize);
  // The bytes the script's file records install.
  uint64_t InstalledBytes() const;
  // Updating: the script the installed uninstaller carries goes into the
  // install folder as the next "Uninst<n>.pak", so the uninstaller written
  // next removes the files of both versions. Raises when it cannot be saved.
  void KeepInstalledScript();
  // The script's custom registry values.
  void WriteCustomValues(TRegistry& Registry);
  // Mode 0: Data as it is; 1: with its path macro expanded; else nothing.
  void WriteRegValue(TRegistry& Registry, const std::string& Name, const std::string& Data, int Mode);
  // Starts a program, or opens a document, once the user finishes.
  void RunProgram(const std::string& Path);
  // Removes the files and empty folders of the script after a cancel.
  void RollBack();

  // --- Session end -------------------------------------------------------
  void WMQueryEndSession(TMessage& Message) override;
  void WMEndSession(TMessage& Message) override;

  // --- State, for reading ------------------------------------------------
  TPageState Page() const { return static_cast<TPageState>(FPage); }
  const TFolderTable& Folders() const { return FFolders; }
  int64_t InstallSizeMB() const { return FInstallSizeMB; }
  int64_t DriveSizeMB(int Drive) const { return FDriveSizeMB[static_cast<size_t>(Drive)]; }
  bool CancelRequested() const { return FCancelRequested; }
  bool RunAfterInstall() const { return FRunAfterInstall; }
  bool Silent() const { return FSilent; }

private:
  // The picture from the main pack, when it has one and it can be read;
  // otherwise the built-in one stays.
  void LoadPicture();
  // The registry question and the administrator check when the welcome
  // page is left; false, on the page that says why, when one refuses.
  bool PassWelcomeChecks();
  // Entry Name of the main pack in Viewer, on page Page (panel Panel,
  // button set Buttons), as ShowReadme and ShowLicense do.
  bool ShowTextPage(const std::string& Name, TRichEdit& Viewer, int Panel, int Buttons, TPageState Page);
  // Asks for disk Disk with Prompt until its data pack is in the source
  // folder; raises the stop of the run when the user cancels.
  void AskForDisk(int Disk, const std::string& Prompt);
  // Writes entry Name of Pack to Dest; raises a text naming Dest when the
  // entry fails its CRC (nothing is written then) or the file cannot be
  // created, written or decoded.
  void WritePackFile(TOxPack& Pack, const std::string& Dest, const std::string& Name);

  bool FSessionEnding = false;
  TOxFolder* FFolder = nullptr;  // owned; made with the form's window at the first browse
  int8_t FPage = psNone;
  bool FRunAfterInstall = false;
  bool FCancelRequested = false;
  bool FSilent = false;
  TFolderTable FFolders;  // "INSTALLDIR" (FFolders.InstallDir) and the system folders
  int64_t FInstallSizeMB = 0;
  std::array<int64_t, 26> FDriveSizeMB{};
  // The files this run has written, upper-cased: the only ones a rollback
  // deletes, so a file the user had where a later record points survives.
  std::set<std::string> FWrittenFiles;
};

extern TInstallForm* InstallForm;

// Makes InstallForm and runs it as the command line asks: the wizard's
// message loop, or the silent installation. Setup.exe's TRunWizard.
void RunInstallForm(const TSetupOptions& Options);
