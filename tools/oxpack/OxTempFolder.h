#pragma once
// A temporary folder of this process's own, made the system temporary folder
// while it lives. The pack writer names its compression files by taking the
// first free "OxTmp%03d.OxPack" in the temporary folder without reserving
// it, so two oxpack runs sharing one folder could compress into the same
// file and store each other's data. In a folder of its own a run never meets
// another.

#include <string>

class TOxTempFolder {
public:
  // Throws EOxFailure when no folder can be made.
  TOxTempFolder();
  // Removes the folder with anything left in it and restores the variable.
  ~TOxTempFolder();
  TOxTempFolder(const TOxTempFolder&) = delete;
  TOxTempFolder& operator=(const TOxTempFolder&) = delete;

private:
  std::string FFolder;    // UTF-8
  std::string FVariable;  // the environment variable that names the folder
  bool FHadValue = false;
  std::string FOldValue;
};
