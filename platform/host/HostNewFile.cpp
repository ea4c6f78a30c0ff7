// Host backend: POSIX paths as they are.

#include "posix/Posix.h"

namespace os {

TNewFileResult FileCreateNew(const std::string& Path) { return posix::FileCreateNew(Path); }

}  // namespace os
