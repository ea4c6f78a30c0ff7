// Host backend: the folder for temporary files, as POSIX programs find it.

#include <cstdlib>

#include "os/Shell.h"

namespace os {

// TMPDIR when set, else /tmp; with a trailing slash, since callers append a
// file name to it.
std::string TempFolder() {
  const char* Dir = std::getenv("TMPDIR");
  std::string Folder = Dir && *Dir ? Dir : "/tmp";
  if (Folder.back() != '/') Folder += '/';
  return Folder;
}

}  // namespace os
