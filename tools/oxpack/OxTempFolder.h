#pragma once
// A temporary folder of this process's own, made the system temporary folder
// while it lives, so a run's compression files stay together and whatever an
// interrupted step leaves behind goes with the folder.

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
