#include "sim/Sim.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <deque>
#include <set>
#include <utility>

#include "Application.h"
#include "SysUtils.h"
#include "os/Dialogs.h"
#include "os/Files.h"
#include "os/Fonts.h"
#include "posix/Posix.h"

namespace {

struct TSimState {
  std::string Root;
  std::set<char> DrivesNotReady;
  std::deque<int> MessageBoxAnswers;
  std::vector<sim::TMessageBoxCall> MessageBoxes;
  std::function<void(const sim::TMessageBoxCall&)> MessageBoxHandler;
  std::deque<int> ShellExecuteResults;
  std::vector<sim::TShellExecuteCall> ShellExecutes;
  os::TMemoryStatus Memory{512u << 20, 256u << 20, 2047u << 20, 2000u << 20};
  std::vector<TLogFont> Fonts;
};

TSimState State;

}  // namespace

namespace sim {

void Reset(const std::string& Root) {
  State = TSimState{};
  State.Root = Root;
  ::mkdir(Root.c_str(), 0777);
  ::mkdir((Root + "/C").c_str(), 0777);
}

std::string HostPath(const std::string& WindowsPath) {
  if (State.Root.empty() || WindowsPath.empty()) return "";
  std::string Path = WindowsPath;
  for (char& C : Path)
    if (C == '/') C = '\\';
  if (Path.compare(0, 2, "\\\\") == 0) return "";
  char Drive = 'C';
  if (Path.size() >= 2 && Path[1] == ':' && std::isalpha(static_cast<unsigned char>(Path[0]))) {
    Drive = UpCase(Path[0]);
    Path.erase(0, 2);
  }
  if (State.DrivesNotReady.count(Drive)) return "";
  std::vector<std::string> Parts;
  size_t Start = 0;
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
  return Host.empty() ? InvalidFileHandle : posix::FileCreate(Host);
}

TFileHandle FileOpen(const std::string& Path, uint16_t Mode) {
  std::string Host = sim::HostPath(Path);
  return Host.empty() ? InvalidFileHandle : posix::FileOpen(Host, Mode);
}

uint32_t GetPathAttributes(const std::string& Path) { return posix::GetPathAttributes(sim::HostPath(Path)); }

bool FileDelete(const std::string& Path) {
  std::string Host = sim::HostPath(Path);
  return !Host.empty() && posix::FileDelete(Host);
}

bool FileRename(const std::string& From, const std::string& To) {
  std::string HostFrom = sim::HostPath(From);
  std::string HostTo = sim::HostPath(To);
  return !HostFrom.empty() && !HostTo.empty() && posix::FileRename(HostFrom, HostTo);
}

int ShowMessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  const sim::TMessageBoxCall Box{Text, Caption, Flags};
  State.MessageBoxes.push_back(Box);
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

void DeleteFontHandle(TFontHandle) {}

}  // namespace os
