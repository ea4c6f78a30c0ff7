// oxpack: parses nothing itself; hands the UTF-8 command line to the engine.

#include "OxPaths.h"
#include "OxProgress.h"
#include "OxTool.h"
#include "platform/Application.h"

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

// The wide entry point keeps names outside the ANSI code page intact.
int wmain(int argc, wchar_t** argv) {
  // Binary stdout: cat writes entry content byte for byte.
  _setmode(_fileno(stdout), _O_BINARY);
  // The pack library's error boxes must not wait for a click in a console.
  Application->ConsoleProgram = true;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8FromPath(std::filesystem::path(argv[i])));
  return RunOxpack(args, stdout, stderr, IsTerminal(stderr));
}
#else
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  Application->ConsoleProgram = true;
  return RunOxpack(args, stdout, stderr, IsTerminal(stderr));
}
#endif
