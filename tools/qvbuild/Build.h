#pragma once
// `qvbuild build`: the project file in, the finished installer out.

#include <cstdio>
#include <string>

#include "Packer.h"

struct TBuildReport {
  std::vector<std::string> Outputs;  // the files written, relative to the output folder
  int Files = 0;
  int64_t TotalSize = 0;
  bool Signed = false;             // Setup.exe and Uninst.exe carry a signature
  std::vector<std::string> Notes;  // what the build changed on the way, for the publisher
};

// Builds the installer of the project into OutDir: "Setup.exe" for the
// self-extracting layout, "disk1/Setup.exe", "disk1/Data1.pak",
// "disk2/Data2.pak" ... for disks. Everything is made in a work folder
// inside OutDir and moved into place only when all of it succeeded, so a
// failed build writes nothing. Files are compressed by Workers workers
// (BuildWorkers: one per core for 0); the bytes are the same for any number.
// EQvError with the reason.
TBuildReport BuildInstaller(const std::string& ProjectPath, const std::string& OutDir, int Workers,
                            TPackProgress& Progress);
