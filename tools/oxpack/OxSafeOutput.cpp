/*
 * Picks a temporary name beside the target, so that the final rename stays within one folder, and
 * removes that file unless Commit succeeded.
 */
#include "OxSafeOutput.h"

#include "OxErrors.h"
#include "OxPaths.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string RandomSuffix() {
  static std::mt19937 generator{std::random_device{}()};
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(generator()));
  return text;
}

}  // namespace

TOxOutputFile::TOxOutputFile(const std::string& target) : FTarget(target) {
  std::error_code error;
  do {
    // The loop draws again while a file of that name exists; an error from exists() yields false
    // and ends it.
    FTemp = target + ".oxtmp-" + RandomSuffix();
  } while (fs::exists(PathFromUtf8(FTemp), error));
}

TOxOutputFile::~TOxOutputFile() {
  if (FCommitted) return;
  std::error_code error;
  fs::remove(PathFromUtf8(FTemp), error);
}

void TOxOutputFile::StartFromTarget() {
  std::error_code error;
  fs::copy_file(PathFromUtf8(FTarget), PathFromUtf8(FTemp), fs::copy_options::overwrite_existing, error);
  if (error) throw EOxFailure("cannot read " + FTarget + ": " + error.message());
}

void TOxOutputFile::Commit() {
  std::error_code error;
  fs::rename(PathFromUtf8(FTemp), PathFromUtf8(FTarget), error);
  if (error) throw EOxFailure("cannot write " + FTarget + ": " + error.message());
  // Set only after the rename worked, so that after a failed one the destructor still removes the
  // temporary file.
  FCommitted = true;
}
