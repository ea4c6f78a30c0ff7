// oxpack: parses nothing itself; hands the UTF-8 command line to the engine,
// and turns the signals that end a program into a request to stop.

#include "Application.h"
#include "CommandLine.h"
#include "Files.h"
#include "Text.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

extern "C" void OnInterrupt(int Signal) { NoteInterrupt(Signal); }

}  // namespace

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

// The wide entry point keeps names outside the ANSI code page intact.
int wmain(int ArgCount, wchar_t** ArgValues) {
  // Binary stdout: cat writes entry content byte for byte.
  _setmode(_fileno(stdout), _O_BINARY);
  // The pack library's error boxes must not wait for a click in a console.
  Application->ConsoleProgram = true;
  for (int Signal : {SIGINT, SIGBREAK, SIGTERM}) std::signal(Signal, OnInterrupt);
  std::vector<std::string> Args;
  for (int I = 1; I < ArgCount; ++I) Args.push_back(Utf8FromPath(std::filesystem::path(ArgValues[I])));
  return RunOxpack(Args, stdout, stderr, IsTerminal(stderr));
}
#else
#include <signal.h>

int main(int ArgCount, char** ArgValues) {
  std::vector<std::string> Args(ArgValues + 1, ArgValues + ArgCount);
  Application->ConsoleProgram = true;
  struct sigaction Action {};
  Action.sa_handler = OnInterrupt;
  Action.sa_flags = SA_RESTART;
  sigemptyset(&Action.sa_mask);
  for (int Signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(Signal, &Action, nullptr);
  const int Exit = RunOxpack(Args, stdout, stderr, IsTerminal(stderr));
  // Cleaned up: now end as the signal would have, so that a shell or make
  // that started the tool sees it was interrupted.
  if (const int Signal = InterruptSignal(); Signal != 0) {
    std::signal(Signal, SIG_DFL);
    std::raise(Signal);
  }
  return Exit;
}
#endif
