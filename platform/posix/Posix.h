#pragma once
// File operations on POSIX paths, shared by the host and sim backends,
// which differ only in how a path becomes a POSIX path.

#include <cstdint>
#include <string>

#include "os/Files.h"
#include "os/NewFile.h"

namespace posix {

os::TFileHandle FileCreate(const std::string& HostPath);
os::TFileHandle FileOpen(const std::string& HostPath, uint16_t Mode);
uint32_t GetPathAttributes(const std::string& HostPath);
bool FileDelete(const std::string& HostPath);
os::TDeleteResult FileDeleteChecked(const std::string& HostPath);
os::TNewFileResult FileCreateNew(const std::string& HostPath);

}  // namespace posix
