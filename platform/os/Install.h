#pragma once
// What an installation does to the system besides writing files: folders,
// shell links and starting the installed program (see os/Files.h for how
// the seam works). Paths are UTF-8. Failures come back as false.

#include <string>
#include <vector>

namespace os {

// Creates one folder; its parent must exist already.
bool CreateFolder(const std::string& Path);
// Removes a folder; only an empty one goes.
bool RemoveFolder(const std::string& Path);
// The names of the files and folders in a folder, "." and ".." left out;
// false when the folder cannot be read.
bool FolderEntries(const std::string& Path, std::vector<std::string>& Names);

// Saves a shell link at LinkPath that points at Target and starts in
// WorkingFolder; arguments, description, icon and show command stay at
// their defaults. Needs COM initialised on this thread.
bool CreateShellLink(const std::string& Target, const std::string& WorkingFolder, const std::string& LinkPath);
// The target and working folder of the shell link saved at LinkPath.
bool ReadShellLink(const std::string& LinkPath, std::string& Target, std::string& WorkingFolder);

// Today in the machine's local time, for the date an installation is
// registered with.
struct TLocalDate {
  int Year = 0;
  int Month = 0;  // 1 to 12
  int Day = 0;    // 1 to 31
};
TLocalDate GetLocalDate();

// Starts the program Path with its quoted path as the command line, no
// handle inheritance, in Folder. The new process is not waited for.
bool StartProgram(const std::string& Path, const std::string& Folder);

}  // namespace os
