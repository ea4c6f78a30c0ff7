#pragma once
// Files as qvbuild sees them: paths travel as UTF-8 strings, contents as
// byte strings, and every failure becomes an EQvError that names the file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "FileTime.h"

// A build, check or project error: the message is the line to print.
class EQvError : public std::runtime_error {
 public:
  explicit EQvError(const std::string& Message) : std::runtime_error(Message) {}
};

std::filesystem::path PathFromUtf8(const std::string& Utf8);
std::string Utf8FromPath(const std::filesystem::path& Path);

// The whole file; EQvError "cannot read PATH" otherwise.
std::string ReadWholeFile(const std::string& Path);
// The whole file after Bytes; EQvError "cannot read PATH" otherwise.
void AppendWholeFile(std::string& Bytes, const std::string& Path);
// Creates or replaces the file with Bytes; EQvError on failure.
void WriteWholeFile(const std::string& Path, const std::string& Bytes);
// Sets the last-write time of a file this program wrote.
void SetFileTime(const std::string& Path, const TFileTime& Time);
// The last-write time of a source file; EQvError when it cannot be read.
TFileTime SourceTime(const std::string& Path);

// SOURCE_DATE_EPOCH (seconds since 1970, UTC) as a file time, when it is set.
// EQvError when it is set but is not a number of seconds.
std::optional<TFileTime> SourceDateEpoch();
// The time a pack entry gets for a file of time Time: no later than the
// epoch when one is set, so a fresh checkout builds the same bytes.
TFileTime ClampedTime(const TFileTime& Time, const std::optional<TFileTime>& Epoch);

// The folder of the running program, with a trailing separator; empty when
// it cannot be found.
std::string ProgramFolder();
