#pragma once
// What the qvbuild tests share: running the engine as a user runs the tool,
// and project folders made on the spot.

#include <cstdint>
#include <string>
#include <vector>

#include "TestFolder.h"

struct TQvRun {
  int Code = -1;
  std::string Out;
  std::string Err;
};

// Runs qvbuild with Args (no program name), capturing both streams.
TQvRun RunQv(const std::vector<std::string>& Args);

std::string ReadBytes(const std::string& Path);
// Writes Bytes to Path, making its folders.
void WriteBytes(const std::string& Path, const std::string& Bytes);

// The head of a project that builds: the stand-in installer, then the
// product, six lines. Append product keys, [[files]] and the rest.
std::string ProjectHead(const std::string& Id = "QV_TEST");

// A project folder: Root() holds Project.toml and the files it names.
class TQvProject {
 public:
  std::string Root() const { return FFolder.Path(); }
  std::string operator/(const std::string& Name) const { return FFolder / Name; }
  // Writes the project file; returns its path.
  std::string Write(const std::string& Toml) const;
  // A file of the project, folders made as needed.
  void File(const std::string& Name, const std::string& Bytes) const { WriteBytes(FFolder / Name, Bytes); }

 private:
  TTestFolder FFolder;
};

// The packs a finished installer carries, read back through the pack library.
struct TCarriedEntry {
  std::string Name;
  std::string Bytes;
  uint64_t Time = 0;
};
std::vector<TCarriedEntry> MainPackEntries(const std::string& Setup);
std::vector<TCarriedEntry> PackEntries(const std::string& PackBytes);
// The data pack appended to a self-extracting installer.
std::string AppendedPack(const std::string& Setup);
// Setup.dat's lines, decoded to UTF-8.
std::vector<std::string> ScriptLines(const std::string& Setup);
