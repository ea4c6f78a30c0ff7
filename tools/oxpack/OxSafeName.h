#pragma once
// Whether an entry name may become a file name inside the extraction folder.
// Entry names come from the pack, which may have been crafted, so anything that
// could climb out of the folder, address a drive or a device, or carry
// terminal control bytes is refused.

#include <string>
#include <string_view>

// Empty when `name` (UTF-8, already decoded from the pack) is a plain file
// name; otherwise a short reason such as "contains a path separator".
std::string UnsafeNameReason(std::string_view name);
