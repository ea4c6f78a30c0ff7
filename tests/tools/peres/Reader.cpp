// A Windows fixture that copies raw-data resources of its own image, found
// by the system loader through the installer's resource stream, to files:
//   peres_reader NAME FILE [NAME FILE ...]
// Exit 0 when every one was found and written, 2 when one was not, 1 on
// wrong arguments.

#include <string>
#include <vector>

#include "ResourceStream.h"
#include "Streams.h"
#include "os/Process.h"

int main() {
  const std::vector<std::string> Args = os::CommandArguments();
  if (Args.empty() || Args.size() % 2 != 0) return 1;
  for (size_t I = 0; I < Args.size(); I += 2) {
    try {
      TResourceStream Resource(Args[I]);
      TFileStream Copy(Args[I + 1], fmCreate);
      Copy.CopyFrom(Resource, 0);
    } catch (const Exception&) {
      return 2;
    }
  }
  return 0;
}
