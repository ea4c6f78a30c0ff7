// Host backend: the user-facing operations of a command-line program on a
// POSIX system.

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <spawn.h>
#include <cstdio>
#include <fstream>

#include "Application.h"
#include "os/Dialogs.h"
#include "os/Files.h"
#include "os/Fonts.h"
#include "os/System.h"

extern char** environ;

namespace os {

// Nobody is there to press a button: the box becomes a line on stderr and
// takes its first button, OK.
int ShowMessageBox(const std::string& Text, const std::string& Caption, unsigned) {
  std::fprintf(stderr, "%s: %s\n", Caption.c_str(), Text.c_str());
  return idOk;
}

bool GetMemoryStatus(TMemoryStatus& Status) {
  struct sysinfo Info;
  if (sysinfo(&Info) != 0) return false;
  Status.TotalPhys = uint64_t(Info.totalram) * Info.mem_unit;
  Status.AvailPhys = uint64_t(Info.freeram + Info.bufferram) * Info.mem_unit;
  // The address space: the limit set on it, else the 47 bits of user space.
  struct rlimit Limit;
  Status.TotalVirtual = uint64_t(1) << 47;
  if (getrlimit(RLIMIT_AS, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY) Status.TotalVirtual = Limit.rlim_cur;
  uint64_t Pages = 0;
  std::ifstream("/proc/self/statm") >> Pages;
  uint64_t Used = Pages * uint64_t(sysconf(_SC_PAGESIZE));
  Status.AvailVirtual = Used < Status.TotalVirtual ? Status.TotalVirtual - Used : 0;
  return true;
}

// Opens the file with the desktop's opener, without waiting for it. The
// opener takes no parameters. The shell's error numbers stand for what can
// be told here.
int ShellExecuteFile(const std::string& File, const std::string&, const std::string& Directory) {
  constexpr int FileNotFound = 2, PathNotFound = 3, NoAssociation = 31, Success = 42;
  if (GetPathAttributes(File) == InvalidFileAttributes) {
    std::string::size_type Slash = File.find_last_of('/');
    std::string Parent = Slash == std::string::npos ? "." : File.substr(0, Slash + 1);
    return GetPathAttributes(Parent) == InvalidFileAttributes ? PathNotFound : FileNotFound;
  }
  const char* Script =
      "command -v xdg-open >/dev/null 2>&1 || exit 127; cd \"$2\" 2>/dev/null;"
      " xdg-open \"$1\" </dev/null >/dev/null 2>&1 &";
  const char* Argv[] = {"sh", "-c", Script, "sh", File.c_str(), Directory.c_str(), nullptr};
  pid_t Pid;
  if (posix_spawn(&Pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(Argv), environ) != 0) return NoAssociation;
  int Status = 0;
  waitpid(Pid, &Status, 0);
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0 ? Success : NoAssociation;
}

// No system fonts to create on this backend.
TFontHandle CreateFontHandle(const TLogFont&) { return nullptr; }
void DeleteFontHandle(TFontHandle) {}

}  // namespace os
