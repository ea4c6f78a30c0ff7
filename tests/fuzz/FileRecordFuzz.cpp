// Any line as a record of the install script: a file record's name must be
// the raw bytes between the two leading characters and the first "=", and
// a line that is none must leave the out-parameters alone.

#include <string>

#include "Filerecord.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Line(reinterpret_cast<const char*>(Data), Size);
  std::string Name = "?";
  std::string Dest = "?";
  uint32_t FileSize = 7;
  if (!ParseFileRecord(Line, Name, FileSize, Dest)) {
    FuzzCheck(Name == "?" && Dest == "?" && FileSize == 7, "a line that is no file record changed the results");
    return 0;
  }
  FuzzCheck(!Name.empty() && Line.compare(2, Name.size(), Name) == 0 && Line[2 + Name.size()] == '=',
            "the name is not the bytes before the first \"=\"");
  FuzzCheck(Line.size() >= 2 + Name.size() + 1 + 1 + 1 + 2, "a file record shorter than its parts");
  return 0;
}
