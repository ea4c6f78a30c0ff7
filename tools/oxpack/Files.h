#pragma once
// The host's files as the tool uses them: paths in UTF-8, input and output
// files opened with messages a user can act on, file names that stay inside
// a folder, output that never stays half-written, and a temporary folder of
// the run's own.

#include "Streams.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Paths travel through the tool as UTF-8 strings; these convert them to and
// from the standard library's path type, which is UTF-16 on Windows.
std::filesystem::path PathFromUtf8(const std::string& Utf8);
std::string Utf8FromPath(const std::filesystem::path& Path);

// The last component of a path ("dir/a.txt" -> "a.txt"); empty when the path
// names a folder ("dir/").
std::string FileNamePart(const std::string& Utf8Path);

// Whether `Name` is a folder; a folder given where a file belongs is
// refused, in every command and every role, with FolderGivenText.
bool IsFolder(const std::string& Name);
std::string FolderGivenText(const std::string& Name);

// Whether two names are one existing file (a link, another spelling).
bool IsSameFile(const std::string& A, const std::string& B);

// Opens `Name` for reading; EOxFailure "cannot open NAME" otherwise, or
// FolderGivenText for a folder.
std::unique_ptr<TFileStream> OpenForReading(const std::string& Name);

// Creates `Path`; a failure ("cannot create", with the system's reason)
// names `ShownName`, the file the user asked for.
std::unique_ptr<TFileStream> CreateForWriting(const std::string& Path, const std::string& ShownName);

// "cannot write NAME" and "cannot read NAME", with the system's reason for
// the latest failed file operation when it gave one ("No space left on
// device", "Permission denied").
std::string CannotWriteText(const std::string& Name);
std::string CannotReadText(const std::string& Name);

// The stream's size as a pack-format count (below 2 GiB); EOxFailure otherwise.
int SizeAsCount(TStream& Stream, const std::string& Name);

// Whether an entry name may become a file name inside the extraction folder.
// Entry names come from the pack, which may have been crafted, so anything
// that could climb out of the folder, address a drive or a device, or carry
// terminal control bytes is refused. Empty when `Name` (UTF-8, already
// decoded from the pack) is a plain file name; otherwise a short reason such
// as "contains a path separator".
std::string UnsafeNameReason(std::string_view Name);

// A stream that counts the bytes written to it and keeps none of them,
// passing them on to a C stream when given one: verify decodes every entry
// into one, and cat decodes an entry through one to stdout, so neither needs
// memory of the size of an entry.
class TOxCountStream : public TStream {
 public:
  // `PassTo`: where the bytes go; null drops them.
  explicit TOxCountStream(std::FILE* PassTo = nullptr) : FPassTo(PassTo) {}

  int64_t Read(void*, int64_t) override { return 0; }
  // The bytes taken: all of them, or fewer when the C stream refused some.
  int64_t Write(const void* Buffer, int64_t Count) override {
    if (Count <= 0) return 0;
    int64_t Taken = Count;
    if (FPassTo) Taken = int64_t(std::fwrite(Buffer, 1, size_t(Count), FPassTo));
    if (Taken < Count) FWriteFailed = true;
    FWritten += Taken;
    return Taken;
  }
  // Positions are not kept; writers here only ever append.
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
  int64_t Size() override { return FWritten; }
  void SetSize(int64_t) override {}

  int64_t Written() const { return FWritten; }
  // Whether the C stream refused a write.
  bool WriteFailed() const { return FWriteFailed; }

 private:
  std::FILE* FPassTo;
  int64_t FWritten = 0;
  bool FWriteFailed = false;
};

// An output file is first written under a temporary name beside its target
// and renamed over the target only once it is complete. A failure, or an
// exception on the way, removes the temporary file, so the user's name never
// holds a half-written file and an earlier file of that name survives.
class TOxOutputFile {
 public:
  // `Target` is the UTF-8 path the result should finally have; EOxFailure
  // when it is a folder. The temporary name is free when chosen; the caller
  // creates the file under it.
  explicit TOxOutputFile(const std::string& Target);
  ~TOxOutputFile();
  TOxOutputFile(const TOxOutputFile&) = delete;
  TOxOutputFile& operator=(const TOxOutputFile&) = delete;

  const std::string& TempName() const { return FTemp; }
  const std::string& Target() const { return FTarget; }

  // Copies the current target into the temporary file, for commands that
  // change an existing file (add, delete), reporting the percent copied.
  // Throws EOxFailure, also when the target cannot be written (a read-only
  // file), since the command's result would then replace it.
  void StartFromTarget(const std::function<void(int Percent)>& OnPercent);
  // Renames the temporary file over the target. Throws EOxFailure.
  void Commit();

 private:
  std::string FTarget;
  std::string FTemp;
  bool FCommitted = false;
};

// A temporary folder of this process's own, made the system temporary folder
// while it lives, so a run's compression files stay together and whatever an
// interrupted step leaves behind goes with the folder.
class TOxTempFolder {
 public:
  // Throws EOxFailure when no folder can be made.
  TOxTempFolder();
  // Removes the folder with anything left in it and restores the variable.
  ~TOxTempFolder();
  TOxTempFolder(const TOxTempFolder&) = delete;
  TOxTempFolder& operator=(const TOxTempFolder&) = delete;

 private:
  std::string FFolder;    // UTF-8
  std::string FVariable;  // the environment variable that names the folder
  bool FHadValue = false;
  std::string FOldValue;
};
