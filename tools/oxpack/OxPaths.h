#pragma once
// Paths travel through the tool as UTF-8 strings; these convert them to and
// from the standard library's path type, which is UTF-16 on Windows.

#include <filesystem>
#include <string>

std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// The last component of a path ("dir/a.txt" -> "a.txt"); empty when the path
// names a folder ("dir/").
std::string FileNamePart(const std::string& utf8Path);
