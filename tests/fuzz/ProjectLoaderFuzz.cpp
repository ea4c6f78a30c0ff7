// Any bytes as the builder's project file: LoadProject reads it or refuses
// it with the one error the builder reports (EQvError, "PROJECT:LINE: KEY:
// why"); nothing else may come out of it, and a project it accepts answers
// Where for every key it read.

#include <cstdio>
#include <cstdlib>

#include "Files.h"
#include "FuzzInput.h"
#include "Project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TScratchFile Scratch(".toml");
  TProject Project;
  try {
    Project = LoadProject(Scratch.Write(Data, Size));
  } catch (const EQvError& Error) {
    FuzzCheck(*Error.what() != 0, "a refused project without a message");
    return 0;
  }
  for (const auto& [Key, Line] : Project.Lines) {
    FuzzCheck(Line > 0, "a key read from no line");
    FuzzCheck(Project.Where(Key).find(Key) != std::string::npos, "Where does not name its key");
  }
  return 0;
}
