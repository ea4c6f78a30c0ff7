/*
 * Implements the file operations of namespace os on Win32 calls, with UTF-16 paths and opaque
 * handles converted at the border. Opening, reading, writing, seeking and truncating keep the
 * system's error in a variable of the calling thread, which FileErrorText later turns into a
 * message. A success does not reset that error; ClearFileError does. The calls for attributes,
 * times, renaming and deleting report through their results alone.
 */
#include "os/Files.h"
#include "win32/Win.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

HANDLE ToHandle(os::TFileHandle Handle) { return reinterpret_cast<HANDLE>(Handle); }
os::TFileHandle FromHandle(HANDLE Handle) { return reinterpret_cast<os::TFileHandle>(Handle); }

// The share bits of a stream mode (fmShare*) as the system's share flags.
DWORD ShareFlags(uint16_t Mode) {
  // Only the high four bits of the low byte count: mode 0x42 gives 0x40, so others may read and
  // write. Any value not listed shares nothing.
  switch (Mode & 0xF0) {
    case 0x20:
      return FILE_SHARE_READ;
    case 0x30:
      return FILE_SHARE_WRITE;
    case 0x40:
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default:
      return 0;
  }
}

FILETIME ToFiletime(const TFileTime& Time) { return FILETIME{Time.LowDateTime, Time.HighDateTime}; }

// ReadFile and WriteFile take at most a DWORD at a time.
constexpr int64_t MaxChunk = 0x40000000;

// GetLastError of this thread's latest failed file operation; 0 for none.
thread_local DWORD FailedError = 0;

// Keeps the system's error for FileErrorText and gives Result.
template <class T>
T Failed(T Result) {
  // This has to run right after the failed call, before another system call can replace the
  // thread's last error.
  FailedError = GetLastError();
  return Result;
}

}  // namespace

namespace os {

TFileHandle FileCreate(const std::string& Path, uint16_t Share) {
  // CREATE_ALWAYS empties a file that already exists.
  const HANDLE File = CreateFileW(Wide(Path).c_str(), GENERIC_READ | GENERIC_WRITE, ShareFlags(Share), nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return File == INVALID_HANDLE_VALUE ? Failed(InvalidFileHandle) : FromHandle(File);
}

TFileHandle FileOpen(const std::string& Path, uint16_t Mode) {
  // The low two bits choose the access: 1 writes, 2 reads and writes, 0 and 3 read. A missing file
  // is an error here, not created.
  DWORD Access = (Mode & 3) == 1 ? GENERIC_WRITE : (Mode & 3) == 2 ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  const HANDLE File =
      CreateFileW(Wide(Path).c_str(), Access, ShareFlags(Mode), nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return File == INVALID_HANDLE_VALUE ? Failed(InvalidFileHandle) : FromHandle(File);
}

void FileClose(TFileHandle Handle) {
  if (Handle != InvalidFileHandle) CloseHandle(ToHandle(Handle));
}

int64_t FileRead(TFileHandle Handle, void* Buffer, int64_t Count) {
  int64_t Done = 0;
  // A count of 3 GiB takes three calls of 1 GiB. End of file shows as a successful read of no
  // bytes and gives a short count, while an error gives -1 even after earlier chunks were read.
  while (Done < Count) {
    DWORD Moved = 0;
    DWORD Chunk = DWORD(std::min(Count - Done, MaxChunk));
    if (!ReadFile(ToHandle(Handle), static_cast<char*>(Buffer) + Done, Chunk, &Moved, nullptr)) return Failed(-1);
    if (Moved == 0) break;
    Done += Moved;
  }
  return Done;
}

int64_t FileWrite(TFileHandle Handle, const void* Buffer, int64_t Count) {
  int64_t Done = 0;
  while (Done < Count) {
    DWORD Moved = 0;
    DWORD Chunk = DWORD(std::min(Count - Done, MaxChunk));
    if (!WriteFile(ToHandle(Handle), static_cast<const char*>(Buffer) + Done, Chunk, &Moved, nullptr))
      return Failed(Done == 0 ? -1 : Done);
    if (Moved == 0) return Done == 0 ? -1 : Done;
    Done += Moved;
  }
  return Done;
}

int64_t FileSeek(TFileHandle Handle, int64_t Offset, int Origin) {
  LARGE_INTEGER Distance, Result;
  Distance.QuadPart = Offset;
  DWORD Method = Origin == 0 ? FILE_BEGIN : Origin == 1 ? FILE_CURRENT : FILE_END;
  if (!SetFilePointerEx(ToHandle(Handle), Distance, &Result, Method)) return Failed(-1);
  return Result.QuadPart;
}

// The file ends at the current position afterwards, so callers seek there first. Failed runs only
// when the system call fails.
bool FileTruncate(TFileHandle Handle) { return SetEndOfFile(ToHandle(Handle)) != 0 || Failed(false); }

std::string FileErrorText() {
  if (FailedError == 0) return "";
  wchar_t* Text = nullptr;
  const DWORD Length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, FailedError, 0, reinterpret_cast<wchar_t*>(&Text), 0, nullptr);
  // Copies the text before LocalFree releases the buffer that the system allocated for it.
  std::string Result = Length == 0 ? "error " + std::to_string(FailedError) : Narrow(Text, Length);
  LocalFree(Text);
  // The system's texts end with a line break, which a one-line message must not.
  while (!Result.empty() && (Result.back() == '\n' || Result.back() == '\r' || Result.back() == ' ')) Result.pop_back();
  return Result;
}

void ClearFileError() { FailedError = 0; }

bool FileGetLastWriteTime(TFileHandle Handle, TFileTime& Time) {
  FILETIME Written;
  if (!GetFileTime(ToHandle(Handle), nullptr, nullptr, &Written)) return false;
  Time = TFileTime{Written.dwLowDateTime, Written.dwHighDateTime};
  return true;
}

bool FileSetLastWriteTime(TFileHandle Handle, const TFileTime& Time) {
  FILETIME Written = ToFiletime(Time);
  return SetFileTime(ToHandle(Handle), nullptr, nullptr, &Written) != 0;
}

uint32_t GetPathAttributes(const std::string& Path) {
  // Keeps the system from asking for a disk when the path names an empty drive.
  UINT Previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  DWORD Attributes = GetFileAttributesW(Wide(Path).c_str());
  // The error mode belongs to the whole process, so the previous one is put back at once.
  SetErrorMode(Previous);
  return Attributes;
}

bool FileDelete(const std::string& Path) { return DeleteFileW(Wide(Path).c_str()) != 0; }

// With no flags set, a move to another volume fails too, as copying is not allowed.
bool FileRename(const std::string& From, const std::string& To) {
  // Without MOVEFILE_REPLACE_EXISTING an existing To makes the call fail.
  return MoveFileExW(Wide(From).c_str(), Wide(To).c_str(), 0) != 0;
}

bool FileRenameOpen(TFileHandle Handle, const std::string&, const std::string& To) {
  // The information ends in the new name; ReplaceIfExists stays false.
  const std::wstring Name = Wide(To);
  const size_t NameBytes = Name.size() * sizeof(wchar_t);
  // The name has variable length, so the buffer is sized by hand: "a.txt" needs 10 bytes after the
  // fixed fields and 2 for the terminating null. FileNameLength counts only the 10.
  std::vector<unsigned char> Buffer(offsetof(FILE_RENAME_INFO, FileName) + NameBytes + sizeof(wchar_t), 0);
  auto* Info = reinterpret_cast<FILE_RENAME_INFO*>(Buffer.data());
  Info->FileNameLength = DWORD(NameBytes);
  std::memcpy(Info->FileName, Name.c_str(), NameBytes);
  return SetFileInformationByHandle(ToHandle(Handle), FileRenameInfo, Info, DWORD(Buffer.size())) != 0;
}

TDeleteResult FileDeleteChecked(const std::string& Path) {
  const uint32_t Attributes = GetPathAttributes(Path);
  // A directory counts as not found, as does a path whose attributes cannot be read. The file can
  // still vanish before DeleteFileW, hence the same result again below.
  if (Attributes == InvalidFileAttributes || (Attributes & faDirectory) != 0) return drNotFound;
  if (DeleteFileW(Wide(Path).c_str())) return drDeleted;
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return drNotFound;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return drInUse;
    case ERROR_ACCESS_DENIED:
      return drDenied;
    default:
      return drFailed;
  }
}

}  // namespace os
