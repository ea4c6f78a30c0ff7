#pragma once
// An output file is first written under a temporary name beside its target and
// renamed over the target only once it is complete. A failure, or an exception
// on the way, removes the temporary file, so the user's name never holds a
// half-written file and an earlier file of that name survives.

#include <string>

class TOxOutputFile {
public:
  // `target` is the UTF-8 path the result should finally have. The temporary
  // name is free when chosen; the caller creates the file under it.
  explicit TOxOutputFile(const std::string& target);
  ~TOxOutputFile();
  TOxOutputFile(const TOxOutputFile&) = delete;
  TOxOutputFile& operator=(const TOxOutputFile&) = delete;

  const std::string& TempName() const { return FTemp; }
  const std::string& Target() const { return FTarget; }

  // Copies the current target into the temporary file, for commands that
  // change an existing file (add, delete). Throws EOxFailure.
  void StartFromTarget();
  // Renames the temporary file over the target. Throws EOxFailure.
  void Commit();

private:
  std::string FTarget;
  std::string FTemp;
  bool FCommitted = false;
};
