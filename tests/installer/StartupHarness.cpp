// The installer's start-up with a stand-in for the wizard, for the Wine
// tests of the relaunch and the single-instance rule. Each process leaves
// marks in the folder it was started in (a relaunched copy inherits it):
// "wizard-N" when it reached the wizard, with its module path and argument
// count, and "end-N" when it returns. The stand-in holds the wizard's place
// until the test creates "release".

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "Startup.h"
#include "os/Process.h"

namespace {

// Written under another name first, so the test never reads a mark whose
// text is not there yet.
void Mark(const std::filesystem::path& Folder, const std::string& Kind, const std::string& Text) {
  const std::string Name = Kind + "-" + std::to_string(std::random_device{}());
  std::ofstream(Folder / (Name + ".part")) << Text;
  std::filesystem::rename(Folder / (Name + ".part"), Folder / Name);
}

}  // namespace

int main() {
  const std::filesystem::path Folder = std::filesystem::current_path();
  const int ExitCode = RunInstaller([&](const TSetupOptions&) {
    Mark(Folder, "wizard", os::ModuleFileName() + "\n" + std::to_string(os::CommandArguments().size()));
    while (!std::filesystem::exists(Folder / "release")) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  Mark(Folder, "end", os::ModuleFileName());
  return ExitCode;
}
