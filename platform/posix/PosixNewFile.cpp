#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "posix/Posix.h"

namespace posix {

os::TNewFileResult FileCreateNewOpen(const std::string& HostPath, os::TFileHandle& Handle) {
  Handle = os::InvalidFileHandle;
  // The name is reserved for a temporary file, which may hold a copy of
  // anything: no one but its owner reads it.
  int Fd = ::open(HostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (Fd < 0) return errno == EEXIST ? os::nfExists : os::nfFailed;
  Handle = Fd;
  return os::nfCreated;
}

}  // namespace posix
