/*
 * Converts between UTF-8 strings and filesystem paths.
 */
#include "OxPaths.h"

std::filesystem::path PathFromUtf8(const std::string& utf8) {
  // The char8_t string marks the bytes as UTF-8; a plain std::string would be read in the ANSI
  // code page on Windows.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string FileNamePart(const std::string& utf8Path) {
  return Utf8FromPath(PathFromUtf8(utf8Path).filename());
}
