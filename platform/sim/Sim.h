#pragma once
// Control of the simulated Windows, for tests of the logic above the seam.
//
// Drive-letter paths live in folders under a test root: "C:\A\b.txt" is
// <root>/C/A/b.txt. A path without a drive is taken on drive C, from its
// root; "." and ".." are resolved the way Windows does, never above the
// drive. Names keep their case. Message boxes and shell-execute calls are
// recorded and answered from what the test has queued.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FontDesc.h"
#include "os/System.h"

namespace sim {

// Forgets all recorded calls, queued answers and settings, and makes Root
// the test root, creating Root/C (drive C always has a folder). Drives other
// than C exist once their folder does.
void Reset(const std::string& Root);

// Where a simulated path lives on the host; empty for a path the sim cannot
// place (an empty or UNC path, a drive not ready, anything before Reset).
std::string HostPath(const std::string& WindowsPath);

// A drive that is not ready (no disk in it) answers nothing for any path on it.
void SetDriveReady(char Drive, bool Ready);

// Another program holds the file open without sharing it: it cannot be
// opened, replaced or deleted until the mark is taken off.
void SetFileInUse(const std::string& Path, bool InUse);
// The file's read-only attribute: it reads, but cannot be written or deleted.
void SetFileReadOnly(const std::string& Path, bool ReadOnly);

struct TMessageBoxCall {
  std::string Text;
  std::string Caption;
  unsigned Flags;
};
// Queues the answer to the next message box; an unqueued box answers OK.
void AnswerMessageBox(int Answer);
// Called with each message box while it is open, before it is answered,
// for what the user does meanwhile (such as inserting a disk).
void OnMessageBox(std::function<void(const TMessageBoxCall& Box)> Handler);
const std::vector<TMessageBoxCall>& MessageBoxes();

struct TShellExecuteCall {
  std::string File;
  std::string Parameters;
  std::string Directory;
};
// Queues the result of the next shell-execute call. Unqueued, a call
// succeeds (42) when the file exists and gives 2 (file not found) otherwise.
void QueueShellExecuteResult(int Result);
const std::vector<TShellExecuteCall>& ShellExecutes();

void SetMemoryStatus(const os::TMemoryStatus& Status);

// Every font created since Reset, in order.
const std::vector<TLogFont>& FontsCreated();

}  // namespace sim
