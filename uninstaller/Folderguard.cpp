/*
 * Judges an install folder by its text and the system folder list; the first test that matches
 * decides.
 */
#include "Folderguard.h"

#include "SysUtils.h"

namespace {

bool IsDriveRoot(const std::string& Dir) {
  return Dir.size() == 3 && Dir[1] == ':' && Dir[2] == '\\' && UpCase(Dir[0]) >= 'A' && UpCase(Dir[0]) <= 'Z';
}

bool IsWellFormed(const std::string& Dir) {
  if (Dir.size() < 4 || Dir.back() != '\\' || Dir[1] != ':' || Dir[2] != '\\') return false;
  const char Drive = UpCase(Dir[0]);
  if (Drive < 'A' || Drive > 'Z') return false;
  if (Dir.find_first_of("/:*?\"<>|", 2) != std::string::npos) return false;
  // Every part between backslashes is a name: not empty, not "." or "..".
  size_t Start = 3;
  while (Start < Dir.size()) {
    const size_t End = Dir.find('\\', Start);
    const std::string Part = Dir.substr(Start, End - Start);
    if (Part.empty() || Part == "." || Part == "..") return false;
    // End is never npos, since the path is known to end in a backslash: "C:\A\B\" gives "A", then
    // "B", and stops.
    Start = End + 1;
  }
  return true;
}

}  // namespace

TFolderCheck CheckInstallFolder(const std::string& Dir, const TSystemFolders& Folders) {
  // Has to precede IsWellFormed, which rejects "C:\" as too short.
  if (IsDriveRoot(Dir)) return fcDriveRoot;
  if (!IsWellFormed(Dir)) return fcMalformed;
  if (IsSystemFolder(Dir, Folders)) return fcSystemFolder;
  return fcAccepted;
}
