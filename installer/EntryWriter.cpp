#include "EntryWriter.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "OxCodecs.h"
#include "Oxpack.h"
#include "Streams.h"
#include "SysUtils.h"
#include "os/Files.h"
#include "os/Install.h"
#include "os/NewFile.h"

namespace {

// Stored and complemented entries are copied in pieces of this size: large
// enough that the calls cost nothing beside the bytes, small enough that the
// progress moves several times a second on the slowest disk.
constexpr int CopyChunk = 0x100000;
// A folder where this many names in a row are taken is not one to write in.
constexpr int NameTries = 1000;

// The stored bytes of an entry, read in order through a raw handle, with
// their CRC and the caller's progress.
class TStoredBytes {
public:
  TStoredBytes(TOxPack& Pack, OxFILE& File, const TCrcCheck& Crc, const TEntryProgress& Progress)
      : FPack(Pack), FFile(File), FCrcCheck(Crc), FProgress(Progress) {}

  bool Read(unsigned char* Buffer, int Count) {
    if (FStopped || FPack.Oxfread(Buffer, unsigned(Count), 1, &FFile) != 1) return false;
    FCrc = FCrcCheck.UpDateCrc(FCrc, Buffer, Count);
    FDone += Count;
    if (!FProgress(FDone, FFile.Limit())) FStopped = true;
    return !FStopped;
  }
  bool Stopped() const { return FStopped; }
  uint16_t Crc() const { return FCrc; }

private:
  TOxPack& FPack;
  OxFILE& FFile;
  const TCrcCheck& FCrcCheck;
  const TEntryProgress& FProgress;
  uint16_t FCrc = CrcStart;
  int64_t FDone = 0;
  bool FStopped = false;
};

// The decoded content going to the temporary file.
class TContent {
public:
  explicit TContent(TFileStream& Out) : FOut(Out) {}

  bool Write(unsigned char* Buffer, int Count) {
    if (FFailed || FOut.Write(Buffer, Count) != Count) FFailed = true;
    FWritten += FFailed ? 0 : Count;
    return !FFailed;
  }
  bool Failed() const { return FFailed; }
  int64_t Written() const { return FWritten; }

private:
  TFileStream& FOut;
  int64_t FWritten = 0;
  bool FFailed = false;
};

// The entry's content from its stored bytes: through its codec, or copied
// (complemented for ckNot). False when the source or the sink gave out.
bool Decode(const TOxFileTable3& Record, int Limit, TStoredBytes& Source, TContent& Sink) {
  if (IsCompressedKind(Record.Comp)) {
    // A decoder given no input reports success without writing: the size check tells.
    if (Record.DSize == 0) return true;
    return CodecDecode(KindToCodec(Record.Comp), Record.DSize, Record.Size,
                       TCodecIOCallBack::Bind<&TStoredBytes::Read>(Source),
                       TCodecIOCallBack::Bind<&TContent::Write>(Sink), TCodecProgressCallBack());
  }
  std::vector<unsigned char> Buffer(size_t(std::min(Limit, CopyChunk)));
  for (int Left = Limit; Left > 0;) {
    const int N = std::min(Left, CopyChunk);
    if (!Source.Read(Buffer.data(), N)) return false;
    if (Record.Comp == ckNot) TOxPack::NotCoding(Buffer.data(), N);
    if (!Sink.Write(Buffer.data(), N)) return false;
    Left -= N;
  }
  return true;
}

}  // namespace

const std::string& TEntryWriter::WorkFolder(const std::string& Folder) {
  auto Known = FWorkFolders.find(Folder);
  if (Known != FWorkFolders.end()) return Known->second;
  const std::string Work = Folder + "~oxinst.tmp";
  std::string Chosen = Folder;
  if (os::CreateFolder(Work)) {
    FMadeFolders.push_back(Work);
    Chosen = Work + "\\";
  } else {
    // One left by a run that could not finish serves as well.
    const uint32_t Attributes = os::GetPathAttributes(Work);
    if (Attributes != os::InvalidFileAttributes && (Attributes & os::faDirectory) != 0) Chosen = Work + "\\";
  }
  return FWorkFolders.emplace(Folder, Chosen).first->second;
}

void TEntryWriter::Finish() {
  for (auto Folder = FMadeFolders.rbegin(); Folder != FMadeFolders.rend(); ++Folder) os::RemoveFolder(*Folder);
  FMadeFolders.clear();
  FWorkFolders.clear();
}

std::string TEntryWriter::NextName(const std::string& Folder, const char* Ext) {
  char Name[32];
  std::snprintf(Name, sizeof Name, "~ox%05u.%s", FNumber++ % 100000, Ext);
  return Folder + Name;
}

TWriteResult TEntryWriter::Write(TOxPack& Pack, const std::string& Name, const std::string& Dest,
                                 const TEntryProgress& Progress, std::string& Backup) {
  Backup.clear();
  TOxFileTable3 Record{};
  if (!Pack.GetRecord(Pack.CheckFileName(Name), Record)) return wrDamaged;
  // A raw handle: the stored bytes pass here once, for the CRC and the decoder.
  auto Close = [&Pack](OxFILE* Handle) { Pack.Oxfclose(Handle); };
  std::unique_ptr<OxFILE, decltype(Close)> File(Pack.OxfopenComp(Name, false), Close);
  if (!File) return wrDamaged;  // its bytes lie outside the data area, or its sizes disagree

  // The temporary file stays open from its making to its renaming: under
  // Wine every opening of a file costs more than writing a small one.
  const std::string& Work = WorkFolder(ExtractFilePath(Dest));
  std::unique_ptr<TFileStream> Out;
  for (int Try = 0; !Out; ++Try) {
    const std::string Candidate = NextName(Work, "tmp");
    os::TFileHandle Handle = os::InvalidFileHandle;
    const os::TNewFileResult Made = os::FileCreateNewOpen(Candidate, Handle);
    if (Made == os::nfCreated) {
      Out = std::make_unique<TFileStream>(Handle, Candidate);
    } else if (Made == os::nfFailed || Try == NameTries) {
      return wrCannotCreate;
    }
  }

  TWriteResult Result = wrDamaged;
  try {
    TStoredBytes Source(Pack, *File, FCrc, Progress);
    TContent Sink(*Out);
    const bool Decoded = Decode(Record, File->Limit(), Source, Sink);
    const bool Sound =
        Decoded && Sink.Written() == Record.Size && (Record.IsCrc == 0 || Source.Crc() == Record.Crc);
    if (Source.Stopped()) {
      Result = wrStopped;
    } else if (Sink.Failed() || (Decoded && !os::FileSetLastWriteTime(Out->Handle(), Record.Time))) {
      Result = wrCannotWrite;
    } else if (Sound) {
      Result = Place(*Out, Dest, Backup);
    }
  } catch (const std::exception&) {
    Result = wrCannotWrite;  // no buffer was had
  }
  if (Result != wrWritten) {
    const std::string Temp = Out->FileName();
    Out.reset();  // Windows deletes no file that is open
    os::FileDelete(Temp);
  }
  return Result;
}

TWriteResult TEntryWriter::Place(TFileStream& Temp, const std::string& Dest, std::string& Backup) {
  if (Temp.Rename(Dest)) return wrWritten;
  // Dest is taken: by a file the user had, or one an earlier record wrote.
  const uint32_t Attributes = os::GetPathAttributes(Dest);
  if (Attributes != os::InvalidFileAttributes && (Attributes & os::faDirectory) == 0) {
    const std::string& Work = WorkFolder(ExtractFilePath(Dest));
    for (int Try = 0; Try < NameTries && Backup.empty(); ++Try) {
      const std::string Candidate = NextName(Work, "bak");
      if (os::FileRename(Dest, Candidate)) {
        Backup = Candidate;
      } else if (os::GetPathAttributes(Candidate) == os::InvalidFileAttributes) {
        break;  // not a name that is taken: the file cannot be moved
      }
    }
    if (!Backup.empty()) {
      if (Temp.Rename(Dest)) return wrWritten;
      os::FileRename(Backup, Dest);
      Backup.clear();
    }
  }
  return wrCannotCreate;
}
