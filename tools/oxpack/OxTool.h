#pragma once
// The engine behind main: runs one command line and returns the exit code
// (0 success, 1 failure, 2 bad usage). It never exits the process.

#include <cstdio>
#include <string>
#include <vector>

// `args` are UTF-8 and exclude the program name. Results go to `out`,
// diagnostics and the progress bar to `err`; the bar shows only when
// `errIsTerminal`.
int RunOxpack(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal);
