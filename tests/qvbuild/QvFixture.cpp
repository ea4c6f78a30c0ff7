/*
 * Runs the qvbuild engine inside the test process, with temporary files in place of its two output
 * streams, and takes finished installers apart again. The readers build on each other: ScriptLines
 * filters what MainPackEntries returns, which hands the pack bytes found by CarriedPacks to
 * PackEntries, while AppendedPack cuts its bytes out of the installer file. An unreadable file or
 * pack comes back as an empty result, not as a test failure, so callers check sizes or contents
 * themselves.
 */
#include "QvFixture.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include "Oxpack.h"
#include "PackData.h"
#include "Tool.h"
#include "os/System.h"

namespace {

// Takes over File: closing it also deletes a tmpfile, so a stream can be drained once. The rewind
// is needed because the engine's writes left the position at the end.
std::string Drain(std::FILE* File) {
  std::string Text;
  std::rewind(File);
  char Buffer[4096];
  size_t Got;
  while ((Got = std::fread(Buffer, 1, sizeof Buffer, File)) > 0) Text.append(Buffer, Got);
  std::fclose(File);
  return Text;
}

}  // namespace

TQvRun RunQv(const std::vector<std::string>& Args) {
  std::FILE* Out = std::tmpfile();
  std::FILE* Err = std::tmpfile();
  TQvRun Run;
  Run.Code = RunQvbuild(Args, Out, Err, false);
  Run.Out = Drain(Out);
  Run.Err = Drain(Err);
  return Run;
}

std::string ReadBytes(const std::string& Path) {
  std::ifstream In(std::filesystem::u8path(Path), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& Path, const std::string& Bytes) {
  std::filesystem::create_directories(std::filesystem::u8path(Path).parent_path());
  std::ofstream(std::filesystem::u8path(Path), std::ios::binary) << Bytes;
}

std::string ProjectHead(const std::string& Id) {
  return "[build]\n"
         "setup = \"" QV_STUB
         "\"\n"
         "uninstaller = \"" QV_STUB
         "\"\n"
         "[product]\n"
         "id = \"" +
         Id +
         "\"\n"
         "name = \"試験\"\n";
}

std::string TQvProject::Write(const std::string& Toml) const {
  File("Project.toml", Toml);
  return FFolder / "Project.toml";
}

std::vector<TCarriedEntry> PackEntries(const std::string& PackBytes) {
  TMemoryStream Stream;
  Stream.Write(PackBytes.data(), int64_t(PackBytes.size()));
  TOxPack Pack;
  std::vector<TCarriedEntry> Entries;
  if (!Pack.LoadPackStream(&Stream)) return Entries;
  for (int I = 0; I < Pack.GetFileNum(); ++I) {
    TCarriedEntry Entry;
    Entry.Name = Pack.GetFileName(I);
    std::unique_ptr<TMemoryStream> Content(Pack.OxMakeStream(Entry.Name));
    // An entry whose stream cannot be made stays in the list with empty Bytes, so indexes still
    // match the pack's.
    if (Content) Entry.Bytes.assign(reinterpret_cast<const char*>(Content->Memory()), size_t(Content->Size()));
    TFileTime Time;
    if (Pack.GetFileTime(I, &Time)) Entry.Time = Time.Ticks();
    Entries.push_back(Entry);
  }
  Pack.EndPack();
  return Entries;
}

std::vector<TCarriedEntry> MainPackEntries(const std::string& Setup) {
  return PackEntries(CarriedPacks(Setup).PackData);
}

std::string AppendedPack(const std::string& Setup) {
  const TCarried Carried = CarriedPacks(Setup);
  return ReadBytes(Setup).substr(size_t(Carried.ImageEnd), size_t(Carried.AppendedEnd - Carried.ImageEnd));
}

std::vector<std::string> ScriptLines(const std::string& Setup) {
  std::vector<std::string> Lines;
  for (const TCarriedEntry& Entry : MainPackEntries(Setup)) {
    if (Entry.Name != "Setup.dat") continue;
    const std::string Text = os::Cp932ToUtf8(Entry.Bytes);
    size_t Pos = 0;
    // Empty lines are kept, but text after the last CR LF is dropped: "a\r\n\r\nb" gives "a" and
    // "".
    for (size_t End; (End = Text.find("\r\n", Pos)) != std::string::npos; Pos = End + 2)
      Lines.push_back(Text.substr(Pos, End - Pos));
  }
  return Lines;
}
