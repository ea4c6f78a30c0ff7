#pragma once
// TOxPack: opens, reads and writes pack files (layout in OxFormat.h).
//
// Reading: set ReadOnly (the default) and CrcMode, open with LoadPack (a
// file) or LoadPackStream (a stream the caller keeps), find entries with
// CheckFileName, get their content with OxMakeStream, GetFile,
// OxfopenToStream or the Oxf... handle functions, and close with EndPack.
//
// Writing: SetReadOnly(false) while no pack is open, then NewPack or
// LoadPack, then AddFile / AddPack / DelFile in any order, then EndPack,
// which writes the header, table and pack CRC. Until then the file on disk
// is not a valid pack.
//
// Nothing here raises to the caller except GetFile when the destination file
// cannot be created and OxfopenToStream when writing to the caller's stream
// fails (the stream's own exceptions). Everything else reports failure by
// its result. Damaged packs never make an operation read or write outside
// its buffers: they give false, null, -1 or 0.
//
// Single-threaded: a pack and its handles share one stream position.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pack/OxCrc.h"
#include "pack/OxFormat.h"
#include "platform/Component.h"
#include "platform/FileTime.h"
#include "platform/Streams.h"

// Which CRC is checked while reading.
enum TCrcMode : uint8_t {
  cmNon = 0,       // none
  cmPackAll = 1,   // the pack CRC, when the pack is opened
  cmEachFile = 2,  // an entry's CRC, whenever the entry is opened
};

// The CRC message box, shown through the application object.
inline constexpr const char* OxCrcErrorText = "Packﾌｧｲﾙが壊れています。";
inline constexpr const char* OxCrcErrorCaption = "CRCｴﾗｰ";

// Called with Progress set; the sender is the pack.
using TOxProgressEvent = std::function<void(TComponent* Sender)>;

// One open entry. Made by OxfopenComp, freed by Oxfclose of the same pack;
// valid only while that pack stays open.
struct OxFILE {
  int Index = 0;
  int64_t DataPos = 0;  // absolute position of the stored bytes: Offset + 16
  int Size = 0;         // decoded size
  int DSize = 0;        // stored size
  int Comp = 0;         // compression kind
  // The decoded content, or null for raw access to the stored bytes.
  std::unique_ptr<TMemoryStream> Stream;
  int Pos = 0;  // position within the content the handle reads

  // Bytes the handle reads: Size for stored entries and decoded content,
  // DSize for raw access to a compressed or complemented entry.
  int Limit() const { return Comp == 0 || Stream ? Size : DSize; }
};

class TOxPack : public TComponent {
public:
  explicit TOxPack(TComponent* AOwner = nullptr);
  // Finishes and closes an open pack.
  ~TOxPack() override;

  // --- Properties -------------------------------------------------------

  // True by default. While true, NewPack, AddFile, AddPack and DelFile
  // refuse. Changes only while no pack is open; ignored otherwise.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);

  TCrcMode CrcMode = cmNon;
  TOxProgressEvent OnProgress;
  // Percent 0..100, set just before each OnProgress call.
  int Progress() const { return FProgress; }

  // File name of the last successful LoadPack or NewPack; empty after
  // LoadPackStream and after EndPack.
  const std::string& PackName() const { return FPackName; }
  // OpenPack, result dropped.
  void SetPackName(const std::string& Name);
  // The entry held in FileStream (see OpenFile).
  const std::string& FileName() const { return FFileName; }
  // OpenFile, result dropped.
  void SetFileName(const std::string& Name);
  // The decoded content of FileName, owned by the pack; null when none.
  TMemoryStream* FileStream() const { return FFileStream.get(); }
  // True from a successful NewPack, LoadPack or LoadPackStream until EndPack.
  bool Opened() const { return FStream != nullptr; }

  // --- Opening and closing -------------------------------------------------

  // Opens the pack file Name (read-only, or read-write when ReadOnly is
  // false; others may read but not write it). An open pack is closed first.
  // False when the file cannot be opened or the pack is refused (see
  // LoadMain); in mode cmPackAll a CRC mismatch also shows the CRC message box.
  bool LoadPack(const std::string& Name);
  // Opens the pack that starts at position 0 of Stream, which stays the
  // caller's: EndPack does not free it. False when ReadOnly is false (a
  // caller's stream is only read), when Stream is null or the pack is refused.
  bool LoadPackStream(TStream* Stream);
  // Finishes a modified pack (header, table, pack CRC) and closes it;
  // nothing when no pack is open. Returns false when finishing could not
  // write or read back every byte (the pack is closed all the same, and the
  // file is then not a valid pack); true otherwise.
  bool EndPack();
  // A non-empty Name: LoadPack(Name). An empty one: EndPack, and true.
  bool OpenPack(const std::string& Name);
  void ClosePack();

  // Makes FileStream the decoded content of entry Name (OxMakeStream). An
  // empty Name gives true and no FileStream; an entry that cannot be read
  // gives false and an empty FileName.
  bool OpenFile(const std::string& Name);
  void CloseFile();

  // --- Entries by index, 0 .. GetFileNum() - 1 --------------------------------
  // Out-of-range indexes (negative ones too) and a closed pack give the
  // empty result: 0 or false.

  // Table records, deleted ones included.
  int GetFileNum() const;
  // Writes the display name (at most 25 bytes and a NUL) into Buffer, which
  // holds at least 26 bytes; a deleted entry gives "" and true.
  bool GetFileName(int Index, char* Buffer) const;
  // The display name; "" for a deleted entry or a bad index.
  std::string GetFileName(int Index) const;
  // Size, kind and time; a deleted entry gives 0, 0 and false.
  int GetFileSize(int Index) const;
  int GetFileComp(int Index) const;
  bool GetFileTime(int Index, TFileTime* Time) const;
  // The whole table record as read, deleted records included.
  bool GetRecord(int Index, TOxFileTable3& Record) const;
  // Whether the entry's stored bytes match its CRC. True also when there is
  // nothing to check: no pack, a bad index, a deleted entry or no CRC.
  // Shows no message.
  bool VerifyFileCrc(int Index);
  // Whether the pack CRC after the table matches header, data and table.
  // False when it does not or cannot be read. Shows no message; works in
  // every CrcMode. Packs of versions 0x0100 and 0x0200 had no pack CRC:
  // true for them. False for a pack changed since it was opened, whose file
  // is not consistent until EndPack.
  bool VerifyPackCrc();
  // The index of the entry whose display name equals Name, ignoring the case
  // of single-byte letters; -1 when none, when Name has 26 bytes or more, or
  // when no pack is open. Deleted entries are never found.
  int CheckFileName(const std::string& Name) const;

  // --- Entry content by name ------------------------------------------------

  // The decoded content in a new memory stream at position 0, owned by the
  // caller; null when the entry is missing, cannot be read, fails its CRC
  // (mode cmEachFile, after the message box) or does not decode.
  TMemoryStream* OxMakeStream(const std::string& Name);
  // Writes entry Name into the new file DestPath (created or truncated)
  // and sets its last-write time to the entry's. False when the entry is
  // missing, fails its CRC or does not decode (the file then stays as far
  // as it was written) or when the time cannot be set. Raises EFCreateError
  // when DestPath cannot be created.
  bool GetFile(const std::string& DestPath, const std::string& Name);
  // Writes entry Name to Out: decoded when Decode is true, else the stored
  // bytes as they lie in the pack. Decoded compressed or complemented
  // content is written from position 0 of Out; stored bytes at Out's
  // position. Out is left at position 0. A null Out writes nothing.
  // False like GetFile; raises when writing stored bytes to Out fails.
  bool OxfopenToStream(TStream* Out, const std::string& Name, bool Decode);

  // --- Handles --------------------------------------------------------------

  // Opens entry Name. With Decode true a compressed or complemented entry is
  // decoded whole into memory now; with Decode false, or for a stored
  // entry, the handle reads the stored bytes from the pack. Null when no
  // pack is open, the entry is missing or lies outside the data area, its
  // CRC fails (mode cmEachFile, after the message box) or it does not decode.
  OxFILE* OxfopenComp(const std::string& Name, bool Decode);
  OxFILE* Oxfopen(const std::string& Name) { return OxfopenComp(Name, true); }
  // Frees the handle; false for null.
  bool Oxfclose(OxFILE* File);
  // Reads up to Count whole items of Size bytes at the handle's position,
  // never past its limit. Returns the items read: 0 when none fit, when
  // Size is 0, or when the pack stream delivered fewer bytes (the position
  // then moves all the same).
  unsigned Oxfread(void* Buffer, unsigned Size, unsigned Count, OxFILE* File);
  // Origin 0: Offset from the start, 1: from Pos, 2: from the limit; any other
  // origin leaves Pos. Pos is then clamped to 0 .. limit. False only for no
  // pack or a null handle.
  bool Oxfseek(OxFILE* File, int Offset, int Origin);
  bool Oxfgetpos(OxFILE* File, int* Pos);
  bool Oxfsetpos(OxFILE* File, const int* Pos);  // clamped like Oxfseek
  int Oxfsize(OxFILE* File) const;               // Size; 0 for no pack or null
  int Oxdsize(OxFILE* File) const;               // DSize; 0 for no pack or null
  int OxIsComp(OxFILE* File) const;              // Comp; 0 for no pack or null
  bool OxIsCrc(OxFILE* File) const;              // the record has a CRC
  uint16_t OxGetCrc(OxFILE* File) const;         // the record's CRC, or 0
  bool OxGetFileTime(OxFILE* File, TFileTime* Time) const;

  // --- Writing ----------------------------------------------------------------

  // Creates (or truncates) the file Name as a new empty pack of version
  // 0x0300. False when ReadOnly or the file cannot be created (no message).
  bool NewPack(const std::string& Name);
  // AddFile with kind ckQuorrel (Compress) or ckNon, smaller-only.
  bool AddFile(const std::string& Name, const std::string& SrcPath, bool Compress);
  // Adds the file SrcPath as entry Name, stored as Kind (0..5; 4 and 5 are
  // recorded as 2). With SmallerOnly a compressed result that is not
  // smaller than the file is dropped and the file stored as kind 0; so is
  // one whose encoding fails. An empty file is stored as kind 0.
  // False when ReadOnly or no pack is open (no message), and on these errors,
  // each shown once through Application->ShowException and kept in
  // LastError(): a name already present, empty or over 25 bytes
  // ("ファイル名" + Name + "が不正です。"), a source or temporary file that
  // cannot be opened ("ファイル" + path + "が開けません。"), no free
  // temporary name ("テンポラリファイルが作れません。"). Also false, with
  // no message, when the bytes cannot all be written into the pack. On
  // every failure the table is unchanged, and the temporary file is gone.
  bool AddFile(const std::string& Name, const std::string& SrcPath, int Kind, bool SmallerOnly);
  // The message of the last AddFile call when it failed with one; empty
  // when that call succeeded or failed without a message.
  const std::string& LastError() const { return FLastError; }
  // Copies entry SrcName of the other pack Src, stored bytes as they are
  // (kind, sizes and time kept, CRC recomputed), as entry Name. False, with
  // no message, when ReadOnly, no pack is open, Name is present, empty or
  // 26 bytes or more, the source entry cannot be opened (its CRC check in
  // Src's mode cmEachFile shows the message box) or the copy falls short.
  bool AddPack(const std::string& Name, TOxPack* Src, const std::string& SrcName);
  // Marks entry Name deleted: its record loses its name; the data stays.
  // False when ReadOnly, no pack is open or the entry is missing.
  bool DelFile(const std::string& Name);

  // Reserves a temporary file name "<temp folder>OxTmp%03d.OxPack", the
  // first of 000 to 999 that is free, by creating it empty: two writers,
  // in this process or another, never get the same name. The caller deletes
  // the file. False when the folder is unknown, a file cannot be created
  // there, or all names are taken.
  bool MakeTempFile(std::string& Name) const;

  // --- Shared steps (public for the tool and the tests) -------------------

  // Complements Count bytes in place.
  static void NotCoding(void* Buffer, int Count);
  // Decodes DSize stored bytes from In's position to Size bytes at Out's
  // position with codec number Codec (0 Quorrel, any other Brenvik). True
  // when the decoder delivered all Size bytes.
  bool FileDecode(TStream* Out, TStream* In, int Size, int DSize, int Codec);
  // Encodes Size bytes from In's position to Out's position with codec
  // number Codec (0 Quorrel, 1 Brenvik, 2 Brenvik LE, other Brenvik Mini),
  // within twice Size. The compressed size, or 0 on failure.
  int FileEncode(TStream* Out, TStream* In, int Size, int Codec);

private:
  // Reads header and table of FStream, checking the pack CRC in cmPackAll.
  bool LoadMain();
  // Writes header, table and pack CRC; false when a transfer fell short.
  bool FinishPack();
  // CRC over the Total bytes from position 0, 1 MiB at a time, reporting
  // progress. False when the stream delivers fewer bytes.
  bool PackCrcPass(int64_t Total, uint16_t& Crc);
  // 16 + DataSize + 48 * FileNum: where the pack CRC lies.
  int64_t TableEnd() const;
  const TOxFileTable3* Record(int Index) const;
  // The CRC of Count bytes at Pos of the pack stream, 32 KiB at a time;
  // false when they cannot all be read.
  bool StoredCrc(int64_t Pos, int Count, uint16_t& Crc);
  // Builds the handle and checks the CRC in cmEachFile; null on failure.
  std::unique_ptr<OxFILE> OpenHandle(const std::string& Name);
  void ShowCrcError() const;
  void DoProgress(int Percent);

  bool StreamRead(TStream* Stream, void* Buffer, int Count);
  bool StreamWrite(TStream* Stream, const void* Buffer, int Count);
  // Copies Count bytes from In to Out 32 KiB at a time, complementing them
  // on the way when asked; Crc gets the CRC of the bytes written. False
  // when a read or write fell short.
  bool FileCopy(TStream* Out, TStream* In, int Count, bool Complement, uint16_t& Crc);
  bool PackCopy(TStream* Out, TOxPack* Src, OxFILE* File, int Count, uint16_t& Crc);
  // The loop behind both: ReadChunk fills the buffer with the next N bytes.
  bool CopyInChunks(TStream* Out, int Count, bool Complement, uint16_t& Crc,
                    const std::function<bool(uint8_t*, int)>& ReadChunk);
  // Zero bytes from DSize up to the next multiple of 16; the padded size.
  bool WritePadding(int DSize, int& Padded);
  // Appends Record at 16 + DataSize with Padded bytes of data.
  void AppendRecord(const TOxFileTable3& Record, int Padded);
  // Name checks shared by AddFile and AddPack.
  bool NameIsFree(const std::string& Name) const;

  bool CallBackRead(unsigned char* Buffer, int Count);
  bool CallBackWrite(unsigned char* Buffer, int Count);
  void CallBackProgress(int Percent);

  bool FReadOnly = true;
  int FProgress = 0;
  std::string FPackName;
  std::string FFileName;
  std::unique_ptr<TMemoryStream> FFileStream;
  std::string FLastError;

  TStream* FStream = nullptr;  // the pack stream; null while closed
  bool FExternalStream = false;  // FStream is the caller's
  TOxPackHeader FHeader;
  std::vector<TOxFileTable3> FTable;
  // Upper-cased display name -> first live record of that name, so a lookup
  // does not walk the whole table; rebuilt when records change.
  mutable std::unordered_map<std::string, int> FNameIndex;
  mutable bool FNameIndexValid = false;
  bool FModified = false;
  int FDiskRecordSize = OxTable3Size;  // record size of the table on disk
  TCrcCheck FCrc;
  int FLastCount = 0;  // bytes moved by the last StreamRead or StreamWrite
  TStream* FReadStream = nullptr;   // behind CallBackRead during a codec call
  TStream* FWriteStream = nullptr;  // behind CallBackWrite during a codec call
};

// The CRC of Count bytes from Stream's position, 32 KiB at a time, stored
// through Result only when all bytes could be read. Returns whether they could.
bool CrcStream(TStream* Stream, int Count, uint16_t* Result);
