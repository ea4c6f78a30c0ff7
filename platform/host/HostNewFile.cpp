// Host backend: POSIX paths as they are.

#include "posix/Posix.h"

namespace os {

TNewFileResult FileCreateNewOpen(const std::string& Path, TFileHandle& Handle) {
  return posix::FileCreateNewOpen(Path, Handle);
}

}  // namespace os
