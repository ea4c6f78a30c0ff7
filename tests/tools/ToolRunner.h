#pragma once
// Runs the built oxpack as a child process and collects what it said.

#include <filesystem>
#include <string>
#include <vector>

struct TToolResult {
  int Exit = -1;  // exit code, or -1 when the tool did not exit normally (a crash)
  std::string Out;
  std::string Err;
  int Signal = 0;  // the signal that ended the tool, or 0
};

// stdout and stderr go to files, so neither can block the other.
TToolResult RunTool(const std::vector<std::string>& args);

// How a fault run disturbs the tool.
struct TToolFault {
  // Above 0: writes past this many bytes of any one file fail, as they do on
  // a full disk (a file size limit, its signal ignored).
  long FileSizeLimit = 0;
  // Above 0: sent once a file whose name holds ".oxtmp-" is in Watch, the
  // tool being then in the middle of writing it. The tool is stopped while
  // the signal is sent, so it cannot finish first.
  int Signal = 0;
  std::filesystem::path Watch;
  // Not empty: the tool's temporary folder (TMPDIR).
  std::filesystem::path TempFolder;
};
// RunTool, with the fault.
TToolResult RunToolWithFault(const std::vector<std::string>& args, const TToolFault& fault);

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
