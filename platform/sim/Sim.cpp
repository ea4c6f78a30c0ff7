/*
 * Answers the os calls for files, message boxes, memory, shell-execute and fonts from one global
 * State, which the sim functions set up and read back. Opening or deleting a file first turns its
 * Windows path into a host path, checks that against the in-use and read-only marks, and only then
 * reaches the posix functions. Marks and open descriptors are kept by host path, so different
 * spellings of a path share one entry unless they differ in the case of a name. Reset must come
 * first, because without a root HostPath places nothing.
 */
#include "sim/Sim.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <utility>

#include "Application.h"
#include "SysUtils.h"
#include "os/Dialogs.h"
#include "os/Files.h"
#include "os/Fonts.h"
#include "posix/Posix.h"

namespace {

// Reset assigns a fresh value of this type, so a setting kept here is forgotten with the rest.
struct TSimState {
  std::string Root;
  std::set<char> DrivesNotReady;
  std::deque<int> MessageBoxAnswers;
  std::vector<sim::TMessageBoxCall> MessageBoxes;
  std::function<void(const sim::TMessageBoxCall&)> MessageBoxHandler;
  std::deque<int> ShellExecuteResults;
  std::vector<sim::TShellExecuteCall> ShellExecutes;
  // Byte counts shifted up from mebibytes in 32-bit arithmetic: 2047u << 20 is 2146435072 and
  // fits, but 4096u << 20 would wrap to 0 before it is widened.
  os::TMemoryStatus Memory{512u << 20, 256u << 20, 2047u << 20, 2000u << 20};
  std::vector<TLogFont> Fonts;
  std::set<std::string> FilesInUse;  // by host path
  std::set<std::string> FilesReadOnly;
  // Closing a file does not remove its entry; HeldOpen drops stale ones when it meets them.
  std::map<int, std::string> Opened;  // descriptors handed out, with their host paths
};

TSimState State;

// Windows deletes no file that a handle holds open (the streams never share
// deleting): whether one of the handles handed out still holds this file.
bool HeldOpen(const std::string& Host) {
  struct stat File;
  if (::stat(Host.c_str(), &File) != 0) return false;
  bool Held = false;
  for (auto Entry = State.Opened.begin(); Entry != State.Opened.end();) {
    struct stat Open;
    // A descriptor closed since, or reused for another file, holds nothing.
    if (::fstat(Entry->first, &Open) != 0 || Open.st_ino != File.st_ino || Open.st_dev != File.st_dev) {
      // An entry for another path fails the test above merely by being another file, so it stays;
      // one for this path is stale and goes.
      Entry = Entry->second == Host ? State.Opened.erase(Entry) : std::next(Entry);
      continue;
    }
    Held = Held || Entry->second == Host;
    ++Entry;
  }
  return Held;
}

os::TFileHandle Remember(os::TFileHandle Handle, const std::string& Host) {
  // A reused descriptor number overwrites the entry of the file that had it before.
  if (Handle != os::InvalidFileHandle) State.Opened[int(Handle)] = Host;
  return Handle;
}

bool InUse(const std::string& Host) { return State.FilesInUse.count(Host) > 0; }
bool ReadOnly(const std::string& Host) { return State.FilesReadOnly.count(Host) > 0; }

void Mark(std::set<std::string>& Files, const std::string& Path, bool On) {
  // The host path is worked out now, so a mark must be set after Reset and while its drive is
  // ready. The file need not exist yet.
  const std::string Host = sim::HostPath(Path);
  if (On) {
    Files.insert(Host);
  } else {
    Files.erase(Host);
  }
}

}  // namespace

namespace sim {

void Reset(const std::string& Root) {
  State = TSimState{};
  // Set after the wipe, which would clear it. The folders may exist already; their files are kept.
  State.Root = Root;
  ::mkdir(Root.c_str(), 0777);
  ::mkdir((Root + "/C").c_str(), 0777);
}

std::string HostPath(const std::string& WindowsPath) {
  if (State.Root.empty() || WindowsPath.empty()) return "";
  std::string Path = WindowsPath;
  for (char& C : Path)
    if (C == '/') C = '\\';
  // Tested after the slashes are turned, so a UNC path written with forward slashes is caught too.
  if (Path.compare(0, 2, "\\\\") == 0) return "";
  char Drive = 'C';
  if (Path.size() >= 2 && Path[1] == ':' && std::isalpha(static_cast<unsigned char>(Path[0]))) {
    Drive = UpCase(Path[0]);
    // What follows the drive is read from its root whether or not it starts with a backslash:
    // "c:b.txt" and "C:\b.txt" are the same file.
    Path.erase(0, 2);
  }
  if (State.DrivesNotReady.count(Drive)) return "";
  std::vector<std::string> Parts;
  size_t Start = 0;
  // Splits at backslashes and drops empty parts. "\A\..\B\\c.txt" pushes A, pops it at "..", then
  // pushes B and c.txt, giving <root>/C/B/c.txt on drive C.
  while (Start <= Path.size()) {
    size_t End = Path.find('\\', Start);
    if (End == std::string::npos) End = Path.size();
    std::string Part = Path.substr(Start, End - Start);
    if (Part == "..") {
      if (!Parts.empty()) Parts.pop_back();
    } else if (!Part.empty() && Part != ".") {
      Parts.push_back(Part);
    }
    Start = End + 1;
  }
  std::string Result = State.Root + "/" + Drive;
  for (const std::string& Part : Parts) Result += "/" + Part;
  return Result;
}

void SetDriveReady(char Drive, bool Ready) {
  const char Letter = UpCase(Drive);
  if (Ready) {
    State.DrivesNotReady.erase(Letter);
  } else {
    State.DrivesNotReady.insert(Letter);
  }
}

void SetFileInUse(const std::string& Path, bool InUse) { Mark(State.FilesInUse, Path, InUse); }
void SetFileReadOnly(const std::string& Path, bool ReadOnly) { Mark(State.FilesReadOnly, Path, ReadOnly); }

void AnswerMessageBox(int Answer) { State.MessageBoxAnswers.push_back(Answer); }
void OnMessageBox(std::function<void(const TMessageBoxCall& Box)> Handler) {
  State.MessageBoxHandler = std::move(Handler);
}
const std::vector<TMessageBoxCall>& MessageBoxes() { return State.MessageBoxes; }

void QueueShellExecuteResult(int Result) { State.ShellExecuteResults.push_back(Result); }
const std::vector<TShellExecuteCall>& ShellExecutes() { return State.ShellExecutes; }

void SetMemoryStatus(const os::TMemoryStatus& Status) { State.Memory = Status; }

const std::vector<TLogFont>& FontsCreated() { return State.Fonts; }

}  // namespace sim

namespace os {

TFileHandle FileCreate(const std::string& Path, uint16_t) {
  std::string Host = sim::HostPath(Path);
  // The marks are checked before the posix call, since that call empties an existing file.
  if (Host.empty() || InUse(Host) || ReadOnly(Host)) return InvalidFileHandle;
  return Remember(posix::FileCreate(Host), Host);
}

TFileHandle FileOpen(const std::string& Path, uint16_t Mode) {
  std::string Host = sim::HostPath(Path);
  if (Host.empty() || InUse(Host) || (ReadOnly(Host) && (Mode & 3) != 0)) return InvalidFileHandle;
  return Remember(posix::FileOpen(Host, Mode), Host);
}

uint32_t GetPathAttributes(const std::string& Path) {
  const std::string Host = sim::HostPath(Path);
  const uint32_t Attributes = posix::GetPathAttributes(Host);
  // A missing file stays missing even when it is marked read-only.
  if (Attributes == InvalidFileAttributes || !ReadOnly(Host)) return Attributes;
  return Attributes | faReadOnly;
}

bool FileDelete(const std::string& Path) { return FileDeleteChecked(Path) == drDeleted; }

TDeleteResult FileDeleteChecked(const std::string& Path) {
  std::string Host = sim::HostPath(Path);
  // The order decides the answer: a missing file is not found even if marked in use, and a file
  // both in use and read-only reports in use.
  if (Host.empty() || GetPathAttributes(Path) == InvalidFileAttributes) return drNotFound;
  if (InUse(Host) || HeldOpen(Host)) return drInUse;
  if (ReadOnly(Host)) return drDenied;
  return posix::FileDeleteChecked(Host);
}

int ShowMessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  const sim::TMessageBoxCall Box{Text, Caption, Flags};
  State.MessageBoxes.push_back(Box);
  // Runs before the answers are looked at, so the handler can itself queue the answer to this box.
  // Box is a local copy, so it stays valid if the handler opens another box and the list grows.
  if (State.MessageBoxHandler) State.MessageBoxHandler(Box);
  if (State.MessageBoxAnswers.empty()) return idOk;
  int Answer = State.MessageBoxAnswers.front();
  State.MessageBoxAnswers.pop_front();
  return Answer;
}

bool GetMemoryStatus(TMemoryStatus& Status) {
  Status = State.Memory;
  return true;
}

int ShellExecuteFile(const std::string& File, const std::string& Parameters, const std::string& Directory) {
  State.ShellExecutes.push_back({File, Parameters, Directory});
  // With nothing queued, the answer depends on whether File can be found at this moment; a folder
  // counts as found.
  if (State.ShellExecuteResults.empty()) return GetPathAttributes(File) == InvalidFileAttributes ? 2 : 42;
  int Result = State.ShellExecuteResults.front();
  State.ShellExecuteResults.pop_front();
  return Result;
}

TFontHandle CreateFontHandle(const TLogFont& LogFont) {
  State.Fonts.push_back(LogFont);
  // A distinct non-null token per font; nothing is behind it.
  return reinterpret_cast<TFontHandle>(uintptr_t(State.Fonts.size()));
}

// Nothing to free, and the font stays in the list that FontsCreated returns.
void DeleteFontHandle(TFontHandle) {}

}  // namespace os
