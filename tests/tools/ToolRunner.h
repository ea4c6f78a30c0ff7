#pragma once
// Runs the built oxpack as a child process and collects what it said.

#include <filesystem>
#include <string>
#include <vector>

struct TToolResult {
  int Exit = -1;  // exit code, or -1 when the tool did not exit normally (a crash)
  std::string Out;
  std::string Err;
};

// stdout and stderr go to files, so neither can block the other.
TToolResult RunTool(const std::vector<std::string>& args);

// The same with the tool's stdin, stdout and stderr on a pseudo-terminal;
// returns everything it wrote there.
TToolResult RunToolOnTerminal(const std::vector<std::string>& args);

// A fresh folder, removed with everything in it when the test ends.
class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  const std::filesystem::path& Path() const { return FPath; }
  std::string operator/(const std::string& name) const { return (FPath / name).string(); }

private:
  std::filesystem::path FPath;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// Names of the files in `dir`, sorted.
std::vector<std::string> ListDir(const std::filesystem::path& dir);
