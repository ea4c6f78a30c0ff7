// Host backend: paths are the POSIX paths of the machine, used as they are.

#include "posix/Posix.h"

namespace os {

TFileHandle FileCreate(const std::string& Path, uint16_t) { return posix::FileCreate(Path); }
TFileHandle FileOpen(const std::string& Path, uint16_t Mode) { return posix::FileOpen(Path, Mode); }
uint32_t GetPathAttributes(const std::string& Path) { return posix::GetPathAttributes(Path); }
bool FileDelete(const std::string& Path) { return posix::FileDelete(Path); }
TDeleteResult FileDeleteChecked(const std::string& Path) { return posix::FileDeleteChecked(Path); }

}  // namespace os
