#pragma once
// What every subcommand declares, and what it gets to work with.

#include "OxCmdLine.h"
#include "OxProgress.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

struct TOxContext {
  std::FILE* Out;
  std::FILE* Err;
  TOxProgressBar& Progress;
  const char* CommandName;

  // A remark that does not stop the command, as one line on stderr.
  void Warn(const std::string& message);
};

struct TOxCommand {
  const char* Name;
  const char* Synopsis;  // the operands and options after "oxpack NAME"
  const char* Summary;   // one line for the overview
  const char* Details;   // the help text after the usage line
  std::vector<TOxOptionSpec> Options;
  size_t MinOperands;
  size_t MaxOperands;
  // Throws EOxUsage or EOxFailure; returning means success.
  void (*Run)(const TOxParsedArgs& args, TOxContext& context);
};

constexpr size_t AnyNumber = static_cast<size_t>(-1);

// The commands in the order the overview lists them.
const std::vector<TOxCommand>& OxCommands();
