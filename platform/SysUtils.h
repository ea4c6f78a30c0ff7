#pragma once
// Run-time string and file-name functions. Texts are UTF-8; the file-name
// functions look at single bytes, which is safe because no byte of a
// multi-byte UTF-8 sequence is "\" or ":".

#include <cstdint>
#include <string>

#include "Exception.h"

// A text that is not a number where one is required.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

// A whole text as an integer: leading spaces, an optional sign, then decimal
// digits, or hexadecimal ones after "$" or "0x". Nothing may follow. Out of
// range or malformed text gives Default (StrToIntDef) or raises
// EConvertError (StrToInt64). Hexadecimal text may use all 32 bits
// (StrToIntDef) or 64 bits (StrToInt64); "$FFFFFFFF" is -1.
int32_t StrToIntDef(const std::string& Text, int32_t Default);
int64_t StrToInt64(const std::string& Text);

// ASCII case, as Windows compares file and account names: only "a" to "z"
// change or match their capitals, so no byte of a multi-byte UTF-8
// character is touched.
char UpCase(char C);
std::string UpperCase(const std::string& Text);
// A and B are equal when compared without regard to ASCII case.
bool SameText(const std::string& A, const std::string& B);
// A and B are equal when the system compares them without regard to case,
// in any script ("Émile" and "émile" too).
bool AnsiSameText(const std::string& A, const std::string& B);

// The folder part of FileName, up to and including its last "\" or ":"
// ("C:\Setup\Setup.exe" gives "C:\Setup\"); "" without either.
std::string ExtractFilePath(const std::string& FileName);
// As ExtractFilePath without the trailing "\", unless that would leave a
// bare drive or root ("C:\Setup.exe" gives "C:\", "C:\Setup\a.exe" "C:\Setup").
std::string ExtractFileDir(const std::string& FileName);
// The extension of FileName with its dot ("C:\A\Game.exe" gives ".exe");
// "" when the name after the last "\" or ":" has no dot.
std::string ExtractFileExt(const std::string& FileName);
