/*
 * Checks a finished installer by reading it as the installer would. TVerifier::Run finds the
 * executable, opens its main pack, reads the script Setup.dat from it, opens the data packs that
 * the script's header calls for and compares each file record with them. Damage that leaves the
 * rest readable is counted by Problem and the check goes on; a pack or script that cannot be
 * loaded ends it with false. A file that cannot be opened is thrown as EQvError. The counter and
 * the list of data packs belong to one run.
 */
#include "Verify.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "Exception.h"
#include "Files.h"
#include "Oxpack.h"
#include "PackData.h"
#include "os/System.h"

namespace fs = std::filesystem;

namespace {

// A file stream over [Start, End) of a file: the data pack appended to a
// self-extracting installer, which ends where a signed one's certificate
// table begins. Read as the installer reads it.
class TTailStream : public TFileStream {
public:
  // The constructor does not move to Start, so a Seek has to come before the first Read.
  TTailStream(const std::string& Path, int64_t Start, int64_t End)
      : TFileStream(Path, fmOpenRead | fmShareDenyWrite), FStart(Start), FEnd(End) {}
  int64_t Read(void* Buffer, int64_t Count) override {
    // Asks the base class for the position, since this class's Seek would return it relative to
    // FStart while FEnd counts from the file's beginning. At or past FEnd nothing is left and the
    // read gets 0 bytes.
    const int64_t Left = std::max<int64_t>(0, FEnd - TFileStream::Seek(0, soFromCurrent));
    return TFileStream::Read(Buffer, std::min(Count, Left));
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    // Offsets from either end become absolute ones, and the result is made relative again. With
    // the range 1000 to 5000, seeking -100 from the end goes to byte 4900 of the file and returns
    // 3900. A negative result is passed on unchanged.
    if (Origin != soFromCurrent) Offset += Origin == soFromBeginning ? FStart : FEnd;
    const int64_t Position = TFileStream::Seek(Offset, Origin == soFromCurrent ? soFromCurrent : soFromBeginning);
    return Position < 0 ? Position : Position - FStart;
  }

private:
  int64_t FStart, FEnd;
};

// One pack of the installer, opened read-only.
struct TCheckedPack {
  std::string Shown;  // "disk2/Data2.pak", "the data pack appended to Setup.exe"
  // Declared before Pack so that it is destroyed after it: Pack is loaded from this stream through
  // a plain pointer.
  std::unique_ptr<TStream> Stream;
  TOxPack Pack;
};

// The first byte of a double-byte Shift-JIS character. The half-width katakana, 0xA1 to 0xDF, lie
// between the two ranges and are single bytes.
bool IsLeadByte(unsigned char Byte) { return (Byte >= 0x81 && Byte <= 0x9F) || (Byte >= 0xE0 && Byte <= 0xFC); }

// A file record as the installer reads it: the entry before the first "=",
// the size after the last ":" (two characters at least), searched by
// Shift-JIS characters.
bool ParseFileRecord(const std::string& Line, std::string& Entry, std::string& Destination, int64_t& Size) {
  size_t Equals = std::string::npos, Colon = std::string::npos;
  for (size_t I = 0; I < Line.size(); I += IsLeadByte(static_cast<unsigned char>(Line[I])) ? 2 : 1) {
    if (Line[I] == '=' && Equals == std::string::npos) Equals = I;
    if (Line[I] == ':') Colon = I;
  }
  if (Equals == std::string::npos || Colon == std::string::npos) return false;
  // Two characters stand before the entry, and neither the entry nor the destination may be empty.
  // In "xxa.txt=b.txt:12" the "=" is at 7 and the last ":" at 13, which gives "a.txt", "b.txt" and
  // 12. Ending in ":5" instead, the line is refused for its single digit.
  if (Equals < 3 || Colon <= Equals + 1 || Colon + 2 >= Line.size()) return false;
  Entry = Line.substr(2, Equals - 2);
  Destination = Line.substr(Equals + 1, Colon - Equals - 1);
  const std::string Digits = Line.substr(Colon + 1);
  // Anything but digits gives -1 and still counts as a record, so it is the comparison with the
  // stored size that brings it to light.
  Size = Digits.find_first_not_of("0123456789") == std::string::npos ? std::stoll(Digits) : -1;
  return true;
}

// Splits at CR, LF or CR LF. Empty lines are kept because the header is read by line number: "a",
// CR LF, CR LF, "b" gives three lines. A break at the very end adds no empty line.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Result;
  size_t Pos = 0;
  while (Pos < Text.size()) {
    size_t End = Text.find_first_of("\r\n", Pos);
    if (End == std::string::npos) End = Text.size();
    Result.push_back(Text.substr(Pos, End - Pos));
    Pos = End + (Text.compare(End, 2, "\r\n") == 0 ? 2 : 1);
  }
  return Result;
}

// Made for a single Run, since problems and data packs add up in the object.
class TVerifier {
public:
  TVerifier(std::FILE* Out, std::FILE* Err) : FOut(Out), FErr(Err) {}

  bool Run(const std::string& Target) {
    const std::string Setup = FindSetup(Target);
    // Joining with an empty name leaves a separator at the end, or an empty string for a bare
    // "Setup.exe", so file names can simply be appended.
    const std::string Folder = Utf8FromPath(PathFromUtf8(Setup).parent_path() / "");
    const TCarried Carried = CarriedPacks(Setup);
    std::unique_ptr<TCheckedPack> Main;
    // The resource comes first; a Setup.pak beside the executable is looked at only when there is
    // none.
    if (Carried.HasPackData) {
      auto Stream = std::make_unique<TMemoryStream>();
      Stream->Write(Carried.PackData.data(), int64_t(Carried.PackData.size()));
      Main = Open("the main pack (the PACKDATA resource)", std::move(Stream));
    } else if (fs::exists(PathFromUtf8(Folder + "Setup.pak"))) {
      Main = OpenFile("Setup.pak", Folder + "Setup.pak");
    } else {
      Problem(Setup + " carries no main pack (no PACKDATA resource, no Setup.pak beside it)");
      return false;
    }
    // Open has already reported why.
    if (!Main) return false;
    CheckCrcs(*Main);

    std::unique_ptr<TMemoryStream> ScriptStream(Main->Pack.OxMakeStream("Setup.dat"));
    if (!ScriptStream) {
      Problem(Main->Shown + ": no readable entry 'Setup.dat'");
      return false;
    }
    const std::string Script(reinterpret_cast<const char*>(ScriptStream->Memory()), size_t(ScriptStream->Size()));
    const std::vector<std::string> Script42 = Lines(Script);
    if (Script42.size() < 42 || Script42[1].empty() ||
        Script42[1].find_first_not_of("0123456789") != std::string::npos) {
      Problem(Main->Shown + ": 'Setup.dat' does not load: it needs 42 header lines, line 1 a number");
      return false;
    }
    const bool SelfExtract = Script42[2] != "0" && !Script42[2].empty();
    std::fprintf(FOut, "%s: %s installer of \"%s\" (%s) %s.%s\n", Setup.c_str(),
                 SelfExtract ? "self-extracting" : "multi-disk", os::Cp932ToUtf8(Script42[3]).c_str(),
                 os::Cp932ToUtf8(Script42[0]).c_str(), Script42[6].c_str(), Script42[7].c_str());
    if (Carried.CertificateSize != 0)
      std::fprintf(FOut, "  signed: a certificate table of %lld bytes (osslsigncode verify checks it)\n",
                   static_cast<long long>(Carried.CertificateSize));
    Report(*Main);
    // Only a note: it does not count as a problem, so the installer can still be sound.
    if (Main->Pack.CheckFileName("Uninst.exe") < 0)
      std::fprintf(FOut, "  note: the main pack has no Uninst.exe: no uninstaller is installed\n");

    if (SelfExtract) {
      // The data pack is what lies between the end of the program's image and the end of the
      // appended data; no bytes there means no pack.
      if (Carried.ImageEnd >= Carried.AppendedEnd) {
        Problem(Setup + ": no data pack is appended to the executable");
        return false;
      }
      auto Stream = std::make_unique<TTailStream>(Setup, Carried.ImageEnd, Carried.AppendedEnd);
      if (auto Data =
              Open("the data pack appended to " + Utf8FromPath(PathFromUtf8(Setup).filename()), std::move(Stream)))
        FData.push_back(std::move(Data));
      else
        return false;
    } else {
      // Each pack is looked for beside Setup.exe, then in its own disk folder next to this one.
      // The first number found in neither place ends the search, so with disks 1 and 3 only the
      // first is opened, and records whose entries are only on disk 3 are reported later.
      for (int Disk = 1;; ++Disk) {
        const std::string Name = "Data" + std::to_string(Disk) + ".pak";
        const std::string Sibling = "../disk" + std::to_string(Disk) + "/" + Name;
        std::unique_ptr<TCheckedPack> Data;
        if (fs::exists(PathFromUtf8(Folder + Name)))
          Data = OpenFile(Name, Folder + Name);
        else if (fs::exists(PathFromUtf8(Folder + Sibling)))
          Data = OpenFile("disk" + std::to_string(Disk) + "/" + Name, Folder + Sibling);
        else
          break;
        if (!Data) return false;
        FData.push_back(std::move(Data));
      }
      if (FData.empty()) {
        Problem(Folder + "Data1.pak does not exist");
        return false;
      }
    }
    // All packs are open by now, so a damaged one does not keep the others from being checked.
    for (const auto& Data : FData) {
      CheckCrcs(*Data);
      Report(*Data);
    }
    CheckRecords(std::vector<std::string>(Script42.begin() + 42, Script42.end()), Script42[1]);
    // With no problems the format takes no arguments and the extra ones are ignored.
    std::fprintf(FOut, FProblems == 0 ? "sound\n" : "%d problem%s\n", FProblems, FProblems == 1 ? "" : "s");
    return FProblems == 0;
  }

private:
  // A target that is no folder is returned untested, and opening it shows whether it can be read.
  // In a folder, the multi-disk layout is tried before a Setup.exe at the top.
  std::string FindSetup(const std::string& Target) {
    const fs::path Path = PathFromUtf8(Target);
    std::error_code Error;
    if (!fs::is_directory(Path, Error)) return Target;
    for (const char* Candidate : {"disk1/Setup.exe", "Setup.exe"})
      if (fs::is_regular_file(Path / Candidate, Error)) return Utf8FromPath(Path / Candidate);
    throw EQvError(Target + " holds no Setup.exe nor disk1/Setup.exe");
  }

  // Takes over the stream and keeps it with the pack. A null result means the problem is already
  // reported, so callers just stop.
  std::unique_ptr<TCheckedPack> Open(const std::string& Shown, std::unique_ptr<TStream> Stream) {
    auto Pack = std::make_unique<TCheckedPack>();
    Pack->Shown = Shown;
    Pack->Stream = std::move(Stream);
    if (!Pack->Pack.LoadPackStream(Pack->Stream.get())) {
      Problem(Shown + " is no pack (its header is damaged or of an unknown version)");
      return nullptr;
    }
    return Pack;
  }

  std::unique_ptr<TCheckedPack> OpenFile(const std::string& Shown, const std::string& Path) {
    std::unique_ptr<TStream> Stream;
    try {
      Stream = std::make_unique<TFileStream>(Path, fmOpenRead | fmShareDenyWrite);
    } catch (const Exception&) {
      throw EQvError("cannot read " + Path);
    }
    return Open(Shown, std::move(Stream));
  }

  // Goes through all entries even after a mismatch, so one run names every damaged file.
  void CheckCrcs(TCheckedPack& P) {
    if (!P.Pack.VerifyPackCrc())
      Problem(P.Shown + ": the pack CRC does not match: its header, table or padding is damaged");
    for (int I = 0; I < P.Pack.GetFileNum(); ++I)
      if (!P.Pack.VerifyFileCrc(I))
        Problem(P.Shown + ": entry '" + os::Cp932ToUtf8(P.Pack.GetFileName(I)) + "' is damaged (CRC mismatch)");
  }

  void Report(TCheckedPack& P) {
    int64_t Size = 0;
    for (int I = 0; I < P.Pack.GetFileNum(); ++I) Size += P.Pack.GetFileSize(I);
    std::fprintf(FOut, "  %s: %d entries, %lld bytes\n", P.Shown.c_str(), P.Pack.GetFileNum(),
                 static_cast<long long>(Size));
  }

  // Walks the records as the installer's run does: an entry missing from the
  // current disk is looked for in the next one only.
  void CheckRecords(const std::vector<std::string>& Records, const std::string& TotalLine) {
    // Moves only forward. Once an entry was found on disk 2, a later record whose entry is only on
    // disk 1 is reported, though the file exists. Run makes sure there is at least one pack, so
    // the first index is valid.
    size_t Current = 0;
    int64_t Total = 0;
    int Files = 0;
    for (size_t I = 0; I < Records.size(); ++I) {
      const std::string& Line = Records[I];
      if (Line.empty() || Line[0] == 'D') continue;
      // Counts from the first line after the header and includes the lines skipped above.
      const std::string Where = "Setup.dat record " + std::to_string(I + 1);
      std::string Entry, Destination;
      int64_t Size = 0;
      if (!ParseFileRecord(Line, Entry, Destination, Size)) {
        Problem(Where + " '" + os::Cp932ToUtf8(Line) +
                "' is no file record the installer reads: nothing is installed for it");
        continue;
      }
      const std::string Shown = "'" + os::Cp932ToUtf8(Entry) + "'";
      int Index = FData[Current]->Pack.CheckFileName(Entry);
      if (Index < 0 && Current + 1 < FData.size()) {
        Index = FData[Current + 1]->Pack.CheckFileName(Entry);
        // Only a hit moves on to the next disk; after a miss the following record is again looked
        // for in the same one.
        if (Index >= 0) ++Current;
      }
      if (Index < 0) {
        Problem(Where + ": entry " + Shown + " is not in " + FData[Current]->Shown +
                (Current + 1 < FData.size() ? " nor in " + FData[Current + 1]->Shown : ""));
        continue;
      }
      const int Stored = FData[Current]->Pack.GetFileSize(Index);
      if (Size != Stored)
        Problem(Where + ": entry " + Shown + " of " + FData[Current]->Shown + " holds " + std::to_string(Stored) +
                " bytes, the record says " + std::to_string(Size));
      // Adds the record's size, not the stored one, because the header's total is compared with
      // the records. A wrong size is thus reported once, not a second time through the sum.
      Total += Size;
      ++Files;
    }
    // Compared as text, so a total with leading zeros, such as "04096" for 4096, is a mismatch.
    if (std::to_string(Total) != TotalLine)
      Problem("Setup.dat line 1 says " + TotalLine + " bytes in all, the records " + std::to_string(Total));
    std::fprintf(FOut, "  %d files, %lld bytes\n", Files, static_cast<long long>(Total));
  }

  void Problem(const std::string& Text) {
    ++FProblems;
    std::fprintf(FErr, "qvbuild verify: %s\n", Text.c_str());
  }

  std::FILE* FOut;
  std::FILE* FErr;
  int FProblems = 0;
  std::vector<std::unique_ptr<TCheckedPack>> FData;
};

}  // namespace

bool VerifyInstaller(const std::string& Target, std::FILE* Out, std::FILE* Err) {
  return TVerifier(Out, Err).Run(Target);
}
