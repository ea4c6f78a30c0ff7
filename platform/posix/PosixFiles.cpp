/*
 * Opens, inspects and deletes files by POSIX path, and reads, writes, seeks and dates the
 * descriptors those opens return. A handle is the plain descriptor, so the os functions here need
 * no path mapping, while the posix ones leave it to their caller. Failed opens, reads, writes,
 * seeks and truncations keep errno in one per-thread variable, which FileErrorText puts into words
 * until ClearFileError or the next such failure.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/Posix.h"

// POSIX has no share modes: the share bits of a mode are not enforced here.

namespace {

// errno of this thread's latest failed file operation; 0 for none.
thread_local int FailedError = 0;

// Keeps errno for FileErrorText and gives Result.
template <class T>
T Failed(T Result) {
  // Must run before another library call can overwrite errno; a later success leaves the kept
  // value alone.
  FailedError = errno;
  return Result;
}

}  // namespace

namespace posix {

os::TFileHandle FileCreate(const std::string& HostPath) {
  int Fd = ::open(HostPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return Fd < 0 ? Failed(os::InvalidFileHandle) : Fd;
}

os::TFileHandle FileOpen(const std::string& HostPath, uint16_t Mode) {
  int Access = (Mode & 3) == 1 ? O_WRONLY : (Mode & 3) == 2 ? O_RDWR : O_RDONLY;
  int Fd = ::open(HostPath.c_str(), Access | O_CLOEXEC);
  if (Fd < 0) return Failed(os::InvalidFileHandle);
  // A folder is not a file to read, as on Windows.
  struct stat Info;
  if (::fstat(Fd, &Info) != 0 || S_ISDIR(Info.st_mode)) {
    // POSIX lets a folder be opened for reading, and a successful fstat sets no error, so Failed
    // needs a code supplied.
    errno = EISDIR;
    ::close(Fd);
    return Failed(os::InvalidFileHandle);
  }
  return Fd;
}

uint32_t GetPathAttributes(const std::string& HostPath) {
  struct stat Info;
  if (HostPath.empty() || ::stat(HostPath.c_str(), &Info) != 0) return os::InvalidFileAttributes;
  return S_ISDIR(Info.st_mode) ? os::faDirectory : os::faNormal;
}

bool FileDelete(const std::string& HostPath) { return FileDeleteChecked(HostPath) == os::drDeleted; }

os::TDeleteResult FileDeleteChecked(const std::string& HostPath) {
  struct stat Info;
  // lstat looks at a link itself, so a dangling link can still be deleted, and a link to a folder
  // goes without touching the folder.
  if (HostPath.empty() || ::lstat(HostPath.c_str(), &Info) != 0 || S_ISDIR(Info.st_mode)) return os::drNotFound;
  if (::unlink(HostPath.c_str()) == 0) return os::drDeleted;
  switch (errno) {
    case ENOENT:
      return os::drNotFound;
    case EBUSY:
      return os::drInUse;
    case EACCES:
    case EPERM:
      return os::drDenied;
    default:
      return os::drFailed;
  }
}

}  // namespace posix

namespace os {

void FileClose(TFileHandle Handle) {
  if (Handle != InvalidFileHandle) ::close(int(Handle));
}

int64_t FileRead(TFileHandle Handle, void* Buffer, int64_t Count) {
  int64_t Done = 0;
  while (Done < Count) {
    // One read may give less than asked: with Count 10, reads of 6 and then 0 bytes end the loop
    // and return 6.
    ssize_t Moved = ::read(int(Handle), static_cast<char*>(Buffer) + Done, size_t(Count - Done));
    if (Moved < 0 && errno == EINTR) continue;
    if (Moved < 0) return Failed(-1);
    if (Moved == 0) break;
    Done += Moved;
  }
  return Done;
}

int64_t FileWrite(TFileHandle Handle, const void* Buffer, int64_t Count) {
  int64_t Done = 0;
  while (Done < Count) {
    ssize_t Moved = ::write(int(Handle), static_cast<const char*>(Buffer) + Done, size_t(Count - Done));
    if (Moved < 0 && errno == EINTR) continue;
    // Only errno is kept here. If 40 of 100 bytes went out before the error, the result is 40, so
    // a short count also means failure.
    if (Moved < 0) Failed(0);
    if (Moved <= 0) return Done == 0 ? -1 : Done;
    Done += Moved;
  }
  return Done;
}

int64_t FileSeek(TFileHandle Handle, int64_t Offset, int Origin) {
  int Whence = Origin == 0 ? SEEK_SET : Origin == 1 ? SEEK_CUR : SEEK_END;
  const off_t Position = ::lseek(int(Handle), off_t(Offset), Whence);
  return Position < 0 ? Failed(-1) : Position;
}

bool FileTruncate(TFileHandle Handle) {
  // The file is cut at the current position, or lengthened with zeros when that lies past its end.
  off_t Here = ::lseek(int(Handle), 0, SEEK_CUR);
  return (Here >= 0 && ::ftruncate(int(Handle), Here) == 0) || Failed(false);
}

bool FileGetLastWriteTime(TFileHandle Handle, TFileTime& Time) {
  struct stat Info;
  if (::fstat(int(Handle), &Info) != 0) return false;
  Time = UnixToFileTime(Info.st_mtim.tv_sec, Info.st_mtim.tv_nsec);
  return true;
}

std::string FileErrorText() { return FailedError == 0 ? "" : std::strerror(FailedError); }

void ClearFileError() { FailedError = 0; }

bool FileSetLastWriteTime(TFileHandle Handle, const TFileTime& Time) {
  int64_t Seconds, Nanoseconds;
  FileTimeToUnix(Time, Seconds, Nanoseconds);
  struct timespec Times[2];
  Times[0].tv_sec = 0;
  // Leaves the access time as it is.
  Times[0].tv_nsec = UTIME_OMIT;
  Times[1].tv_sec = time_t(Seconds);
  Times[1].tv_nsec = long(Nanoseconds);
  return ::futimens(int(Handle), Times) == 0;
}

}  // namespace os
