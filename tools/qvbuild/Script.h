#pragma once
// The install script "Setup.dat": 42 header lines, then the folder and file
// records, in Shift-JIS with CR LF. The builder writes it from the project
// so that no publisher needs to know the line numbers.

#include <cstdint>
#include <string>
#include <vector>

#include "Payload.h"
#include "Project.h"

struct TScript {
  std::string Bytes;                    // the whole "Setup.dat"
  std::vector<std::string> EntryNames;  // the data-pack entry of each payload file (Shift-JIS)
  int64_t TotalSize = 0;
};

// Writes the script. EQvError naming the key for a text Shift-JIS cannot
// hold, a shortcut or program to run that names no installed file, or a
// path with an unknown macro.
TScript WriteScript(const TProject& Project, const std::vector<TPayloadFile>& Files);

// Entry names for the given destination file names (Shift-JIS), in order:
// each fits the pack's table unchanged (at most 21 bytes before the last
// dot and 3 after it), holds no "=" (which ends the name in
// a file record) and differs from every other one ignoring the case of a-z.
std::vector<std::string> ChooseEntryNames(const std::vector<std::string>& FileNames);
