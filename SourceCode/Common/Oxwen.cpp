/*
 * Converts between absolute and relative backslash paths, and wraps system calls for existence
 * tests, memory figures, opening files and creating fonts. The two path conversions work on the
 * text alone and never ask the disk, so the folders need not exist. They first even out the
 * endings of their inputs; the Dir variants then strip the ending from the result, and the
 * PathName variants convert just the folder part and put the file name back on. The W tests
 * convert to UTF-8 and use the plain ones.
 */
#include "Oxwen.h"

#include <algorithm>
#include <limits>

#include "Application.h"
#include "Encoding.h"
#include "SysUtils.h"
#include "os/Files.h"
#include "os/System.h"

namespace {

bool EndsWithBackslash(const std::string& Text) { return !Text.empty() && Text.back() == '\\'; }

// The working copy both conversions start from: a path longer than a drive
// root gets a trailing backslash.
std::string WithTrailingBackslash(std::string Path) {
  // "C:\A" becomes "C:\A\", while "C:", "C:\" and a short relative name such as ".." stay as they
  // are.
  if (Path.size() > 3 && !EndsWithBackslash(Path)) Path += '\\';
  return Path;
}

std::string Terminated(std::string Result) {
  // Unlike the working copy, short texts are ended too. Empty text stays empty, because a lone
  // backslash would turn "the same folder" into the root.
  if (!Result.empty() && !EndsWithBackslash(Result)) Result += '\\';
  return Result;
}

bool IsDriveLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

bool StartsWithDrive(const std::string& Path) { return Path.size() >= 2 && IsDriveLetter(Path[0]) && Path[1] == ':'; }

bool StartsWithDriveRoot(const std::string& Path) {
  return StartsWithDrive(Path) && Path.size() >= 3 && Path[2] == '\\';
}

// One trailing backslash off, except a lone one is always dropped and one
// after a drive colon ("C:\") is kept.
std::string WithoutTrailingBackslash(std::string Path) {
  if (!EndsWithBackslash(Path)) return Path;
  // The backslash after a colon matters on Windows: "C:" alone means the current folder of that
  // drive, not its root.
  if (Path.size() == 1 || Path[Path.size() - 2] != ':') Path.pop_back();
  return Path;
}

// A plain cast would wrap, so exactly 4 GiB would read as 0; the limit gives 0xFFFFFFFF instead.
uint32_t Saturated(uint64_t Value) { return uint32_t(std::min<uint64_t>(Value, std::numeric_limits<uint32_t>::max())); }

os::TMemoryStatus MemoryStatus() {
  os::TMemoryStatus Status;
  if (!os::GetMemoryStatus(Status)) Status = os::TMemoryStatus{};
  return Status;
}

constexpr uint8_t AntiAliasedQuality = 4;
constexpr uint8_t NonAntiAliasedQuality = 3;
constexpr size_t MaxFaceNameLength = 31;

TLogFont MakeLogFont(const TFontDesc& Font, uint8_t Quality) {
  TLogFont Log;
  Log.Height = Font.Height;
  Log.Weight = Font.Bold ? 700 : 400;
  Log.Italic = Font.Italic;
  Log.Underline = Font.Underline;
  Log.StrikeOut = Font.StrikeOut;
  Log.CharSet = Font.Charset;
  Log.Quality = Quality;
  Log.PitchAndFamily = Font.Pitch == fpVariable ? 2 : Font.Pitch == fpFixed ? 1 : 0;
  Log.FaceName = Utf8ToUtf16(SameText(Font.Name, "Default") ? "MS UI Gothic" : Font.Name);
  // The name is cut to 31 UTF-16 units, which leaves room for the terminating zero in the 32-unit
  // face name of a Windows LOGFONT.
  if (Log.FaceName.size() > MaxFaceNameLength) {
    Log.FaceName.resize(MaxFaceNameLength);
    // Never keep half of a character beyond 16 bits.
    if (Log.FaceName.back() >= 0xD800 && Log.FaceName.back() <= 0xDBFF) Log.FaceName.pop_back();
  }
  return Log;
}

// The text shown for a failed shell-execute result (0 to 32).
std::string ShellExecuteErrorText(int Result) {
  switch (Result) {
    case 0:
      return "システムに､ メモリまたはリソースが足りません。";
    case 2:
      return "指定されたファイルが見つかりませんでした。";
    case 3:
      return "指定されたパスが見つかりませんでした。";
    case 11:
      return ".EXEファイルが無効です (Win32 .EXEではないか､ .EXEイメージ内のエラーです)。";
    case 26:
      return "共有違反が発生しました。";
    case 27:
      return "ファイル名の関連付けが不完全､ または無効です。";
    case 28:
      return "要求タイム アウトのためにDDEトランザクションを完了できませんでした。";
    case 29:
      return "DDEトランザクションが失敗しました。";
    case 30:
      return "ほかのDDEトランザクションが処理されているために､ DDEトランザクションを完了できませんでした。";
    case 31:
      return "指定されたファイル名拡張子には､ アプリケーションが関連付けられていません。";
    default:
      return "不明なエラー";
  }
}

}  // namespace

bool FileIsExist(const std::string& Path) {
  // A single attribute query answers both questions; the invalid value must be ruled out first,
  // since its bits would otherwise be read as flags.
  uint32_t Attributes = os::GetPathAttributes(Path);
  return Attributes != os::InvalidFileAttributes && (Attributes & os::faDirectory) == 0;
}

bool FolderIsExist(const std::string& Path) {
  uint32_t Attributes = os::GetPathAttributes(Path);
  return Attributes != os::InvalidFileAttributes && (Attributes & os::faDirectory) != 0;
}

bool FileIsExistW(const std::u16string& Path) { return FileIsExist(Utf16ToUtf8(Path)); }
bool FolderIsExistW(const std::u16string& Path) { return FolderIsExist(Utf16ToUtf8(Path)); }

std::string AbsToRelPath(const std::string& Path, const std::string& Base) {
  std::string P = WithTrailingBackslash(Path);
  std::string B = WithTrailingBackslash(Base);
  // Both sides need a drive root and at least one character after it, so a bare "C:\" on either
  // side also returns the path as it came.
  if (P.size() < 4 || B.size() < 4 || !StartsWithDriveRoot(P) || !StartsWithDriveRoot(B) ||
      UpCase(P[0]) != UpCase(B[0]))
    return Terminated(Path);

  // The common part ends just after the last backslash both share.
  size_t Cut = 3;
  // Cut moves only at a shared backslash, so names match whole or not at all: "C:\AB\" and "C:\A\"
  // differ at index 4 and Cut stays 3. Apart from the drive letter, the comparison is byte for
  // byte.
  for (size_t I = 3; I < P.size() && I < B.size() && P[I] == B[I]; ++I)
    if (P[I] == '\\') Cut = I + 1;

  // One step up for each folder left in the base, then the rest of the path. For "C:\A\x\" and
  // "C:\A\B\" Cut is 5, "B\" is left of the base, and the result is "..\x\". Equal folders give
  // empty text.
  std::string Result;
  for (size_t I = Cut; I < B.size(); ++I)
    if (B[I] == '\\') Result += "..\\";
  Result += P.substr(Cut);
  return Terminated(Result);
}

std::string RelToAbsPath(const std::string& Path, const std::string& Base) {
  std::string R = WithTrailingBackslash(Path);
  std::string B = WithTrailingBackslash(Base);
  if (R.empty()) return Terminated(B);
  if (B.empty() || StartsWithDrive(R)) return Terminated(R);

  // Leading parent steps; a leading backslash is skipped, so "\x" is
  // taken relative to the base.
  int Steps = 0;
  size_t K = 0;
  for (;;) {
    // Skips the separator after each "..", so that K ends on the first character of the part to
    // append.
    if (K < R.size() && R[K] == '\\') ++K;
    if (R.size() - K < 2 || R.compare(K, 2, "..") != 0) break;
    ++Steps;
    K += 2;
  }

  std::string Result;
  size_t RootLength = 0;
  if (StartsWithDrive(B)) {
    Result = B.substr(0, 2) + "\\";
    // The result always gets a root backslash, but RootLength counts what the base really has: 3
    // for "C:\A\", 2 for "C:A\".
    RootLength = B.size() > 2 && B[2] == '\\' ? 3 : 2;
  }

  // Walk the base backwards: each backslash above the root takes one step,
  // the root itself one more.
  ptrdiff_t J = ptrdiff_t(B.size()) - 1;
  if (J >= 0 && B[size_t(J)] == '\\') --J;
  // KeptEnd is one past the last base character kept, its trailing backslash excluded. With no
  // steps the whole base stays.
  size_t KeptEnd = size_t(J + 1);
  if (Steps > 0) {
    // For "..\x" and "C:\A\B\" the walk starts at "B" (index 5), meets the backslash at 4 and
    // keeps "C:\A"; appending gives "C:\A\x\".
    for (; J >= ptrdiff_t(RootLength); --J) {
      if (B[size_t(J)] == '\\' && --Steps == 0) {
        KeptEnd = size_t(J);
        break;
      }
    }
    // The step that leaves the topmost folder has no backslash above the root to find. "..\..\x"
    // on the same base uses one step at index 4 and its second here, giving "C:\x\". A third step
    // would be left over, and the path is returned instead.
    if (Steps > 0) {
      --Steps;
      KeptEnd = RootLength;
    }
  }
  if (Steps > 0) return Terminated(Path);

  if (KeptEnd > RootLength) Result += B.substr(RootLength, KeptEnd - RootLength) + "\\";
  Result += R.substr(K);
  return Terminated(Result);
}

std::string AbsToRelDir(const std::string& Path, const std::string& Base) {
  return WithoutTrailingBackslash(AbsToRelPath(Path, Base));
}

std::string RelToAbsDir(const std::string& Path, const std::string& Base) {
  return WithoutTrailingBackslash(RelToAbsPath(Path, Base));
}

std::string AbsToRelPathName(const std::string& FilePath, const std::string& Base) {
  std::string Folder = ExtractFilePath(FilePath);
  // The folder part is a prefix of FilePath, so its length is where the file name begins. For a
  // file directly in Base the folder converts to empty text and the bare name remains.
  return AbsToRelPath(Folder, Base) + FilePath.substr(Folder.size());
}

std::string RelToAbsPathName(const std::string& FilePath, const std::string& Base) {
  std::string Folder = ExtractFilePath(FilePath);
  return RelToAbsPath(Folder, Base) + FilePath.substr(Folder.size());
}

uint32_t TotalPhysicalMemory() { return Saturated(MemoryStatus().TotalPhys); }
uint32_t AvailPhysicalMemory() { return Saturated(MemoryStatus().AvailPhys); }
uint32_t TotalVirtualMemory() { return Saturated(MemoryStatus().TotalVirtual); }
uint32_t AvailVirtualMemory() { return Saturated(MemoryStatus().AvailVirtual); }

void OxFileExec(const std::string& Path) {
  if (Path.empty()) return;
  int Result = os::ShellExecuteFile(Path, "", ExtractFileDir(Path));
  // ShellExecute reports success as a value above 32; lower values are error codes.
  if (Result > 32) return;
  Application->MessageBox(ShellExecuteErrorText(Result), "エラー", mbOk | mbIconError);
}

os::TFontHandle GetAntiAliasedFont(const TFontDesc& Font) {
  return os::CreateFontHandle(MakeLogFont(Font, AntiAliasedQuality));
}

os::TFontHandle GetNonAntiAliasedFont(const TFontDesc& Font) {
  return os::CreateFontHandle(MakeLogFont(Font, NonAntiAliasedQuality));
}
