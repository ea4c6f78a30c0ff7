// The checks made before anything is written: the space the script needs,
// earlier registry entries, administrator membership and the destination.

#include <cstdio>

#include "Filerecord.h"
#include "Installf.h"
#include "Installu.h"
#include "Oxwen.h"
#include "platform/Application.h"
#include "platform/Encoding.h"
#include "platform/Registry.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/os/Machine.h"

namespace {

constexpr uint64_t MB = 1048576;
// Files take whole allocation units of this size.
constexpr uint32_t Granule = 32768;
constexpr uint64_t InstallMargin = 2097152;

// Rounded up; written so that no byte count can overflow.
int64_t ToMB(uint64_t Bytes) { return static_cast<int64_t>(Bytes / MB + (Bytes % MB != 0 ? 1 : 0)); }

std::string DriveRoot(uint8_t Drive) { return std::string(1, char('A' + Drive)) + ":\\"; }

// The account part of "domain\name".
std::string AccountName(const std::string& Member) {
  const size_t Slash = Member.find('\\');
  return Slash == std::string::npos ? Member : Member.substr(Slash + 1);
}

}  // namespace

void TInstallForm::EstimateSpace() {
  uint64_t InstallBytes = 0;
  uint64_t DriveBytes[26] = {};
  const TStringList& Records = *InstData->Records;
  for (int I = 0; I < Records.Count(); ++I) {
    const std::string& Line = Records[I];
    std::string Name, Dest;
    uint32_t Size = 0;
    if (Line.empty() || Line[0] != 'F' || !ParseFileRecord(Line, Name, Size, Dest)) continue;
    // 32-bit arithmetic, as the sizes in the script are.
    const uint32_t Rounded = (Size + (Granule - 1)) & ~(Granule - 1);
    if (Dest.compare(0, 12, "<INSTALLDIR>") == 0) {
      InstallBytes += Rounded;
      continue;
    }
    const int Drive = DriveIndex(FFolders.ExpandMacro(Dest));
    if (Drive >= 0) DriveBytes[Drive] += Rounded;
  }
  InstallBytes += InstallMargin;
  FInstallSizeMB = ToMB(InstallBytes);
  for (int D = 0; D < 26; ++D) FDriveSizeMB[size_t(D)] = ToMB(DriveBytes[D]);
}

int TInstallForm::DriveIndex(const std::string& Path) {
  if (Path.size() >= 2 && Path[1] == ':') {
    const char C = Path[0];
    if (C >= 'A' && C <= 'Z') return C - 'A';
    if (C >= 'a' && C <= 'z') return C - 'a';
  }
  if (Path.size() >= 2 && Path[0] == '\\' && Path[1] == '\\') return diNetwork;
  return diNoDrive;
}

uint64_t TInstallForm::DriveFreeSpace(uint8_t Drive) {
  uint64_t Free = 0;
  if (!os::GetDiskFreeBytes(DriveRoot(Drive), Free)) return 0;
  return Free;
}

bool TInstallForm::IsFixedDrive(uint8_t Drive) { return os::GetDriveKind(DriveRoot(Drive)) == os::dtFixed; }

bool TInstallForm::ConfirmRegistry() {
  if (!InstData->UpdateDir.empty()) return true;  // the entries are the older version's, to be updated
  TRegistry Registry;
  Registry.SetRootKey(HKEY_LOCAL_MACHINE);
  bool Ok = true;
  if (!InstData->RegistryKey.empty()) Ok = !Registry.KeyExists("SOFTWARE\\" + InstData->RegistryKey);
  Ok = Ok && !Registry.KeyExists(UninstallKey(InstData->ProductId));
  if (!Ok) {
    Ok = Application->MessageBox("レジストリに既に登録があります。上書きしても宜しいですか？", "レジストリ確認",
                                 mbOkCancel) == idOk;
  }
  return Ok;
}

bool TInstallForm::IsAdministrator() {
  const os::TLibraryHandle Library = os::LibraryLoad(os::NetApiLibraryName);
  if (Library == 0) return false;
  void* BufferFree = os::LibraryFunction(Library, os::NetApiBufferFreeFunctionName);
  void* GetMembers = os::LibraryFunction(Library, os::LocalGroupGetMembersFunctionName);
  if (BufferFree == nullptr || GetMembers == nullptr) {
    os::LibraryFree(Library);
    return false;
  }
  const std::u16string Group = Utf8ToUtf16("administrators");
  std::string User;
  os::GetCurrentUserName(User);

  bool Found = false;
  uintptr_t Resume = 0;
  uint32_t Status = 0;
  do {
    void* Buffer = nullptr;
    std::vector<std::u16string> Members;
    Status = os::CallLocalGroupGetMembers(GetMembers, Group, Resume, Buffer, Members);
    if (Status != 0 && Status != os::NetMoreData) {
      // The block of a failed call is freed too, so nothing leaks.
      os::CallNetApiBufferFree(BufferFree, Buffer);
      Application->MessageBox("NetLocalGroupGetMembersのエラーです。", "Error", mbOk);
      break;
    }
    for (const std::u16string& Member : Members) {
      const std::string Account = AccountName(Utf16ToUtf8(Member));
      // User names compare without regard to case.
      if (!Account.empty() && SameText(Account, User)) Found = true;
    }
    os::CallNetApiBufferFree(BufferFree, Buffer);
  } while (Status == os::NetMoreData);
  os::LibraryFree(Library);
  return Found;
}

void TInstallForm::CheckDestination() {
  auto Refuse = [this](const std::string& Text) {
    PathLabel5->SetCaption(Text);
    PathLabel5->SetVisible(true);
  };
  FFolders.InstallDir = AddLastDelimiter(PathEdit->Text());
  const std::string& Dir = FFolders.InstallDir;
  if (Dir.empty()) return Refuse("インストール先フォルダを指定してください。");
  if (Dir.size() == 3 && Dir[1] == ':' && Dir[2] == '\\') return Refuse("ドライブのルートにはインストールできません。");
  if (Dir.find('?') != std::string::npos) return Refuse("インストール先のフォルダ名が不正です。");
  const int Drive = DriveIndex(Dir);
  if (Drive == diNetwork) return Refuse("ネットワークコンピューターにはインストールできません。");
  if (Drive == diNoDrive) return Refuse("インストール先が不正です。");
  if (!IsFixedDrive(uint8_t(Drive))) return Refuse("ハードディスク以外にはインストールできません。");

  for (int I = 0; I < 26; ++I) {
    const int64_t Need = FDriveSizeMB[size_t(I)] + (I == Drive ? FInstallSizeMB : 0);
    if (Need <= 0) continue;
    const int64_t Free = ToMB(DriveFreeSpace(uint8_t(I)));
    if (Free < Need) {
      char Text[160];
      std::snprintf(Text, sizeof Text, "%cドライブの容量が足りません。必要空き容量は%dMBです。", 'A' + I,
                    static_cast<int32_t>(Need));
      return Refuse(Text);
    }
  }

  const std::string Folder = CutLastDelimiter(Dir);
  if (FolderIsExist(Folder)) {
    const bool Updating = !InstData->UpdateDir.empty() && SameText(Dir, InstData->UpdateDir);
    if (!Updating && FileIsExist(Dir + "Uninst.exe")) {
      return Refuse("指定されたファルダには、別のアプリケーションがインストールされている可能性があります。");
    }
    StartInstall();
    return;
  }
  if (Application->MessageBox("指定されたフォルダは存在しません。作成して宜しいですか？", "フォルダ作成", mbOkCancel) ==
      idOk) {
    StartInstall();
  }
}
