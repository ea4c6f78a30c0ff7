#pragma once
// The engine behind main: runs one command line and returns the exit code
// (0 success, 1 failure, 2 bad usage). It never exits the process.

#include <cstdio>
#include <string>
#include <vector>

// Args are UTF-8 and exclude the program name. Results go to Out,
// diagnostics and the progress line to Err; the progress line shows only
// when ErrIsTerminal.
int RunQvbuild(const std::vector<std::string>& Args, std::FILE* Out, std::FILE* Err, bool ErrIsTerminal);

bool IsTerminal(std::FILE* Stream);
