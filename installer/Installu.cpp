#include "Installu.h"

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
int IntegerLine(const TStringList& Lines, int Index, int Default) { return StrToIntDef(Lines[Index], Default); }
bool FlagLine(const TStringList& Lines, int Index) { return IntegerLine(Lines, Index, 0) != 0; }

}  // namespace

TInstData::TInstData() : TInstData(ExtractFilePath(os::ModuleFileName())) {}

TInstData::TInstData(const std::string& ASourceDir) : SourceDir(ASourceDir) {
  MainPack = new TOxPack(nullptr);
  DataPack = new TOxPack(nullptr);
  for (TOxPack* Pack : {MainPack, DataPack}) {
    Pack->SetReadOnly(true);
    Pack->CrcMode = cmNon;
  }
  OpenMainPack();
}

void TInstData::OpenMainPack() {
  try {
    PackStream = new TResourceStream("PACKDATA");
  } catch (const Exception&) {
    PackStream = nullptr;
  }
  // A zero-length resource holds no pack: the file is tried instead.
  if (PackStream && PackStream->Size() == 0) {
    delete PackStream;
    PackStream = nullptr;
  }
  if (!PackStream && FileIsExist("Setup.pak")) {
    try {
      PackStream = new TFileStream("Setup.pak", fmOpenRead | fmShareDenyWrite);
    } catch (const Exception&) {
      PackStream = nullptr;
    }
  }
  if (!PackStream || !MainPack->LoadPackStream(PackStream)) {
    delete PackStream;
    PackStream = nullptr;
  }
}

TInstData::~TInstData() {
  if (MainPack->Opened()) MainPack->EndPack();
  if (DataPack->Opened()) DataPack->EndPack();
  delete MainPack;
  delete PackStream;
  delete DataPack;
  delete SfxStream;
  delete Records;
}

TEntryRead TInstData::ReadEntry(const std::string& Name, int Limit, std::unique_ptr<TMemoryStream>& Content) {
  // The main pack is read without the library's CRC checks (and their
  // message boxes): a damaged entry stored plain would otherwise be taken
  // for the publisher's.
  const int Index = MainPack->CheckFileName(Name);
  if (Index < 0) return erMissing;
  if (MainPack->GetFileSize(Index) > Limit || !MainPack->VerifyFileCrc(Index)) return erDamaged;
  Content.reset(MainPack->OxMakeStream(Name));
  return Content ? erRead : erDamaged;
}

bool TInstData::LoadScript() {
  std::unique_ptr<TMemoryStream> Script;
  const TEntryRead Read = ReadEntry("Setup.dat", MaxScriptSize, Script);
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
    for (int K = 0; K < 4; ++K) {
      RegValues[K].Name = TextLine(L, 27 + 3 * K);
      RegValues[K].Mode = IntegerLine(L, 28 + 3 * K, 0);
      RegValues[K].Data = TextLine(L, 29 + 3 * K);
    }
    RunPath = TextLine(L, 39);
    RunConfirm = FlagLine(L, 40);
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

bool TInstData::RunExistingUninstaller() {
  const std::string Uninstaller = InstalledUninstaller();
  if (Uninstaller.empty()) return false;
  os::ShellExecuteFile(Uninstaller, "", "");
  return true;
}
