/*
 * Creates a uniquely named folder and points the environment variable for temporary files at it,
 * then undoes both on destruction. The variable belongs to the whole process, so instances must
 * end in the reverse order of their creation.
 */
#include "OxTempFolder.h"

#include "OxErrors.h"
#include "OxPaths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

// The variable the system's temporary folder is read from: TMPDIR on POSIX,
// TMP (looked at before TEMP) on Windows.
#ifdef _WIN32
const char* const TempVariable = "TMP";

// Returns false and leaves `value` alone when the variable is unset, which is different from set
// but empty. The wide call keeps characters outside the ANSI code page.
bool GetVariable(const std::string& name, std::string& value) {
  const wchar_t* text = _wgetenv(PathFromUtf8(name).wstring().c_str());
  if (text == nullptr) return false;
  value = Utf8FromPath(fs::path(text));
  return true;
}

void SetVariable(const std::string& name, const std::string& value) {
  _wputenv_s(PathFromUtf8(name).wstring().c_str(), PathFromUtf8(value).wstring().c_str());
}
#else
const char* const TempVariable = "TMPDIR";

bool GetVariable(const std::string& name, std::string& value) {
  const char* text = std::getenv(name.c_str());
  if (text == nullptr) return false;
  value = text;
  return true;
}

void SetVariable(const std::string& name, const std::string& value) { setenv(name.c_str(), value.c_str(), 1); }
#endif

}  // namespace

TOxTempFolder::TOxTempFolder() : FVariable(TempVariable) {
  // The old value and the base folder must both be read before SetVariable changes what they
  // depend on.
  FHadValue = GetVariable(FVariable, FOldValue);
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error) throw EOxFailure("no temporary folder: " + error.message());
  std::mt19937 generator{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "oxpack-%08x", static_cast<unsigned>(generator()));
    fs::path folder = base / name;
    // False means the name is taken or creation failed; either way another name is tried, up to
    // 100 times. The variable changes only after success, because a constructor that throws gets
    // no destructor call to restore it.
    if (fs::create_directory(folder, error)) {
      FFolder = Utf8FromPath(folder);
      SetVariable(FVariable, FFolder);
      return;
    }
  }
  throw EOxFailure("cannot make a temporary folder in " + Utf8FromPath(base));
}

TOxTempFolder::~TOxTempFolder() {
  if (FHadValue) {
    SetVariable(FVariable, FOldValue);
  } else {
#ifdef _WIN32
    SetVariable(FVariable, "");  // an empty value removes it
#else
    unsetenv(FVariable.c_str());
#endif
  }
  std::error_code error;
  fs::remove_all(PathFromUtf8(FFolder), error);
}
