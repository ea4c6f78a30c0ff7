#pragma once
// The stream family: an abstract byte stream with 64-bit positions, a file
// stream over an operating-system file and a stream over memory.

#include <cstdint>
#include <string>
#include <vector>

#include "os/Files.h"

enum TSeekOrigin { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TStream {
public:
  virtual ~TStream() = default;

  // Move up to Count bytes; return how many moved (0 at the end of the data).
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  // Returns the new position. Every position change passes through Seek,
  // so a stream that shifts positions overrides Seek alone.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

  int64_t Position() { return Seek(0, soFromCurrent); }
  void SetPosition(int64_t Value) { Seek(Value, soFromBeginning); }
  // The default size is found by seeking to the end and back.
  virtual int64_t Size();
  virtual void SetSize(int64_t NewSize) = 0;

  // As Read and Write, but all Count bytes or EReadError / EWriteError.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);

  // Copies Count bytes from Source's position; Count 0 copies all of Source
  // from its start. Returns the bytes copied; raises when Source runs short.
  int64_t CopyFrom(TStream& Source, int64_t Count);
};

// File open modes: one access mode, optionally or-ed with one share mode.
// Without a share mode the file is opened for this stream alone.
constexpr uint16_t fmCreate = 0xFF00;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyNone = 0x0040;

class TFileStream : public TStream {
public:
  // fmCreate, alone or with a share mode, creates or truncates the file
  // (EFCreateError on failure); the other modes open an existing file
  // (EFOpenError).
  TFileStream(const std::string& FileName, uint16_t Mode);
  // Takes over Handle, open on the file FileName (os::FileCreateNewOpen).
  TFileStream(os::TFileHandle Handle, const std::string& FileName);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // Cuts or extends the file; raises EWriteError when the system refuses.
  void SetSize(int64_t NewSize) override;

  // Gives the open file the free name NewName (os::FileRenameOpen); false
  // when that fails, and the file keeps its name.
  bool Rename(const std::string& NewName);

  const std::string& FileName() const { return FFileName; }
  os::TFileHandle Handle() const { return FHandle; }

private:
  std::string FFileName;
  os::TFileHandle FHandle = os::InvalidFileHandle;
};

class TMemoryStream : public TStream {
public:
  int64_t Read(void* Buffer, int64_t Count) override;
  // Writing past the end grows the stream; a gap left by seeking past the
  // end reads as zeros.
  int64_t Write(const void* Buffer, int64_t Count) override;
  // Any position at or after 0 may be set, also past the end.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return int64_t(FData.size()); }
  // Keeps the bytes below NewSize; new bytes are zero. The position stays
  // unless it lies past the new end. EOutOfMemory when it cannot grow.
  void SetSize(int64_t NewSize) override;

  // The stream's bytes; valid until the size next changes.
  uint8_t* Memory() { return FData.data(); }
  const uint8_t* Memory() const { return FData.data(); }

  void Clear();
  // Replaces the content with all of Stream (read from its start).
  void LoadFromStream(TStream& Stream);
  // Writes the whole content at Stream's position.
  void SaveToStream(TStream& Stream);
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName);

private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};
