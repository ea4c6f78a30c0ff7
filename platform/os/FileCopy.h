#pragma once
// Temporary files, copying a file and removing one at the next restart
// (see os/Files.h for how the seam works; the temporary folder itself is
// os::TempFolder of os/Shell.h).

#include <string>

namespace os {

// Creates a new, empty file in Folder whose name starts with Prefix and is
// unique there; returns its full path, or "" on failure.
std::string CreateTempFile(const std::string& Folder, const std::string& Prefix);
// Copies From over To, replacing To when it exists.
bool CopyFileOver(const std::string& From, const std::string& To);
// Marks the file for deletion at the next restart of the machine.
bool DeleteAtRestart(const std::string& Path);

}  // namespace os
