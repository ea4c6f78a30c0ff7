#pragma once
// The operating system's file operations.
//
// Everything in platform/os/ is the seam between the system and the
// operating system: free functions in namespace os, declared here and
// defined once per backend (platform/win32, platform/host, platform/sim).
// A program picks the backend by the library it links; the code above the
// seam never knows which one runs. Paths are UTF-8 Windows paths on win32
// and sim, native POSIX paths on host. No function here raises: failures
// come back as values, and the classes above turn them into exceptions.

#include <cstdint>
#include <string>

#include "FileTime.h"

namespace os {

using TFileHandle = intptr_t;
constexpr TFileHandle InvalidFileHandle = -1;

// Creates the file, or truncates it when it exists, for reading and writing;
// Share holds the fmShare* bits of a TFileStream mode (0: this handle alone).
TFileHandle FileCreate(const std::string& Path, uint16_t Share = 0);
// Opens an existing file; Mode is a TFileStream mode (fmOpen* | fmShare*).
TFileHandle FileOpen(const std::string& Path, uint16_t Mode);
void FileClose(TFileHandle Handle);

// Bytes moved, or -1 on an error. A read at the end moves 0 bytes.
int64_t FileRead(TFileHandle Handle, void* Buffer, int64_t Count);
int64_t FileWrite(TFileHandle Handle, const void* Buffer, int64_t Count);
// Origin 0, 1, 2: from the beginning, the current position, the end.
// The new position, or -1 on an error.
int64_t FileSeek(TFileHandle Handle, int64_t Offset, int Origin);
// Makes the current position the end of the file.
bool FileTruncate(TFileHandle Handle);

bool FileGetLastWriteTime(TFileHandle Handle, TFileTime& Time);
bool FileSetLastWriteTime(TFileHandle Handle, const TFileTime& Time);

// Windows attribute bits; the host backend reports the last two, the sim
// backend read-only too when its test marks a file so.
constexpr uint32_t faReadOnly = 0x01;
constexpr uint32_t faDirectory = 0x10;
constexpr uint32_t faNormal = 0x80;
constexpr uint32_t InvalidFileAttributes = 0xFFFFFFFF;

// The attributes of a path, or InvalidFileAttributes. Never asks the user
// anything, not even to insert a disk into an empty drive.
uint32_t GetPathAttributes(const std::string& Path);

bool FileDelete(const std::string& Path);

// What deleting a file came to, for a caller that tells the user why a
// file stayed.
enum TDeleteResult {
  drDeleted,
  drNotFound,  // no file of that name (a folder is none either)
  drInUse,     // a program holds the file open
  drDenied,    // the file is read-only, or the user may not delete it
  drFailed,    // anything else
};
TDeleteResult FileDeleteChecked(const std::string& Path);
// The system's words for why this thread's latest failed file operation
// above (create, open, read, write, seek, truncate) failed, such as a full
// disk; empty when none has failed since ClearFileError. A message that
// names the file adds them, so the user learns what happened.
std::string FileErrorText();
void ClearFileError();

}  // namespace os
