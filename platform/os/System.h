#pragma once
// Memory figures, text encodings and opening documents
// (see os/Files.h for how the seam works).

#include <cstdint>
#include <string>
#include <string_view>

namespace os {

// Byte counts of the machine's memory and of this process's address space.
struct TMemoryStatus {
  uint64_t TotalPhys = 0;
  uint64_t AvailPhys = 0;
  uint64_t TotalVirtual = 0;
  uint64_t AvailVirtual = 0;
};
bool GetMemoryStatus(TMemoryStatus& Status);

// Code page 932 (Shift-JIS) to UTF-8 and back. A character that has no
// counterpart becomes "?" (Windows may put its own replacement character
// for bytes that are not Shift-JIS).
std::string Cp932ToUtf8(std::string_view Text);
std::string Utf8ToCp932(std::string_view Text);
// Whether A and B are the same text when the system compares them without
// regard to case, as it does account names: the capitals of every script
// count, not only A to Z.
bool SameTextIgnoringCase(const std::string& A, const std::string& B);

// Runs or opens File with its default action, as the shell would, with
// Directory as the working folder. Returns the shell's result: above 32 on
// success, otherwise one of the shell's error numbers (2 file not found ...).
int ShellExecuteFile(const std::string& File, const std::string& Parameters,
                     const std::string& Directory);

}  // namespace os
