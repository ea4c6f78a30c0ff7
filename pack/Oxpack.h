#pragma once
// TOxPack: opens, reads and writes pack files (the layout is in OxFormat.h).
//
// Reading: keep ReadOnly (the default), set CrcMode, open with LoadPack or
// LoadPackStream, find entries with CheckFileName, get their content with
// OxMakeStream, GetFile, OxfopenToStream or the Oxf... handles, close with
// EndPack. Writing: SetReadOnly(false) while closed, NewPack or LoadPack,
// AddFile / AddPack / DelFile in any order, then EndPack, which writes the
// header, table and pack CRC; until then the file is not a valid pack.
//
// Failure: every call reports it by its result (false, null, -1 or 0), and
// nothing raises to the caller except GetFile and OxfopenToStream where said.
// Bad input: a damaged or crafted pack never makes a call read or write
// outside its buffers; it is refused, or its entry fails to open.
// Messages: only the CRC message box (OxCrcErrorText) and AddFile's errors.
// Progress: copies, codec runs and CRC passes report 0, then percentages,
// through OnProgress; a call made of several of them restarts at 0 for each.
// Single-threaded: a pack and its handles share one stream position.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Component.h"
#include "FileTime.h"
#include "OxCrc.h"
#include "OxEncodedFile.h"
#include "OxFormat.h"
#include "Streams.h"

// Which CRC is checked while reading.
enum TCrcMode : uint8_t {
  cmNon = 0,       // none
  cmPackAll = 1,   // the pack CRC, when the pack is opened
  cmEachFile = 2,  // an entry's CRC, whenever the entry is opened
};

// The CRC message box, shown through the application object.
inline constexpr const char* OxCrcErrorText = "Packﾌｧｲﾙが壊れています。";
inline constexpr const char* OxCrcErrorCaption = "CRCｴﾗｰ";

// Entries up to 1 MiB are compressed in memory by default. Their encoded
// bytes stay within the output limit of twice the entry, 2 MiB, less than the
// block sorter's own buffers; and from 1 MiB on, the temporary file's create,
// write and delete cost next to nothing beside coding that much.
inline constexpr int OxMemoryEncodeLimit = 0x100000;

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

  // True by default; while true NewPack, AddFile, AddPack and DelFile refuse.
  // Changes only while no pack is open.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);

  TCrcMode CrcMode = cmNon;
  TOxProgressEvent OnProgress;
  // Percent 0..100, set just before each OnProgress call.
  int Progress() const { return FProgress; }

  // File of the last successful LoadPack or NewPack; empty after
  // LoadPackStream and EndPack. SetPackName is OpenPack, result dropped.
  const std::string& PackName() const { return FPackName; }
  void SetPackName(const std::string& Name);
  // The entry held in FileStream. SetFileName is OpenFile, result dropped.
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Name);
  // The decoded content of FileName, owned by the pack; null when none.
  TMemoryStream* FileStream() const { return FFileStream.get(); }
  // True from a successful NewPack, LoadPack or LoadPackStream until EndPack.
  bool Opened() const { return FStream != nullptr; }

  // --- Opening and closing ----------------------------------------------

  // Opens the pack file Name, read-write when ReadOnly is false (others may
  // read it, not write it); an open pack is closed first. False, with no
  // message, when the file cannot be opened, its header is short, its version
  // unknown or its data area and table are cut short; false after the CRC
  // message box when the pack CRC fails in mode cmPackAll.
  bool LoadPack(const std::string& Name);
  // Opens the pack at position 0 of Stream, which stays the caller's. False
  // like LoadPack, and also when ReadOnly is false or Stream is null.
  bool LoadPackStream(TStream* Stream);
  // Finishes a modified pack and closes it; nothing when closed. False when
  // finishing could not write or read back every byte: the pack is closed all
  // the same and its file is then not a valid pack.
  bool EndPack();
  // A non-empty Name: LoadPack(Name). An empty one: EndPack, and true.
  bool OpenPack(const std::string& Name);
  void ClosePack();

  // Makes FileStream the content of entry Name (OxMakeStream). True with no
  // FileStream for an empty Name; false, FileName empty, when it cannot be read.
  bool OpenFile(const std::string& Name);
  void CloseFile();

  // --- Entries by index, 0 .. GetFileNum() - 1 --------------------------
  // A bad index (negative too) or a closed pack gives 0 or false.

  // Table records, deleted ones included.
  int GetFileNum() const;
  // The display name (at most 25 bytes and a NUL) into Buffer, which holds
  // 26 bytes; "" and true for a deleted entry.
  bool GetFileName(int Index, char* Buffer) const;
  // The display name; "" for a deleted entry or a bad index.
  std::string GetFileName(int Index) const;
  // Size, kind and time; 0, 0 and false for a deleted entry.
  int GetFileSize(int Index) const;
  int GetFileComp(int Index) const;
  bool GetFileTime(int Index, TFileTime* Time) const;
  // The whole record as read, deleted ones included.
  bool GetRecord(int Index, TOxFileTable3& Record) const;
  // Whether the entry's stored bytes match its CRC; true also when there is
  // nothing to check (no pack, bad index, deleted entry, no CRC). No message.
  bool VerifyFileCrc(int Index);
  // Whether the pack CRC matches header, data and table, in any CrcMode,
  // with no message. True for versions 0x0100 and 0x0200, which had none;
  // false when it cannot be read and for a pack changed since it was opened.
  bool VerifyPackCrc();
  // The first live entry whose display name equals Name, ignoring the case
  // of single-byte letters; -1 when none, for 26 bytes or more, or when closed.
  int CheckFileName(const std::string& Name) const;
  // Whether the stored bytes of record Index overlap those of another
  // record, deleted ones included. No writer of the format makes such
  // records (each entry's bytes are appended after the last), so they come
  // from damage, or from a pack made to decode to far more than it holds:
  // such an entry is not read (see below). False for a bad index.
  bool SharesStoredBytes(int Index) const;

  // --- Entry content by name --------------------------------------------
  // Each fails when the entry is missing, lies outside the data area, shares
  // stored bytes with another record (SharesStoredBytes), fails its CRC
  // (mode cmEachFile, after the CRC message box) or does not decode.

  // The content in a new memory stream at position 0, owned by the caller;
  // null on failure.
  TMemoryStream* OxMakeStream(const std::string& Name);
  // Writes the content into the new file DestPath (created or truncated) and
  // gives it the entry's last-write time. False for a missing entry (no file
  // is made), on the failures above (the file stays as far as it was written)
  // and when the time cannot be set. Raises EFCreateError when DestPath
  // cannot be created, and the stream's error when writing a stored entry fails.
  bool GetFile(const std::string& DestPath, const std::string& Name);
  // Writes the entry to Out: the content when Decode is true, else the stored
  // bytes. Decoded content goes to Out from position 0, stored bytes to Out's
  // position; Out is left at 0, and a null Out gets nothing. False on failure;
  // raises Out's error when writing stored bytes to it fails.
  bool OxfopenToStream(TStream* Out, const std::string& Name, bool Decode);

  // --- Handles ------------------------------------------------------------

  // Opens entry Name. With Decode a compressed or complemented entry is
  // decoded whole into memory now; otherwise the handle reads the stored
  // bytes from the pack. Null when closed and on the failures above.
  OxFILE* OxfopenComp(const std::string& Name, bool Decode);
  OxFILE* Oxfopen(const std::string& Name) { return OxfopenComp(Name, true); }
  // Frees the handle; false for null.
  bool Oxfclose(OxFILE* File);
  // Reads up to Count whole items of Size bytes at the handle's position,
  // never past its limit. The items read: 0 when none fit, for Size 0, and
  // when the pack stream delivered fewer bytes (the position moves anyway).
  unsigned Oxfread(void* Buffer, unsigned Size, unsigned Count, OxFILE* File);
  // Origin 0: Offset from the start, 1: from Pos, 2: from the limit; another
  // origin keeps Pos. Pos is then clamped to 0 .. limit. False for no pack
  // or a null handle, like the five below (which give 0 there).
  bool Oxfseek(OxFILE* File, int Offset, int Origin);
  bool Oxfgetpos(OxFILE* File, int* Pos);
  bool Oxfsetpos(OxFILE* File, const int* Pos);  // clamped like Oxfseek
  int Oxfsize(OxFILE* File) const;               // Size
  int Oxdsize(OxFILE* File) const;               // DSize
  int OxIsComp(OxFILE* File) const;              // Comp
  bool OxIsCrc(OxFILE* File) const;              // the record has a CRC
  uint16_t OxGetCrc(OxFILE* File) const;         // the record's CRC
  bool OxGetFileTime(OxFILE* File, TFileTime* Time) const;

  // --- Writing ------------------------------------------------------------

  // Creates (or truncates) the file Name as an empty pack of version 0x0300.
  // False, with no message, when ReadOnly or the file cannot be created.
  bool NewPack(const std::string& Name);
  // AddFile with kind ckQuorrel (Compress) or ckNon, smaller-only.
  bool AddFile(const std::string& Name, const std::string& SrcPath, bool Compress);
  // Adds the file SrcPath as entry Name, stored as Kind (0..5; 4 and 5 are
  // recorded as 2). An empty file, a failed encoding and, with SmallerOnly, a
  // result not smaller than the file are stored as kind 0.
  // False with no message when ReadOnly, closed, or the bytes cannot all be
  // written into the pack. False after one message (Application->
  // ShowException, kept in LastError) for a name present, empty or over 25
  // bytes ("ファイル名" + Name + "が不正です。"), a source or temporary file
  // that cannot be opened ("ファイル" + path + "が開けません。"), no free
  // temporary name ("テンポラリファイルが作れません。"), a temporary file that
  // cannot take the encoded bytes, as in a full temporary folder
  // ("テンポラリファイル" + path + "に書き込めません。"), and a file that would
  // take the pack past the 2 GiB its sizes can hold ("ファイル" + path +
  // "を加えるとPackファイルが2GBを超えます。"). On failure the table is
  // unchanged; the temporary file is gone on every way out.
  bool AddFile(const std::string& Name, const std::string& SrcPath, int Kind, bool SmallerOnly);
  // The message of the last AddFile when it failed with one; else empty.
  const std::string& LastError() const { return FLastError; }
  // Adds File, opened and encoded (OxEncodedFile.h), as entry Name: its
  // kind, sizes, time and stored bytes, with their CRC. AddFile is Open,
  // Encode and this. False with no message when ReadOnly, closed, Name
  // present, empty or of 26 bytes or more, the pack would pass 2 GiB, or the
  // bytes cannot all be copied; the table is then unchanged.
  bool AddEncoded(const std::string& Name, TOxEncodedFile& File);
  // AddFile compresses a file of at most this many bytes in memory, a
  // larger one through a temporary file; the bytes stored are the same.
  // 0 sends every compressed entry through a file.
  int MemoryEncodeLimit() const { return FMemoryEncodeLimit; }
  void SetMemoryEncodeLimit(int Limit) { FMemoryEncodeLimit = Limit; }
  // Copies entry SrcName of the other pack Src as entry Name, stored bytes as
  // they are (kind, sizes, time kept; CRC recomputed). False with no message
  // when ReadOnly, closed, Name present, empty or of 26 bytes or more, the
  // source entry cannot be opened (Src's cmEachFile check shows its box) or
  // the copy falls short.
  bool AddPack(const std::string& Name, TOxPack* Src, const std::string& SrcName);
  // Marks entry Name deleted: the record loses its name, the data stays.
  // False when ReadOnly, closed or the entry is missing.
  bool DelFile(const std::string& Name);

  // OxMakeTempFile (OxEncodedFile.h).
  bool MakeTempFile(std::string& Name) const { return OxMakeTempFile(Name); }

  // --- Coding steps -------------------------------------------------------

  // Complements Count bytes in place.
  static void NotCoding(void* Buffer, int Count);
  // Decodes DSize bytes from In's position to Size bytes at Out's with codec
  // number Codec (OxCodecs.h); true when all Size bytes came.
  bool FileDecode(TStream* Out, TStream* In, int Size, int DSize, int Codec);
  // Encodes Size bytes from In's position to Out's with codec number Codec,
  // within twice Size; the compressed size, or 0 on failure.
  int FileEncode(TStream* Out, TStream* In, int Size, int Codec);

private:
  // Reads header and table of Stream, checking the pack CRC in cmPackAll.
  // Drops the old table first; takes the new one only when it succeeds.
  // May raise.
  bool LoadMain(TStream& Stream);
  // Writes header, table and pack CRC; false when a transfer fell short.
  bool FinishPack();
  // The CRC of Total bytes of Stream from position 0, 1 MiB at a time,
  // reporting progress; false when Stream delivers fewer.
  bool PackCrcPass(TStream& Stream, int64_t Total, uint16_t& Crc);
  // Whether the two bytes after the first Total bytes of Stream are their CRC.
  bool PackCrcMatches(TStream& Stream, int64_t Total);
  // 16 + DataSize + 48 * FileNum: where the pack CRC lies.
  int64_t TableEnd() const;
  const TOxFileTable3* Record(int Index) const;
  void DropTable();
  // The CRC of Count bytes at Pos of the pack stream, 32 KiB at a time;
  // false when they cannot all be read.
  bool StoredCrc(int64_t Pos, int Count, uint16_t& Crc);
  // Builds the handle and checks the CRC in cmEachFile; null on failure.
  std::unique_ptr<OxFILE> OpenHandle(const std::string& Name);
  // Decodes File's stored bytes to Out's position.
  bool DecodeInto(TStream& Out, const OxFILE& File);
  // OxfopenToStream's stored bytes, 1 MiB at a time; Out's errors raise.
  bool CopyStored(TStream* Out, OxFILE& File);
  // AddFile's work; its own errors raise an Exception with the message.
  bool StoreFile(const std::string& Name, const std::string& SrcPath, int Kind, bool SmallerOnly);
  // AddEncoded's work, which may raise.
  bool AppendEncoded(const std::string& Name, TOxEncodedFile& File);
  // AddFile's encoder, made on first use, its progress reported by the pack.
  TOxEntryEncoder& Encoder();
  void ShowCrcError() const;
  void DoProgress(int Percent);

  // One Read or Write; a stream's exception counts as nothing moved.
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

  TStream* FStream = nullptr;    // the pack stream; null while closed
  bool FExternalStream = false;  // FStream is the caller's
  TOxPackHeader FHeader;
  std::vector<TOxFileTable3> FTable;
  // Upper-cased display name -> first live record of that name, so a lookup
  // does not walk the whole table; rebuilt when records change.
  mutable std::unordered_map<std::string, int> FNameIndex;
  mutable bool FNameIndexValid = false;
  // SharesStoredBytes of every record, made at the first question; rebuilt
  // when records change.
  mutable std::vector<bool> FShared;
  mutable bool FSharedValid = false;
  bool FModified = false;
  int FDiskRecordSize = OxTable3Size;  // record size of the table on disk
  TCrcCheck FCrc;
  int FLastCount = 0;               // bytes moved by the last StreamRead or StreamWrite
  TStream* FReadStream = nullptr;   // behind CallBackRead during a codec call
  TStream* FWriteStream = nullptr;  // behind CallBackWrite during a codec call

  // AddFile's encoder and the entry it encodes, with the codecs' buffers and
  // the memory of an entry compressed in memory kept from entry to entry and
  // freed when the pack is closed.
  int FMemoryEncodeLimit = OxMemoryEncodeLimit;
  std::unique_ptr<TOxEntryEncoder> FEncoder;
  std::unique_ptr<TOxEncodedFile> FEncoded;
};

// The CRC of Count bytes from Stream's position, 32 KiB at a time, stored
// through Result only when all of them could be read; says whether they could.
bool CrcStream(TStream* Stream, int Count, uint16_t* Result);
