/*
 * Answers the program's questions about itself and its process calls from one State object, and
 * writes a line to State.Calls for each action. Handles are mere numbers drawn from a counter, and
 * the same numbers appear in the recorded lines, so a test can match an open with its wait and
 * close. Temporary files and copies are the exception: they go through the file functions of
 * os/Files.h and can really fail. ResetProcess must run between tests, or records, numbers and
 * held mutexes carry over.
 */
#include "sim/SimProcess.h"

#include <cstdio>
#include <set>

#include "os/FileCopy.h"
#include "os/Files.h"
#include "os/Process.h"

namespace {

struct TProcessState {
  std::string ModuleFileName = "C:\\Setup\\Setup.exe";
  std::vector<std::string> Arguments;
  std::set<std::string> MutexesElsewhere;
  os::TKernelHandle NextHandle = 100;
  int NextTempNumber = 1;
  std::vector<std::string> Calls;
};

TProcessState State;

// Counting starts at 100, which keeps handles apart from the 0 that OpenNamedMutex returns for
// failure. Closing a handle does not make its number available again.
os::TKernelHandle NewHandle() { return State.NextHandle++; }

void Record(const std::string& Call) { State.Calls.push_back(Call); }

std::string HandleText(os::TKernelHandle Handle) { return std::to_string(Handle); }

}  // namespace

namespace sim {

void ResetProcess() { State = TProcessState{}; }
void SetModuleFileName(const std::string& Path) { State.ModuleFileName = Path; }
void SetCommandArguments(const std::vector<std::string>& Arguments) { State.Arguments = Arguments; }
void HoldMutexElsewhere(const std::string& Name) { State.MutexesElsewhere.insert(Name); }
const std::vector<std::string>& ProcessCalls() { return State.Calls; }

}  // namespace sim

namespace os {

std::string ModuleFileName() { return State.ModuleFileName; }
std::vector<std::string> CommandArguments() { return State.Arguments; }

bool SetCurrentFolder(const std::string& Folder) {
  Record("SetCurrentFolder " + Folder);
  return true;
}

TKernelHandle OpenOwnProcessForWait() {
  const TKernelHandle Handle = NewHandle();
  Record("OpenOwnProcessForWait -> " + HandleText(Handle));
  return Handle;
}

bool StartProcess(const std::string& CommandLine) {
  Record("StartProcess " + CommandLine);
  return true;
}

void WaitForHandle(TKernelHandle Handle) { Record("WaitForHandle " + HandleText(Handle)); }
void CloseKernelHandle(TKernelHandle Handle) { Record("CloseKernelHandle " + HandleText(Handle)); }

TKernelHandle OpenNamedMutex(const std::string& Name) {
  // Only names given to HoldMutexElsewhere are looked up. A mutex made by CreateNamedMutex is not
  // added to them, so opening it by name yields 0.
  const TKernelHandle Handle = State.MutexesElsewhere.count(Name) ? NewHandle() : 0;
  Record("OpenNamedMutex " + Name + " -> " + HandleText(Handle));
  return Handle;
}

TKernelHandle CreateNamedMutex(const std::string& Name) {
  const TKernelHandle Handle = NewHandle();
  Record("CreateNamedMutex " + Name + " -> " + HandleText(Handle));
  return Handle;
}

// The simulated machine runs no other process that could have made it.
TKernelHandle CreateNamedMutex(const std::string& Name, bool& Existed) {
  Existed = false;
  // The other overload writes the record, so both forms leave the same line in the list.
  return CreateNamedMutex(Name);
}

void ReleaseNamedMutex(TKernelHandle Handle) { Record("ReleaseNamedMutex " + HandleText(Handle)); }

bool InitializeCom() {
  Record("InitializeCom");
  return true;
}

void UninitializeCom() { Record("UninitializeCom"); }

std::string CreateTempFile(const std::string& Folder, const std::string& Prefix) {
  // Windows names them prefix, a hexadecimal number and ".tmp".
  char Number[16];
  // The eleventh file would get "B", not "11". The counter moves on even when the file cannot be
  // created, so a name is not tried twice before a reset.
  std::snprintf(Number, sizeof Number, "%X", State.NextTempNumber++);
  // Nothing is put between Folder and Prefix, so Folder must end in a backslash: "C:\Temp\" and
  // "QMX" give "C:\Temp\QMX1.tmp".
  const std::string Path = Folder + Prefix + Number + ".tmp";
  const TFileHandle File = FileCreate(Path);
  const std::string Result = File == InvalidFileHandle ? "" : Path;
  FileClose(File);
  Record("CreateTempFile " + Folder + " " + Prefix + " -> " + Result);
  return Result;
}

bool CopyFileOver(const std::string& From, const std::string& To) {
  // Recorded before anything is opened, so copies that fail are listed too.
  Record("CopyFileOver " + From + " " + To);
  const TFileHandle Source = FileOpen(From, 0);
  if (Source == InvalidFileHandle) return false;
  const TFileHandle Target = FileCreate(To);
  bool Ok = Target != InvalidFileHandle;
  char Buffer[65536];
  while (Ok) {
    const int64_t Count = FileRead(Source, Buffer, sizeof Buffer);
    if (Count <= 0) {
      // A count of 0 is the end of the source and means success; a negative one is a read error.
      Ok = Count == 0;
      break;
    }
    // A short write ends the loop as a failure. What was written until then stays in the target,
    // which is not deleted.
    Ok = FileWrite(Target, Buffer, Count) == Count;
  }
  FileClose(Target);
  FileClose(Source);
  return Ok;
}

bool DeleteAtRestart(const std::string& Path) {
  Record("DeleteAtRestart " + Path);
  return true;
}

}  // namespace os
