#pragma once
// The files to install: every [[files]] table resolved against the file
// system into single files, each with its destination in the install
// script's form, in a fixed order: the order of the tables, and within one
// table the byte order of the paths below its folder, whatever order the
// file system lists them in.

#include <cstdint>
#include <string>
#include <vector>

#include "Project.h"

// Files of this size or more do not fit the pack format's signed 32-bit sizes.
inline constexpr int64_t MaxFileSize = int64_t{1} << 31;

struct TPayloadFile {
  std::string Source;       // full path, UTF-8
  std::string Destination;  // "<INSTALLDIR>Data\Level1.dat": a leading macro, backslashes
  TMethod Method = mtBrenvik;
  int64_t Size = 0;
  std::string Key;  // the [[files]] table it came from
};

// A destination as the script writes it: "/" becomes "\", a path without a
// leading macro or drive goes below "<INSTALLDIR>", the macro's name is
// upper-cased. EQvError naming Where for an unknown macro.
std::string ScriptPath(const std::string& Path, const std::string& Where);
// Destinations of the script compare as Windows compares file names.
std::string PathKey(const std::string& ScriptPath);

// Resolves the project's files. EQvError naming the key for a source that
// matches nothing, a file of 2 GB or more, or two files with one destination.
std::vector<TPayloadFile> CollectPayload(const TProject& Project);

// Whether the file or folder name Name matches the glob Pattern: "*" any
// run of characters, "?" one character.
bool GlobMatch(const std::string& Pattern, const std::string& Name);
