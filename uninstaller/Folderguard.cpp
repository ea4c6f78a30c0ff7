#include "Folderguard.h"

#include "platform/SysUtils.h"

namespace {

bool IsDriveRoot(const std::string& Dir) {
  return Dir.size() == 3 && Dir[1] == ':' && Dir[2] == '\\' && UpCase(Dir[0]) >= 'A' && UpCase(Dir[0]) <= 'Z';
}

// A begins with B, compared as Windows compares names: without regard to case.
bool StartsWithText(const std::string& A, const std::string& B) {
  return A.size() >= B.size() && SameText(A.substr(0, B.size()), B);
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
    Start = End + 1;
  }
  return true;
}

}  // namespace

bool IsSystemFolder(const std::string& Dir, const TSystemFolders& Folders) {
  const std::string Folder = AddLastDelimiter(Dir);
  if (IsDriveRoot(Folder)) return true;
  for (const std::string& System : Folders)
    if (!System.empty() && StartsWithText(System, Folder)) return true;  // the folder itself, or above it
  return false;
}

TFolderCheck CheckInstallFolder(const std::string& Dir, const TSystemFolders& Folders) {
  if (IsDriveRoot(Dir)) return fcDriveRoot;
  if (!IsWellFormed(Dir)) return fcMalformed;
  if (IsSystemFolder(Dir, Folders)) return fcSystemFolder;
  for (const TSystemFolder Windows : {sfWindows, sfSystem})
    if (!Folders[Windows].empty() && StartsWithText(Dir, Folders[Windows])) return fcInsideWindows;
  return fcAccepted;
}
