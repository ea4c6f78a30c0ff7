// uninstcarry: makes a product's uninstaller, carrying its script.
//
//   uninstcarry UNINST.exe SCRIPT.pak OUT.exe
//
// UNINST.exe is the uninstaller as built, SCRIPT.pak a pack holding the
// product's "Setup.dat" (made with oxpack); OUT.exe is written whole or not
// at all.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "UninstCarry.h"
#include "Version.h"

namespace {

namespace fs = std::filesystem;

const char* const Usage =
    "usage: uninstcarry UNINST.exe SCRIPT.pak OUT.exe\n"
    "Writes OUT.exe: the uninstaller UNINST.exe carrying the pack SCRIPT.pak,\n"
    "which holds the product's install script \"Setup.dat\".\n";

// Paths as UTF-8, for messages.
std::string Shown(const fs::path& Path) {
  const std::u8string Text = Path.u8string();
  return std::string(Text.begin(), Text.end());
}

bool ReadWhole(const fs::path& Path, std::vector<uint8_t>& Bytes) {
  std::ifstream File(Path, std::ios::binary);
  Bytes.assign(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
  return File.good() || File.eof();
}

// Written under another name first, so OUT.exe is never half a program.
bool WriteWhole(const fs::path& Path, const std::vector<uint8_t>& Bytes) {
  fs::path Partial = Path;
  Partial += ".part";
  {
    std::ofstream File(Partial, std::ios::binary | std::ios::trunc);
    File.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    if (!File.flush()) {
      File.close();
      std::error_code Ignored;
      fs::remove(Partial, Ignored);
      return false;
    }
  }
  std::error_code Error;
  fs::rename(Partial, Path, Error);
  if (Error) fs::remove(Partial, Error);
  return !Error;
}

int Run(const std::vector<fs::path>& Args) {
  if (Args.size() == 1 && (Args[0] == "--help" || Args[0] == "-h")) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (Args.size() == 1 && Args[0] == "--version") {
    std::printf("uninstcarry %s\n", ProjectVersion);
    return 0;
  }
  if (Args.size() != 3) {
    std::fputs(Usage, stderr);
    return 2;
  }
  std::vector<uint8_t> Uninstaller, Script, Out;
  for (const auto& [Path, Bytes] : {std::pair{&Args[0], &Uninstaller}, std::pair{&Args[1], &Script}}) {
    if (!fs::is_regular_file(*Path) || !ReadWhole(*Path, *Bytes)) {
      std::fprintf(stderr, "uninstcarry: cannot read %s\n", Shown(*Path).c_str());
      return 1;
    }
  }
  std::string Error;
  if (!CarryScript(Uninstaller, Script, Out, Error)) {
    std::fprintf(stderr, "uninstcarry: %s: %s\n", Shown(Args[0]).c_str(), Error.c_str());
    return 1;
  }
  if (!WriteWhole(Args[2], Out)) {
    std::fprintf(stderr, "uninstcarry: cannot write %s\n", Shown(Args[2]).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

#ifdef _WIN32
// The wide entry point keeps names outside the ANSI code page intact.
int wmain(int ArgCount, wchar_t** ArgValues) { return Run(std::vector<fs::path>(ArgValues + 1, ArgValues + ArgCount)); }
#else
int main(int ArgCount, char** ArgValues) { return Run(std::vector<fs::path>(ArgValues + 1, ArgValues + ArgCount)); }
#endif
