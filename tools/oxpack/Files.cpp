/*
 * Wraps file access so that failures reach the user as EOxFailure with a readable text, and judges
 * which entry names may become file names. TOxOutputFile picks a temporary name beside the target,
 * can fill that file from the target, and swaps it in with Commit; without a successful Commit its
 * destructor removes it. TOxTempFolder redirects the process's temporary-folder variable to a new
 * folder and puts the old value back at the end.
 */
#include "Files.h"

#include "CommandLine.h"

#include "Exception.h"
#include "SysUtils.h"
#include "os/Files.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// Going through u8string makes the path read the bytes as UTF-8; a plain std::string would be read
// in the system's narrow encoding, which on Windows is usually a code page.
fs::path PathFromUtf8(const std::string& Utf8) { return fs::path(std::u8string(Utf8.begin(), Utf8.end())); }

std::string Utf8FromPath(const fs::path& Path) {
  std::u8string Text = Path.u8string();
  return std::string(Text.begin(), Text.end());
}

std::string FileNamePart(const std::string& Utf8Path) { return Utf8FromPath(PathFromUtf8(Utf8Path).filename()); }

namespace {

// The reason belongs to the latest failed file operation, so build the text before doing other
// file work.
std::string WithReason(const std::string& Text) {
  const std::string Reason = os::FileErrorText();
  return Reason.empty() ? Text : Text + ": " + Reason;
}

}  // namespace

bool IsFolder(const std::string& Name) {
  // With an error code the call does not throw for a missing or unreachable path; the answer is
  // just false.
  std::error_code Error;
  return fs::is_directory(PathFromUtf8(Name), Error);
}

std::string FolderGivenText(const std::string& Name) { return Name + " is a folder, not a file"; }

bool IsSameFile(const std::string& A, const std::string& B) {
  // An error, such as neither file existing, counts as "not the same".
  std::error_code Error;
  return fs::equivalent(PathFromUtf8(A), PathFromUtf8(B), Error);
}

std::unique_ptr<TFileStream> OpenForReading(const std::string& Name) {
  // A POSIX system opens a folder like a file, and then reads nothing.
  if (IsFolder(Name)) throw EOxFailure(FolderGivenText(Name));
  try {
    return std::make_unique<TFileStream>(Name, fmOpenRead | fmShareDenyWrite);
  } catch (const Exception&) {
    throw EOxFailure(WithReason("cannot open " + Name));
  }
}

std::unique_ptr<TFileStream> CreateForWriting(const std::string& Path, const std::string& ShownName) {
  try {
    return std::make_unique<TFileStream>(Path, fmCreate);
  } catch (const Exception&) {
    throw EOxFailure(WithReason("cannot create " + ShownName));
  }
}

std::string CannotWriteText(const std::string& Name) { return WithReason("cannot write " + Name); }

std::string CannotReadText(const std::string& Name) { return WithReason("cannot read " + Name); }

int SizeAsCount(TStream& Stream, const std::string& Name) {
  int64_t Size = Stream.Size();
  if (Size < 0) throw EOxFailure(CannotReadText(Name));
  if (Size > INT32_MAX)
    throw EOxFailure(Name + " is too large: a pack or a codec stream holds at most 2147483647 bytes of a file");
  return static_cast<int>(Size);
}

namespace {

// Windows opens these as devices whatever the folder and extension.
bool IsDeviceName(std::string_view Name) {
  // Only the part before the first dot matters, less trailing spaces: "nul.txt" and "NUL .txt"
  // both become "NUL".
  std::string_view Stem = Name.substr(0, Name.find('.'));
  while (!Stem.empty() && Stem.back() == ' ') Stem.remove_suffix(1);
  const std::string Upper = UpperCase(std::string(Stem));
  static const char* const Devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* Device : Devices)
    if (Upper == Device) return true;
  // Exactly four characters with a digit from 1 to 9: "COM1" and "lpt9" match, "COM0" and "COM10"
  // do not.
  return Upper.size() == 4 && (Upper.rfind("COM", 0) == 0 || Upper.rfind("LPT", 0) == 0) && Upper[3] >= '1' &&
         Upper[3] <= '9';
}

}  // namespace

std::string UnsafeNameReason(std::string_view Name) {
  // Must come first: the last test calls back(), which needs a non-empty name.
  if (Name.empty()) return "is empty";
  // Unsigned, because UTF-8 bytes from 0x80 up could be negative as plain char and would then pass
  // for control bytes.
  for (unsigned char C : Name) {
    if (C < 0x20 || C == 0x7F) return "contains a control byte";
    if (C == '/' || C == '\\') return "contains a path separator";
    // A drive prefix ("C:x") or, anywhere else, an alternate data stream.
    if (C == ':') return "contains a drive or stream separator ':'";
    if (std::string_view("*?\"<>|").find(char(C)) != std::string_view::npos)
      return "contains a character Windows does not allow in file names";
  }
  if (Name == "." || Name == "..") return "is a folder reference";
  if (IsDeviceName(Name)) return "is a device name";
  // Windows drops them, so the file would get another entry's name.
  if (Name.back() == '.' || Name.back() == ' ') return "ends with a dot or a space";
  return "";
}

namespace {

std::string RandomSuffix() {
  // Seeded once and then advanced, so repeated calls in one run give new suffixes.
  static std::mt19937 Generator{std::random_device{}()};
  char Text[16];
  std::snprintf(Text, sizeof Text, "%08x", static_cast<unsigned>(Generator()));
  return Text;
}

}  // namespace

TOxOutputFile::TOxOutputFile(const std::string& Target) : FTarget(Target) {
  if (IsFolder(Target)) throw EOxFailure(FolderGivenText(Target));
  std::error_code Error;
  // The name stays in the target's folder, so the later rename does not cross file systems. If the
  // check itself fails, exists returns false and the loop ends with that name.
  do {
    FTemp = Target + ".oxtmp-" + RandomSuffix();
  } while (fs::exists(PathFromUtf8(FTemp), Error));
}

TOxOutputFile::~TOxOutputFile() {
  if (FCommitted) return;
  // A destructor must not throw, so a failed removal is ignored; a temporary file that was never
  // created is no error.
  std::error_code Error;
  fs::remove(PathFromUtf8(FTemp), Error);
}

void TOxOutputFile::StartFromTarget(const std::function<void(int Percent)>& OnPercent) {
  // Keeps a reason left by an earlier operation out of the texts below.
  os::ClearFileError();
  // The probe lives only inside this block, so its handle is closed before the target is opened
  // again for reading.
  try {
    // Opened for writing first: the command's result replaces the file, which
    // must not happen to a file its owner made read-only.
    TFileStream Probe(FTarget, fmOpenReadWrite | fmShareDenyWrite);
  } catch (const Exception&) {
    throw EOxFailure(CannotWriteText(FTarget));
  }
  std::unique_ptr<TFileStream> From = OpenForReading(FTarget);
  std::unique_ptr<TFileStream> To = CreateForWriting(FTemp, "a working copy of " + FTarget + " beside it");
  const int64_t Total = From->Size();
  // The buffer is as large as the file but at most 1 MiB. A file of 2500000 bytes is copied as
  // 1048576, 1048576 and 402848 bytes and reports 41, 83 and 100 percent. An empty file skips the
  // loop and reports nothing.
  std::vector<uint8_t> Buffer(size_t(std::clamp<int64_t>(Total, 1, 1 << 20)));
  for (int64_t Done = 0; Done < Total;) {
    const int64_t Count = std::min<int64_t>(Total - Done, int64_t(Buffer.size()));
    // A short read is a failure too, so a file that shrinks during the copy is not taken as
    // complete.
    if (From->Read(Buffer.data(), Count) != Count) throw EOxFailure(CannotReadText(FTarget));
    if (To->Write(Buffer.data(), Count) != Count)
      throw EOxFailure(CannotWriteText("a working copy of " + FTarget + " beside it"));
    Done += Count;
    OnPercent(int(Done * 100 / Total));
  }
}

void TOxOutputFile::Commit() {
  // The last moment an interrupt may still leave the target as it was.
  ThrowIfInterrupted();
  std::error_code Error;
  // Replaces an existing target. On failure FCommitted stays false, so the destructor still
  // removes the temporary file.
  fs::rename(PathFromUtf8(FTemp), PathFromUtf8(FTarget), Error);
  if (Error) throw EOxFailure("cannot write " + FTarget + ": " + Error.message());
  FCommitted = true;
}

namespace {

// The variable the system's temporary folder is read from: TMPDIR on POSIX,
// TMP (looked at before TEMP) on Windows.
#ifdef _WIN32
const char* const TempVariable = "TMP";

bool GetVariable(const std::string& Name, std::string& Value) {
  const wchar_t* Text = _wgetenv(PathFromUtf8(Name).wstring().c_str());
  if (Text == nullptr) return false;
  Value = Utf8FromPath(fs::path(Text));
  return true;
}

void SetVariable(const std::string& Name, const std::string& Value) {
  _wputenv_s(PathFromUtf8(Name).wstring().c_str(), PathFromUtf8(Value).wstring().c_str());
}
#else
const char* const TempVariable = "TMPDIR";

bool GetVariable(const std::string& Name, std::string& Value) {
  const char* Text = std::getenv(Name.c_str());
  if (Text == nullptr) return false;
  // Copied at once, because a later setenv may invalidate the pointer getenv returned.
  Value = Text;
  return true;
}

void SetVariable(const std::string& Name, const std::string& Value) { setenv(Name.c_str(), Value.c_str(), 1); }
#endif

}  // namespace

TOxTempFolder::TOxTempFolder() : FVariable(TempVariable) {
  // The old value and Base must both be read before SetVariable below, since temp_directory_path
  // looks at the same variable. The variable is process-wide, so nested objects must end in
  // reverse order to restore it correctly.
  FHadValue = GetVariable(FVariable, FOldValue);
  std::error_code Error;
  fs::path Base = fs::temp_directory_path(Error);
  if (Error) throw EOxFailure("no temporary folder: " + Error.message());
  std::mt19937 Generator{std::random_device{}()};
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    char Name[32];
    std::snprintf(Name, sizeof Name, "oxpack-%08x", static_cast<unsigned>(Generator()));
    fs::path Folder = Base / Name;
    // True only when the folder was newly made, so one that already exists is never adopted;
    // another name is tried, up to 100 times.
    if (fs::create_directory(Folder, Error)) {
      FFolder = Utf8FromPath(Folder);
      // The last step that changes anything: a constructor that throws gets no destructor call,
      // and until here the variable is untouched.
      SetVariable(FVariable, FFolder);
      return;
    }
  }
  throw EOxFailure("cannot make a temporary folder in " + Utf8FromPath(Base));
}

TOxTempFolder::~TOxTempFolder() {
  if (FHadValue) {
    SetVariable(FVariable, FOldValue);
  } else {
#ifdef _WIN32
    SetVariable(FVariable, "");  // an empty value removes it
#else
    unsetenv(FVariable.c_str());
#endif
  }
  std::error_code Error;
  fs::remove_all(PathFromUtf8(FFolder), Error);
}
