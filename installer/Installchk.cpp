// The checks made before anything is written: the space the script needs,
// earlier registry entries, administrator membership and the destination.

#include <cstdio>
#include <string_view>

#include "Application.h"
#include "Encoding.h"
#include "Filerecord.h"
#include "InstallLog.h"
#include "Installf.h"
#include "Installu.h"
#include "Oxwen.h"
#include "Registry.h"
#include "StringList.h"
#include "SysUtils.h"
#include "os/Machine.h"
#include "os/Shell.h"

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

// Names Windows reserves for devices, with or without an extension.
bool IsDeviceName(const std::string& Name) {
  std::string Base = UpperCase(Name.substr(0, Name.find('.')));
  while (!Base.empty() && Base.back() == ' ') Base.pop_back();
  if (Base == "CON" || Base == "PRN" || Base == "AUX" || Base == "NUL") return true;
  return Base.size() == 4 && (Base.compare(0, 3, "COM") == 0 || Base.compare(0, 3, "LPT") == 0) && Base[3] >= '1' &&
         Base[3] <= '9';
}

// Every folder name of Dir (a folder path ending in "\") is one Windows can
// create: none empty, none of the characters it refuses, no name ending in
// a dot or a space (Windows would drop them, and "." and ".." would lead
// elsewhere), no device name. A colon stands only after a drive letter.
bool IsCreatableFolderPath(const std::string& Dir) {
  size_t Start = 0;
  if (Dir.size() >= 3 && Dir[1] == ':' && Dir[2] == '\\') {
    Start = 3;
  } else if (Dir.compare(0, 2, "\\\\") == 0) {
    Start = 2;  // a network path, refused later for what it is
  }
  while (Start < Dir.size()) {
    const size_t End = Dir.find('\\', Start);
    const std::string Name = Dir.substr(Start, End - Start);
    if (Name.empty() || Name.back() == '.' || Name.back() == ' ' || IsDeviceName(Name)) return false;
    for (const char C : Name)
      if (static_cast<unsigned char>(C) < 0x20 || std::string_view("<>:\"/|?*").find(C) != std::string_view::npos)
        return false;
    Start = End + 1;
  }
  return true;
}

// Dir is Folder or lies below it; both end in "\", case does not count.
bool IsSameOrBelow(const std::string& Dir, const std::string& Folder) {
  return !Folder.empty() && UpperCase(Dir).compare(0, Folder.size(), UpperCase(Folder)) == 0;
}

// Where Windows lists the installed programs, for 64-bit and for 32-bit ones.
const char* const ProgramLists[] = {
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
    "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
};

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

bool TInstallForm::DriveExists(uint8_t Drive) { return os::GetDriveKind(DriveRoot(Drive)) != os::dtNoRootDir; }

bool TInstallForm::IsOtherProductFolder(const std::string& Dir) {
  TRegistry Registry;
  Registry.SetRootKey(HKEY_LOCAL_MACHINE);
  for (const std::string List : ProgramLists) {
    if (!Registry.OpenKey(List, false)) continue;
    for (const std::string& Product : Registry.GetKeyNames()) {
      // This product's own entry is an earlier installation, which the registry question covers.
      if (SameText(Product, InstData->ProductId) || !Registry.OpenKey(List + "\\" + Product, false)) continue;
      std::string Location = Registry.ReadString("InstallLocation");
      if (Location.size() >= 2 && Location.front() == '"' && Location.back() == '"')
        Location = Location.substr(1, Location.size() - 2);
      Location = AddLastDelimiter(Location);
      // Some entries name a drive root, which would shut the whole drive
      // out; the root itself is refused on its own.
      if (Location.size() > 3 && IsSameOrBelow(Dir, Location)) {
        InstallLog.Write("インストール先は「" + Product + "」のフォルダ " + Location + " です。");
        return true;
      }
    }
  }
  return false;
}

bool TInstallForm::ConfirmRegistry() {
  if (!InstData->UpdateDir.empty()) return true;  // the entries are the older version's, to be updated
  TRegistry Registry;
  Registry.SetRootKey(HKEY_LOCAL_MACHINE);
  bool Ok = true;
  if (!InstData->RegistryKey.empty()) Ok = !Registry.KeyExists("SOFTWARE\\" + InstData->RegistryKey);
  Ok = Ok && !Registry.KeyExists(UninstallKey(InstData->ProductId));
  if (Ok) {
    InstallLog.Write("レジストリ: 以前の登録はありません。");
    return true;
  }
  // Silent: an earlier installation whose uninstaller is still there has
  // ended the start-up already, so these are leftovers; overwriting them is
  // what the user asked for.
  Ok = FSilent || Application->MessageBox("レジストリに既に登録があります。上書きしても宜しいですか？",
                                          "レジストリ確認", mbOkCancel) == idOk;
  InstallLog.Write(Ok ? "レジストリ: 以前の登録を上書きします。" : "レジストリ: 以前の登録の上書きを断りました。");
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
      InstallLog.Write("NetLocalGroupGetMembersのエラーです。(" + std::to_string(Status) + ")");
      if (!FSilent) Application->MessageBox("NetLocalGroupGetMembersのエラーです。", "Error", mbOk);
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
  InstallLog.Write("管理者: " + User +
                   (Found ? " は Administrators のメンバーです。" : " は Administrators のメンバーではありません。"));
  return Found;
}

void TInstallForm::CheckDestination() {
  auto Refuse = [this](const std::string& Text) {
    InstallLog.Write("インストール先 " + FFolders.InstallDir + ": " + Text);
    PathLabel5->SetCaption(Text);
    PathLabel5->SetVisible(true);
  };
  FFolders.InstallDir = AddLastDelimiter(PathEdit->Text());
  const std::string& Dir = FFolders.InstallDir;
  if (Dir.empty()) return Refuse("インストール先フォルダを指定してください。");
  if (Dir.size() == 3 && Dir[1] == ':' && Dir[2] == '\\') return Refuse("ドライブのルートにはインストールできません。");
  if (!IsCreatableFolderPath(Dir)) return Refuse("インストール先のフォルダ名が不正です。");
  const int Drive = DriveIndex(Dir);
  if (Drive == diNetwork) return Refuse("ネットワークコンピューターにはインストールできません。");
  if (Drive == diNoDrive) return Refuse("インストール先が不正です。");
  if (!DriveExists(uint8_t(Drive))) return Refuse(std::string(1, char('A' + Drive)) + "ドライブは存在しません。");
  if (!IsFixedDrive(uint8_t(Drive))) return Refuse("ハードディスク以外にはインストールできません。");
  if (IsSystemFolder(Dir, FFolders.System)) return Refuse("システムのフォルダにはインストールできません。");
  if (IsOtherProductFolder(Dir))
    return Refuse("指定されたフォルダには、別のアプリケーションがインストールされています。");

  for (int I = 0; I < 26; ++I) {
    const int64_t Need = FDriveSizeMB[size_t(I)] + (I == Drive ? FInstallSizeMB : 0);
    if (Need <= 0) continue;
    const int64_t Free = ToMB(DriveFreeSpace(uint8_t(I)));
    InstallLog.Write(std::string("空き容量: ") + char('A' + I) + "ドライブ 必要 " + std::to_string(Need) + "MB、空き " +
                     std::to_string(Free) + "MB");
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
    InstallLog.Write("インストール先 " + Dir + ": 既存のフォルダにインストールします。");
    StartInstall();
    return;
  }
  // Silent: the folder is created, as the user of /D= wants.
  if (FSilent || Application->MessageBox("指定されたフォルダは存在しません。作成して宜しいですか？", "フォルダ作成",
                                         mbOkCancel) == idOk) {
    InstallLog.Write("インストール先 " + Dir + ": 新しいフォルダを作成してインストールします。");
    StartInstall();
  }
}
