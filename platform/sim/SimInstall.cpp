/*
 * Carries out folder calls on the host folders behind simulated paths, and stands in for shell
 * links, program starts and the date with its own global State. Paths go through sim::HostPath, so
 * folder and link calls fail until sim::Reset has set a root. A saved link exists twice: as a
 * file, which ReadShellLink reads, and as a record for the test. ResetInstall clears the records
 * but leaves the files.
 */
#include "sim/SimInstall.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "os/Install.h"
#include "sim/Sim.h"

namespace {

struct TInstallState {
  std::vector<sim::TShellLinkCall> Links;
  bool LinksFail = false;
  std::vector<sim::TProgramStart> Programs;
  os::TLocalDate Today{2000, 1, 1};
};

TInstallState State;

}  // namespace

namespace sim {

void ResetInstall() { State = TInstallState{}; }
const std::vector<TShellLinkCall>& ShellLinks() { return State.Links; }
void SetShellLinksFail(bool Fail) { State.LinksFail = Fail; }
const std::vector<TProgramStart>& ProgramsStarted() { return State.Programs; }
void SetLocalDate(const os::TLocalDate& Date) { State.Today = Date; }

}  // namespace sim

namespace os {

bool CreateFolder(const std::string& Path) {
  const std::string Host = sim::HostPath(Path);
  // Makes one level only: false when the parent is missing or the name is taken.
  return !Host.empty() && ::mkdir(Host.c_str(), 0777) == 0;
}

bool RemoveFolder(const std::string& Path) {
  const std::string Host = sim::HostPath(Path);
  // Fails on a folder that still has entries.
  return !Host.empty() && ::rmdir(Host.c_str()) == 0;
}

bool FolderEntries(const std::string& Path, std::vector<std::string>& Names) {
  // Cleared first, so a failed call leaves no old names behind. The names come in the order the
  // host gives, unsorted.
  Names.clear();
  const std::string Host = sim::HostPath(Path);
  DIR* Folder = Host.empty() ? nullptr : ::opendir(Host.c_str());
  if (Folder == nullptr) return false;
  while (const dirent* Entry = ::readdir(Folder)) {
    const std::string Name = Entry->d_name;
    if (Name != "." && Name != "..") Names.push_back(Name);
  }
  ::closedir(Folder);
  return true;
}

bool CreateShellLink(const std::string& Target, const std::string& WorkingFolder, const std::string& LinkPath) {
  if (State.LinksFail) return false;
  const std::string Host = sim::HostPath(LinkPath);
  if (Host.empty()) return false;
  std::ofstream File(Host, std::ios::binary | std::ios::trunc);
  File << Target << '\n' << WorkingFolder << '\n';
  // The flush brings out a failed open or write here, so only a link that was really written is
  // recorded.
  if (!File.flush()) return false;
  State.Links.push_back({Target, WorkingFolder, LinkPath});
  return true;
}

bool ReadShellLink(const std::string& LinkPath, std::string& Target, std::string& WorkingFolder) {
  // A path that cannot be placed gives an empty name, which opens nothing, so the first getline
  // fails.
  std::ifstream File(sim::HostPath(LinkPath), std::ios::binary);
  return std::getline(File, Target) && std::getline(File, WorkingFolder);
}

TLocalDate GetLocalDate() { return State.Today; }

bool StartProgram(const std::string& Path, const std::string& Folder) {
  // Succeeds even when no such program exists.
  State.Programs.push_back({Path, Folder});
  return true;
}

}  // namespace os
