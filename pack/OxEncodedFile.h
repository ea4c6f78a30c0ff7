#pragma once
// A file turned into the bytes of its pack entry away from any pack: the
// first half of TOxPack::AddFile. Several files can be encoded at once, each
// by an encoder of its own on its own thread; TOxPack::AddEncoded then
// writes them into a pack in the order wanted, byte for byte what AddFile
// would have written.

#include <functional>
#include <memory>
#include <string>

#include "FileTime.h"
#include "Streams.h"

class TCodecEncoders;

// One file and the bytes its entry stores. Open, then TOxEntryEncoder::Encode;
// may be opened again for the next file, keeping its memory buffer.
class TOxEncodedFile {
public:
  TOxEncodedFile();
  // Closes the file and removes the temporary file, if any.
  ~TOxEncodedFile();
  TOxEncodedFile(const TOxEncodedFile&) = delete;
  TOxEncodedFile& operator=(const TOxEncodedFile&) = delete;

  // Opens SrcPath to be stored as it is, taking its size and last-write
  // time. Raises Exception("ファイル" + SrcPath + "が開けません。") when it
  // cannot be opened, and ("ファイル" + SrcPath + "を加えるとPackファイルが
  // 2GBを超えます。") when it holds more than an entry's signed 32-bit size.
  void Open(const std::string& SrcPath);

  // The kind the entry records (ckNon until encoded), the file's size, the
  // bytes the entry stores and the entry's time (the file's, unless set).
  int Kind() const { return FKind; }
  int Size() const { return FSize; }
  int StoredSize() const { return FStoredSize; }
  const TFileTime& Time() const { return FTime; }
  void SetTime(const TFileTime& Time) { FTime = Time; }
  // The stored bytes from their first: encoded, or the file itself.
  TStream& Stored();
  // Closes the file and removes the temporary file; the memory buffer stays.
  void Close();

private:
  friend class TOxEntryEncoder;

  std::string FSourcePath;
  std::unique_ptr<TFileStream> FSource;
  TMemoryStream FMemory;                     // encoded bytes of a small file
  std::unique_ptr<TFileStream> FPackedFile;  // encoded bytes of a larger one
  std::string FTempName;                     // FPackedFile's name, removed with it
  TStream* FStored = nullptr;
  int FKind = 0;
  int FSize = 0;
  int FStoredSize = 0;
  TFileTime FTime;
};

// Encodes opened files, keeping its codecs' buffers from file to file. One
// call at a time; give each thread an encoder of its own.
class TOxEntryEncoder {
public:
  TOxEntryEncoder();
  ~TOxEntryEncoder();
  TOxEntryEncoder(const TOxEntryEncoder&) = delete;
  TOxEntryEncoder& operator=(const TOxEntryEncoder&) = delete;

  // Encodes File with Kind (ckNon .. ckBrenvikMini; the block kinds record
  // as ckBrenvik). An empty file, a kind without a codec, a failed encoding
  // and, with SmallerOnly, a result not smaller than the file leave the file
  // stored as it is. A file of at most MemoryLimit bytes is encoded in
  // memory, a larger one through a temporary file; the bytes are the same.
  // Raises Exception("テンポラリファイルが作れません。") when no temporary name
  // is free, and ("テンポラリファイル" + path + "に書き込めません。") when the
  // temporary file cannot take the encoded bytes, as in a full folder.
  void Encode(TOxEncodedFile& File, int Kind, bool SmallerOnly, int MemoryLimit);
  // Encodes Size bytes from In's position to Out's with codec number Codec
  // (OxCodecs.h), within twice Size; the compressed size, or 0 on failure.
  int EncodeStream(TStream* Out, TStream* In, int Size, int Codec);

  // Called with the percentage of each encoding, 0 first.
  std::function<void(int Percent)> OnProgress;

private:
  bool CallBackRead(unsigned char* Buffer, int Count);
  bool CallBackWrite(unsigned char* Buffer, int Count);
  void CallBackProgress(int Percent);

  std::unique_ptr<TCodecEncoders> FEncoders;
  TStream* FRead = nullptr;
  TStream* FWrite = nullptr;
  bool FWriteFailed = false;  // CallBackWrite fell short since EncodeStream began
};

// Reserves "<temp folder>OxTmp%03d.OxPack", the first free of 000 to 999,
// by creating it empty, so no two writers of any process or thread share
// one; the caller deletes it. False when the folder is unknown or refuses
// files, or all names are taken.
bool OxMakeTempFile(std::string& Name);
