#pragma once
// Text shaping for the tool's output: JSON strings, times and printable names.

#include <cstdint>
#include <string>
#include <string_view>

// `text` (UTF-8) as a quoted JSON string.
std::string JsonString(std::string_view text);

// A Windows FILETIME (100 ns units since 1601-01-01 UTC) as
// "YYYY-MM-DD HH:MM:SS" in UTC; "-" for a value past the year 9999.
std::string FormatFileTimeUtc(uint64_t fileTime);

// `text` with control bytes written as "\xHH", so a crafted name cannot drive
// the terminal it is printed on.
std::string Printable(std::string_view text);
