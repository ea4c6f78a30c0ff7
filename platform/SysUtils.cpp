/*
 * Converts text to integers, compares texts and cuts file names apart. Both converters hand their
 * own range to one parser and differ in how they report failure: a default value or an exception.
 * The file-name functions search backwards for a delimiter and work on the text alone, without
 * asking the system about the path.
 */
#include "SysUtils.h"

#include <limits>

#include "os/System.h"

namespace {

// Parses Text into Value; false when it is malformed or leaves the range
// [Min, Max] (hexadecimal: 0 .. HexMax, reinterpreted as signed).
bool ParseInteger(const std::string& Text, int64_t Min, int64_t Max, uint64_t HexMax, int64_t& Value) {
  size_t I = 0;
  while (I < Text.size() && Text[I] == ' ') ++I;
  bool Negative = false;
  if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) Negative = Text[I++] == '-';
  int Base = 10;
  if (I < Text.size() && Text[I] == '$') {
    Base = 16;
    ++I;
  } else if (I + 1 < Text.size() && Text[I] == '0' && (Text[I + 1] == 'x' || Text[I + 1] == 'X')) {
    Base = 16;
    I += 2;
  }
  // Rejects texts with no digits, such as "", "-", "$" or "0x".
  if (I == Text.size()) return false;
  // The magnitude may reach |Min| for decimals, HexMax for hexadecimals.
  const uint64_t Limit = Base == 16 ? HexMax : Negative ? uint64_t(-(Min + 1)) + 1 : uint64_t(Max);
  uint64_t Magnitude = 0;
  for (; I < Text.size(); ++I) {
    const char C = Text[I];
    int Digit;
    if (C >= '0' && C <= '9') {
      Digit = C - '0';
    } else if (Base == 16 && C >= 'a' && C <= 'f') {
      Digit = C - 'a' + 10;
    } else if (Base == 16 && C >= 'A' && C <= 'F') {
      Digit = C - 'A' + 10;
    } else {
      return false;
    }
    // Tests before multiplying, so Magnitude can't wrap. With Limit 2147483647 and 214748364 read
    // so far, a next digit 7 passes, but 8 lowers the bound to 214748363 and fails.
    if (Magnitude > (Limit - uint64_t(Digit)) / uint64_t(Base)) return false;
    Magnitude = Magnitude * uint64_t(Base) + uint64_t(Digit);
  }
  if (Base == 16) {
    // All bits may be used: the top one makes the value negative.
    const int64_t Signed = HexMax == 0xFFFFFFFFu ? int64_t(int32_t(uint32_t(Magnitude))) : int64_t(Magnitude);
    // The subtraction is unsigned because negating the lowest int64_t would overflow; "-$1" gives
    // -1.
    Value = Negative ? int64_t(0 - uint64_t(Signed)) : Signed;
    return true;
  }
  // For the lowest int64_t, Magnitude is 2^63, which has no positive signed form, so it is negated
  // while still unsigned.
  Value = Negative ? int64_t(0 - Magnitude) : int64_t(Magnitude);
  return true;
}

size_t LastDelimiter(const std::string& FileName) { return FileName.find_last_of("\\:"); }

}  // namespace

int32_t StrToIntDef(const std::string& Text, int32_t Default) {
  int64_t Value;
  if (!ParseInteger(Text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0xFFFFFFFFu, Value))
    return Default;
  return int32_t(Value);
}

int64_t StrToInt64(const std::string& Text) {
  int64_t Value;
  if (!ParseInteger(Text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                    std::numeric_limits<uint64_t>::max(), Value))
    throw EConvertError("'" + Text + "' は整数ではありません。");
  return Value;
}

char UpCase(char C) { return C >= 'a' && C <= 'z' ? char(C - 'a' + 'A') : C; }

std::string UpperCase(const std::string& Text) {
  std::string Upper = Text;
  for (char& C : Upper) C = UpCase(C);
  return Upper;
}

bool SameText(const std::string& A, const std::string& B) {
  // Equal lengths also keep the index into B within range below.
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (UpCase(A[I]) != UpCase(B[I])) return false;
  return true;
}

bool AnsiSameText(const std::string& A, const std::string& B) { return os::SameTextIgnoringCase(A, B); }

std::string ExtractFilePath(const std::string& FileName) {
  const size_t I = LastDelimiter(FileName);
  return I == std::string::npos ? "" : FileName.substr(0, I + 1);
}

std::string ExtractFileDir(const std::string& FileName) {
  size_t I = LastDelimiter(FileName);
  if (I == std::string::npos) return "";
  // Keep the "\" of a root ("\x") or right after a drive or another "\".
  if (I > 0 && FileName[I] == '\\' && FileName[I - 1] != '\\' && FileName[I - 1] != ':') return FileName.substr(0, I);
  // In "C:\Setup.exe" the last "\" follows ":", so it stays and the result is "C:\"; "C:a.exe"
  // gives "C:".
  return FileName.substr(0, I + 1);
}

std::string ExtractFileExt(const std::string& FileName) {
  // Searching for the separators too stops at the folder part: in "C:\A.b\Game" the last match is
  // a "\", so the dot in "A.b" isn't taken for an extension.
  const size_t Dot = FileName.find_last_of(".\\:");
  if (Dot == std::string::npos || FileName[Dot] != '.') return "";
  return FileName.substr(Dot);
}
