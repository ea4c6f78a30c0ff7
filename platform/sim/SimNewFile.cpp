// Sim backend: the path mapped under the test root.

#include "posix/Posix.h"
#include "sim/Sim.h"

namespace os {

TNewFileResult FileCreateNew(const std::string& Path) {
  const std::string Host = sim::HostPath(Path);
  return Host.empty() ? nfFailed : posix::FileCreateNew(Host);
}

}  // namespace os
