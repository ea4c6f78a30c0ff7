#pragma once
// Runs a helper program (the signing tool) and collects what it said.

#include <string>
#include <vector>

struct TProgramRun {
  bool Started = false;  // false: the program could not be started; Why says why
  std::string Why;
  int Exit = -1;       // its exit code; -1 when a signal ended it
  std::string Output;  // what it wrote on stdout and stderr, in one stream
};

// Runs Arguments (the program first, looked up on PATH as a shell does) in
// this process's environment, in a session of its own without a terminal,
// and waits for it to end. Input is all its standard input: at most 4096
// bytes, written before it starts, so it never travels on a command line.
// POSIX only.
TProgramRun RunProgram(const std::vector<std::string>& Arguments, const std::string& Input);
