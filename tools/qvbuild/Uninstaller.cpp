/*
 * Finds the two ready-made programs an installer is built from and puts the product's script into
 * the uninstaller. Program does the search for both: PrepareUninstaller returns the found file's
 * bytes and time, InstallerStub only its path. CarryingScript then takes such bytes, packs the
 * script in a work folder and returns the combined program as a new byte string.
 */
#include "Uninstaller.h"

#include <filesystem>
#include <system_error>

#include "Files.h"
#include "UninstCarry.h"

#ifndef QVBUILD_DEFAULT_SETUP
#error "QVBUILD_DEFAULT_SETUP and QVBUILD_DEFAULT_UNINSTALLER are set by the build"
#endif

namespace {

// Through the error code, a path that cannot be examined counts as no file instead of throwing.
bool IsFile(const std::string& Path) {
  std::error_code Error;
  return std::filesystem::is_regular_file(PathFromUtf8(Path), Error);
}

// The project's file for Key, or the file Name beside qvbuild, or the
// default of the source tree's build.
std::string Program(const TProject& Project, const std::string& Given, const std::string& Key, const char* Name,
                    const char* Default) {
  // A file named in the project must exist. Falling back to another one would hide a mistyped
  // path.
  if (!Given.empty()) {
    const std::string Path = Project.SourcePath(Given);
    if (!IsFile(Path)) throw EQvError(Project.Where(Key) + ": " + Path + " does not exist");
    return Path;
  }
  const std::string Beside = ProgramFolder() + Name;
  // Without a known program folder, Beside would be a bare name looked up in the current folder,
  // so it is not tried.
  if (!ProgramFolder().empty() && IsFile(Beside)) return Beside;
  if (IsFile(Default)) return Default;
  throw EQvError(std::string("no ") + Name + " found beside qvbuild nor at " + Default + ": set " + Key +
                 " in the project");
}

}  // namespace

TUninstaller PrepareUninstaller(const TProject& Project) {
  const std::string Source =
      Program(Project, Project.Uninstaller, "build.uninstaller", "Uninst.exe", QVBUILD_DEFAULT_UNINSTALLER);
  return TUninstaller{ReadWholeFile(Source), ClampedTime(SourceTime(Source), SourceDateEpoch())};
}

std::string CarryingScript(const std::string& Uninstaller, const std::string& Script, const TFileTime& Time,
                           const std::string& Stage, TPackProgress& Progress) {
  // Stage is joined to the names as it is, so it must end with a separator. Setup.dat and
  // Script.pak are left in it.
  WriteWholeFile(Stage + "Setup.dat", Script);
  SetFileTime(Stage + "Setup.dat", Time);
  WritePack({TPackItem{"Setup.dat", Stage + "Setup.dat", mtBrenvik, Time, "Setup.dat"}}, Stage + "Script.pak", 1,
            Progress);
  const std::string Packed = ReadWholeFile(Stage + "Script.pak");
  // The spans only point into the strings, which must therefore live until CarryScript returns.
  const auto Bytes = [](const std::string& Text) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Text.data()), Text.size());
  };
  std::vector<uint8_t> Out;
  std::string Error;
  if (!CarryScript(Bytes(Uninstaller), Bytes(Packed), Out, Error))
    throw EQvError("the uninstaller cannot carry the product's script: " + Error);
  return std::string(Out.begin(), Out.end());
}

std::string InstallerStub(const TProject& Project) {
  return Program(Project, Project.Setup, "build.setup", "Setup.exe", QVBUILD_DEFAULT_SETUP);
}
