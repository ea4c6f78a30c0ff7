// oxpack: parses nothing itself; hands the UTF-8 command line to the engine.

#include "Application.h"
#include "CommandLine.h"
#include "Files.h"
#include "Text.h"

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

// The wide entry point keeps names outside the ANSI code page intact.
int wmain(int ArgCount, wchar_t** ArgValues) {
  // Binary stdout: cat writes entry content byte for byte.
  _setmode(_fileno(stdout), _O_BINARY);
  // The pack library's error boxes must not wait for a click in a console.
  Application->ConsoleProgram = true;
  std::vector<std::string> Args;
  for (int I = 1; I < ArgCount; ++I) Args.push_back(Utf8FromPath(std::filesystem::path(ArgValues[I])));
  return RunOxpack(Args, stdout, stderr, IsTerminal(stderr));
}
#else
int main(int ArgCount, char** ArgValues) {
  std::vector<std::string> Args(ArgValues + 1, ArgValues + ArgCount);
  Application->ConsoleProgram = true;
  return RunOxpack(Args, stdout, stderr, IsTerminal(stderr));
}
#endif
