// qvbuild: parses nothing itself; hands the UTF-8 command line to the engine.

#include <string>
#include <vector>

#include "Application.h"
#include "Files.h"
#include "Tool.h"

#ifdef _WIN32
// The wide entry point keeps names outside the ANSI code page intact.
int wmain(int argc, wchar_t** argv) {
  // The pack library's error boxes must not wait for a click in a console.
  Application->ConsoleProgram = true;
  std::vector<std::string> Args;
  for (int I = 1; I < argc; ++I) Args.push_back(Utf8FromPath(std::filesystem::path(argv[I])));
  return RunQvbuild(Args, stdout, stderr, IsTerminal(stderr));
}
#else
int main(int argc, char** argv) {
  Application->ConsoleProgram = true;
  return RunQvbuild(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr, IsTerminal(stderr));
}
#endif
