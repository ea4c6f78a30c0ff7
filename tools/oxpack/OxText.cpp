/*
 * Turns names and times into text for the terminal and for JSON. Bytes from 0x80 up pass through
 * unchanged, so UTF-8 stays whole.
 */
#include "OxText.h"

#include <chrono>
#include <cstdio>

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  // Unsigned, because a signed char would make UTF-8 bytes negative and the test below 0x20 would
  // escape them.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string FormatFileTimeUtc(uint64_t fileTime) {
  using namespace std::chrono;
  // FILETIME of 1970-01-01 and of 10000-01-01.
  constexpr uint64_t UnixEpoch = 116444736000000000ULL;
  constexpr uint64_t YearTenThousand = 2650467744000000000ULL;
  if (fileTime >= YearTenThousand) return "-";

  // Negative before 1970: a fileTime of 0 gives -11644473600 seconds, printed as 1601-01-01
  // 00:00:00. Fractions of a second are dropped.
  int64_t seconds = static_cast<int64_t>(fileTime / 10000000) - static_cast<int64_t>(UnixEpoch / 10000000);
  sys_seconds when{std::chrono::seconds(seconds)};
  // Rounds down, not toward zero, so `when - day` is never negative: one second before 1970
  // becomes 1969-12-31 23:59:59.
  sys_days day = floor<days>(when);
  year_month_day date{day};
  hh_mm_ss clock{when - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

std::string Printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      char escape[8];
      // Two digits per byte, so an escape byte becomes \x1B and takes 5 of the 8 bytes with its
      // terminator.
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
