/*
 * Turns UTF-8 strings into paths and back, reads and writes whole files as byte strings, and
 * handles the file times that go into a pack. Each name passes through PathFromUtf8 or a time
 * helper, and a failure is thrown as EQvError. ProgramFolder is the exception: it answers an
 * unknown location with an empty string. SourceDateEpoch supplies the optional upper bound that
 * ClampedTime applies.
 */
#include "Files.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "Exception.h"
#include "Streams.h"
#ifdef _WIN32
#include "os/Process.h"
#endif

// The char8_t string marks the bytes as UTF-8; a path made from a plain string would be read in
// the ANSI code page on Windows.
std::filesystem::path PathFromUtf8(const std::string& Utf8) {
  return std::filesystem::path(std::u8string(Utf8.begin(), Utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& Path) {
  const std::u8string Text = Path.u8string();
  return std::string(Text.begin(), Text.end());
}

void AppendWholeFile(std::string& Bytes, const std::string& Path) {
  // One read into room made once: an installer's data pack is hundreds of MB.
  std::ifstream In(PathFromUtf8(Path), std::ios::binary | std::ios::ate);
  // The stream was opened at its end, so the position is the size.
  const std::streamoff Size = In ? std::streamoff(In.tellg()) : -1;
  if (Size < 0) throw EQvError("cannot read " + Path);
  const size_t Start = Bytes.size();
  Bytes.resize(Start + size_t(Size));
  In.seekg(0);
  In.read(Bytes.data() + Start, std::streamsize(Size));
  if (!In) throw EQvError("cannot read " + Path);
}

std::string ReadWholeFile(const std::string& Path) {
  std::string Bytes;
  AppendWholeFile(Bytes, Path);
  return Bytes;
}

void WriteWholeFile(const std::string& Path, const std::string& Bytes) {
  std::ofstream Out(PathFromUtf8(Path), std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), std::streamsize(Bytes.size()));
  // Closing flushes the buffer, so a disk that fills up only then still fails the check below.
  Out.close();
  if (!Out) throw EQvError("cannot write " + Path);
}

void SetFileTime(const std::string& Path, const TFileTime& Time) {
  if (!SetFileLastWriteTime(Path, Time)) throw EQvError("cannot set the time of " + Path);
}

TFileTime SourceTime(const std::string& Path) {
  TFileTime Time;
  if (!GetFileLastWriteTime(Path, Time)) throw EQvError("cannot read the time of " + Path);
  return Time;
}

std::optional<TFileTime> SourceDateEpoch() {
  const char* Text = std::getenv("SOURCE_DATE_EPOCH");
  if (Text == nullptr || *Text == '\0') return std::nullopt;
  char* End = nullptr;
  const long long Seconds = std::strtoll(Text, &End, 10);
  // Parsing must reach the end of the text: "12x" stops at "x" and is refused, as is "-1".
  if (*End != '\0' || Seconds < 0)
    throw EQvError(std::string("SOURCE_DATE_EPOCH is '") + Text + "', not a number of seconds since 1970");
  return UnixToFileTime(Seconds, 0);
}

TFileTime ClampedTime(const TFileTime& Time, const std::optional<TFileTime>& Epoch) {
  if (Epoch && Time.Ticks() > Epoch->Ticks()) return *Epoch;
  return Time;
}

std::string ProgramFolder() {
#ifdef _WIN32
  const std::filesystem::path Self = PathFromUtf8(os::ModuleFileName());
#else
  std::error_code Error;
  const std::filesystem::path Self = std::filesystem::read_symlink("/proc/self/exe", Error);
  if (Error) return "";
#endif
  if (Self.empty()) return "";
  // Joining an empty name leaves the trailing separator: "/opt/qv/qvbuild" gives "/opt/qv/".
  return Utf8FromPath(Self.parent_path() / "");
}
