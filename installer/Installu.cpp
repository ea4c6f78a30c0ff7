/*
 * Opens the main pack, decodes the script inside it into header fields and record lines, and
 * compares the script's product with what the registry holds for it. The constructors settle the
 * pack and its stream, and LoadScript then reads through ReadEntry. The registry queries build
 * their key from ProductId and compare against MajorVersion and MinorVersion, so they mean
 * something only after LoadScript has succeeded. RunExistingUninstaller may set UpdateDir, which
 * the installation run reads later.
 */
#include "Installu.h"

#include "Application.h"
#include "Instfunc.h"
#include "Oxpack.h"
#include "Oxwen.h"
#include "Registry.h"
#include "ResourceStream.h"
#include "Sfxstream.h"
#include "Streams.h"
#include "StringList.h"
#include "SysUtils.h"
#include "os/Process.h"
#include "os/System.h"

TInstData* InstData = nullptr;

namespace {

const int HeaderLines = 42;

// The script's texts become paths and captions: decode them once, here.
std::string TextLine(const TStringList& Lines, int Index) { return os::Cp932ToUtf8(Lines[Index]); }
// Default covers text that is no integer; a line that does not exist still throws, which
// LoadScript relies on.
int IntegerLine(const TStringList& Lines, int Index, int Default) { return StrToIntDef(Lines[Index], Default); }
bool FlagLine(const TStringList& Lines, int Index) { return IntegerLine(Lines, Index, 0) != 0; }

// Versions compare by their major number, then their minor one.
bool IsNewerVersion(int Major, int Minor, int OtherMajor, int OtherMinor) {
  // Numbers are compared, not text: 1.10 is newer than 1.9, and 2.0 is newer than 1.9 because the
  // majors already differ. Equal versions are not newer.
  return Major != OtherMajor ? Major > OtherMajor : Minor > OtherMinor;
}

std::string VersionText(int Major, int Minor) { return std::to_string(Major) + "." + std::to_string(Minor); }

}  // namespace

TInstData::TInstData() : TInstData(ExtractFilePath(os::ModuleFileName())) {}

TInstData::TInstData(const std::string& ASourceDir) : TInstData(ASourceDir, FindMainPack()) {}

TInstData::TInstData(const std::string& ASourceDir, TStream* Stream) : PackStream(Stream), SourceDir(ASourceDir) {
  MainPack = new TOxPack(nullptr);
  DataPack = new TOxPack(nullptr);
  for (TOxPack* Pack : {MainPack, DataPack}) {
    Pack->SetReadOnly(true);
    Pack->CrcMode = cmNon;
  }
  // An open pack goes on reading from PackStream, so the stream is freed here only if loading
  // failed. Both pack objects exist either way, as the destructor expects.
  if (!PackStream || !MainPack->LoadPackStream(PackStream)) {
    delete PackStream;
    PackStream = nullptr;
  }
}

TStream* TInstData::FindMainPack() {
  TStream* Stream = nullptr;
  try {
    Stream = new TResourceStream("PACKDATA");
  } catch (const Exception&) {
    Stream = nullptr;
  }
  // A zero-length resource holds no pack: the file is tried instead.
  if (Stream && Stream->Size() == 0) {
    delete Stream;
    Stream = nullptr;
  }
  if (!Stream && FileIsExist("Setup.pak")) {
    try {
      Stream = new TFileStream("Setup.pak", fmOpenRead | fmShareDenyWrite);
    } catch (const Exception&) {
      Stream = nullptr;
    }
  }
  return Stream;
}

TInstData::~TInstData() {
  if (MainPack->Opened()) MainPack->EndPack();
  if (DataPack->Opened()) DataPack->EndPack();
  delete MainPack;
  delete PackStream;
  delete DataPack;
  // Still set only when a self-extracting run ended early; ExtractFiles otherwise frees it and
  // resets it to null.
  delete SfxStream;
  delete Records;
}

TEntryRead TInstData::ReadEntry(const std::string& Name, int Limit, std::unique_ptr<TMemoryStream>& Content) {
  // The main pack is read without the library's CRC checks (and their
  // message boxes): a damaged entry stored plain would otherwise be taken
  // for the publisher's.
  const int Index = MainPack->CheckFileName(Name);
  if (Index < 0) return erMissing;
  // The claimed size is tested first, so an oversized entry is turned away before its data is
  // checked or decoded. An entry of exactly Limit bytes passes.
  if (MainPack->GetFileSize(Index) > Limit || !MainPack->VerifyFileCrc(Index)) return erDamaged;
  Content.reset(MainPack->OxMakeStream(Name));
  return Content ? erRead : erDamaged;
}

bool TInstData::LoadScript() {
  std::unique_ptr<TMemoryStream> Script;
  const TEntryRead Read = ReadEntry("Setup.dat", MaxScriptSize, Script);
  // Stays false for a script that was read well but then fails to parse below.
  ScriptDamaged = Read == erDamaged;
  if (Read != erRead) return false;
  TStringList* Lines = new TStringList;
  try {
    Lines->LoadFromStream(*Script);
    Script.reset();
    const TStringList& L = *Lines;
    ProductId = TextLine(L, 0);
    TotalSize = StrToInt64(L[1]);  // the progress bar cannot do without it
    SelfExtract = FlagLine(L, 2);
    ProductName = TextLine(L, 3);
    RegistryKey = TextLine(L, 4);
    PublisherName = TextLine(L, 5);
    MajorVersion = IntegerLine(L, 6, 1);
    MinorVersion = IntegerLine(L, 7, 0);
    DefaultDir = TextLine(L, 8);
    for (int K = 0; K < 8; ++K) {
      Shortcuts[K].LinkPath = TextLine(L, 9 + 2 * K);
      Shortcuts[K].TargetPath = TextLine(L, 10 + 2 * K);
    }
    RegRoot = IntegerLine(L, 25, 0);
    RegSubKey = TextLine(L, 26);
    // Three lines per slot: slot 3 takes 36, 37 and 38, just before RunPath.
    for (int K = 0; K < 4; ++K) {
      RegValues[K].Name = TextLine(L, 27 + 3 * K);
      RegValues[K].Mode = IntegerLine(L, 28 + 3 * K, 0);
      RegValues[K].Data = TextLine(L, 29 + 3 * K);
    }
    RunPath = TextLine(L, 39);
    RunConfirm = FlagLine(L, 40);
    // Reading the last header line also proves that all 42 are there.
    RunCaption = TextLine(L, 41);
  } catch (const Exception&) {
    delete Lines;
    return false;
  }
  for (int I = 0; I < HeaderLines; ++I) Lines->Delete(0);
  delete Records;  // from an earlier load
  Records = Lines;
  Loaded = true;
  return true;
}

std::string TInstData::InstalledUninstaller() const {
  TRegistry Registry;
  Registry.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!Registry.OpenKey(UninstallKey(ProductId), false)) return "";
  const std::string Uninstaller = Registry.ReadString("UninstallString");
  return !Uninstaller.empty() && FileIsExist(Uninstaller) ? Uninstaller : "";
}

bool TInstData::InstalledVersion(int32_t& Major, int32_t& Minor) const {
  TRegistry Registry;
  Registry.SetRootKey(HKEY_LOCAL_MACHINE);
  // Major may already be filled when this returns false, so callers use the numbers only on true.
  return Registry.OpenKey(UninstallKey(ProductId), false) && Registry.ReadInteger("VersionMajor", Major) &&
         Registry.ReadInteger("VersionMinor", Minor);
}

bool TInstData::InstalledIsOlder() const {
  int32_t Major = 0, Minor = 0;
  return InstalledVersion(Major, Minor) && IsNewerVersion(MajorVersion, MinorVersion, Major, Minor);
}

bool TInstData::RunExistingUninstaller(bool AskToUpdate) {
  const std::string Uninstaller = InstalledUninstaller();
  if (Uninstaller.empty()) return false;
  int32_t Major = 0, Minor = 0;
  // Script 1.5 over a registered 1.5 opens the uninstaller, while 2.0 over 1.5 goes on to the
  // update. An entry without readable version numbers counts as not older.
  if (!InstalledVersion(Major, Minor) || !IsNewerVersion(MajorVersion, MinorVersion, Major, Minor)) {
    os::ShellExecuteFile(Uninstaller, "", "");
    return true;
  }
  if (AskToUpdate) {
    const std::string Question = "「" + ProductName + "」のバージョン" + VersionText(Major, Minor) +
                                 "がインストールされています。\nバージョン" + VersionText(MajorVersion, MinorVersion) +
                                 "に更新しますか？";
    if (Application->MessageBox(Question, "更新確認", mbOkCancel | mbIconQuestion) != idOk) return true;
  }
  // An update keeps the folder the installed version's uninstaller is in.
  UpdateDir = ExtractFilePath(Uninstaller);
  // With UpdateDir set, the run keeps the old uninstaller's script before it writes the new
  // Uninst.exe over it.
  return false;
}

std::string TInstData::CustomValuesKey(os::TRegistryRoot& Root) const {
  switch (RegRoot) {
    case 0:
      Root = HKEY_LOCAL_MACHINE;
      // Without RegistryKey the values go nowhere, even if RegSubKey is filled. With "Maker\App"
      // and "Options" the key is "SOFTWARE\Maker\App\Options"; the other roots take RegSubKey as
      // it stands, without that prefix.
      if (RegistryKey.empty()) return "";
      return RegSubKey.empty() ? "SOFTWARE\\" + RegistryKey : "SOFTWARE\\" + RegistryKey + "\\" + RegSubKey;
    case 2:
      Root = HKEY_CURRENT_USER;
      return RegSubKey;
    case 3:
      Root = HKEY_CLASSES_ROOT;
      return RegSubKey;
    default:  // 1, and any value the script should not hold
      Root = HKEY_LOCAL_MACHINE;
      return RegSubKey;
  }
}
