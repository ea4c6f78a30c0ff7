#pragma once
// Control of the simulated drives, user account and local groups (the
// seam os/Machine.h), and the simulated shell namespace with its
// folder-browse dialog (os/ShellNamespace.h). Call ResetMachine beside
// sim::Reset.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/Machine.h"

namespace sim {

// Drive C is fixed, every other drive has no root; no drive answers a
// free-space query; the user is "User" and no group exists.
void ResetMachine();

void SetDriveType(char Drive, os::TDriveType Type);
void SetDriveFreeSpace(char Drive, uint64_t Bytes);
// The roots whose free space was asked for, in order.
const std::vector<std::string>& FreeSpaceQueries();

void SetUserName(const std::string& Name);
// One answer of the group-member query: its status and the "domain\name"
// texts it returns.
struct TGroupMembersAnswer {
  uint32_t Status = 0;
  std::vector<std::string> Members;
};
// The answers for the group, one per call, in order; a group without
// answers fails with 2220 (no such group).
void SetGroupMembers(const std::string& Group, std::vector<TGroupMembersAnswer> Answers);
// Blocks the query returned and nobody freed yet.
int NetApiBuffersInUse();

// The simulated shell namespace holds the desktop, the computer and the
// folders of the simulated drives; an item ID list is the item's path, and
// its every display name is that path. The computer's is its parsing name,
// as the shell gives it:
constexpr const char* ComputerFolder = "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

// One folder-browse dialog as it was shown: paths of its root and of the
// item it opened on ("" for the desktop or none).
struct TBrowseCall {
  std::string Title;
  uint32_t Flags = 0;
  std::string Root;
  std::string Selection;
};
// Queues what the user picks in the next dialog: a folder path or
// ComputerFolder; nullopt cancels. An unqueued dialog is cancelled.
void AnswerBrowse(std::optional<std::string> Folder);
const std::vector<TBrowseCall>& BrowseCalls();
// Item ID lists and strings the shell handed out and nobody freed yet.
int ShellAllocations();

}  // namespace sim
