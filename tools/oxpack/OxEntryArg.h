#pragma once
// An ENTRY operand of create and add: "NAME=PATH", or a plain path whose file
// name becomes the entry name. The split is at the first '=', so a file whose
// path holds '=' is given as "NAME=PATH".

#include <string>

struct TOxEntryArg {
  std::string Name;  // UTF-8; encoded for the pack by the caller
  std::string Path;  // UTF-8
};

// Throws EOxUsage for an empty name or path.
TOxEntryArg ParseEntryArg(const std::string& arg);
