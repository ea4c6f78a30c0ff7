/*
 * Gives every stream its shared helpers and implements the file and memory streams. The helpers
 * are built on the virtual Read, Write and Seek, so a subclass gets them by supplying those. Read
 * and Write report how much they moved, while ReadBuffer and WriteBuffer turn a short count into
 * an exception. Loading and saving a memory stream goes through these strict forms.
 */
#include "Streams.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "Exception.h"

// Finds the size by seeking to the end, then puts the position back, so callers see no movement.
int64_t TStream::Size() {
  int64_t Saved = Seek(0, soFromCurrent);
  int64_t End = Seek(0, soFromEnd);
  Seek(Saved, soFromBeginning);
  return End;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("ストリームの読み込みエラーです。");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("ストリームの書き込みエラーです。");
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  // A Count of 0 means the whole source from its start; any other count is taken from the source's
  // current position.
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  // Copies in pieces to bound the buffer: 100000 bytes go as 61440 and then 38560.
  constexpr int64_t ChunkSize = 0xF000;
  std::vector<uint8_t> Buffer(size_t(std::min(Count, ChunkSize)));
  int64_t Remaining = Count;
  while (Remaining > 0) {
    int64_t Chunk = std::min(Remaining, ChunkSize);
    Source.ReadBuffer(Buffer.data(), Chunk);
    WriteBuffer(Buffer.data(), Chunk);
    Remaining -= Chunk;
  }
  return Count;
}

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : FFileName(FileName) {
  // Compares against the full mask, because sharing a single bit with fmCreate is not enough to
  // mean creation.
  if ((Mode & fmCreate) == fmCreate) {
    FHandle = os::FileCreate(FileName, Mode & 0x00F0);
    // The destructor does not run when a constructor throws, so the invalid handle is never
    // closed.
    if (FHandle == os::InvalidFileHandle) throw EFCreateError("ファイル " + FileName + " を作成できません。");
  } else {
    FHandle = os::FileOpen(FileName, Mode);
    if (FHandle == os::InvalidFileHandle) throw EFOpenError("ファイル " + FileName + " を開けません。");
  }
}

// Takes over the handle: the destructor closes it.
TFileStream::TFileStream(os::TFileHandle Handle, const std::string& FileName) : FFileName(FileName), FHandle(Handle) {}

TFileStream::~TFileStream() { os::FileClose(FHandle); }

bool TFileStream::Rename(const std::string& NewName) {
  if (!os::FileRenameOpen(FHandle, FFileName, NewName)) return false;
  // Changed only after success, since the next rename and the error messages use this name.
  FFileName = NewName;
  return true;
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  int64_t Moved = os::FileRead(FHandle, Buffer, Count);
  // A failed read counts as 0 bytes, which ReadBuffer then reports as an error.
  return Moved < 0 ? 0 : Moved;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  int64_t Moved = os::FileWrite(FHandle, Buffer, Count);
  return Moved < 0 ? 0 : Moved;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  return os::FileSeek(FHandle, Offset, int(Origin));
}

void TFileStream::SetSize(int64_t NewSize) {
  int64_t Saved = Position();
  // The file is cut at the current position, so the seek has to come first.
  if (Seek(NewSize, soFromBeginning) != NewSize || !os::FileTruncate(FHandle))
    throw EWriteError("ファイル " + FFileName + " の大きさを変えられません。");
  // Returns to the old position, or to the new end if that comes earlier: from 100, a size of 40
  // leaves it at 40.
  Seek(std::min(Saved, NewSize), soFromBeginning);
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  int64_t Available = Size() - FPosition;
  if (Count <= 0 || Available <= 0) return 0;
  int64_t Moved = std::min(Count, Available);
  std::memcpy(Buffer, FData.data() + FPosition, size_t(Moved));
  FPosition += Moved;
  return Moved;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  int64_t End = FPosition + Count;
  // Writing past the end fills the gap with zeros: size 4, position 10 and Count 2 give size 12,
  // with bytes 4 to 9 zero.
  if (End > Size()) {
    int64_t Saved = FPosition;
    SetSize(End);
    FPosition = Saved;
  }
  std::memcpy(FData.data() + FPosition, Buffer, size_t(Count));
  FPosition = End;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base = Origin == soFromBeginning ? 0 : Origin == soFromCurrent ? FPosition : Size();
  int64_t Target = Base + Offset;
  // A target before the start is ignored, and the unchanged position is returned.
  if (Target >= 0) FPosition = Target;
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) NewSize = 0;
  // Callers get the library's own exception type for both ways the vector can refuse a size.
  try {
    FData.resize(size_t(NewSize));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("メモリが足りません。");
  } catch (const std::length_error&) {
    throw EOutOfMemory("メモリが足りません。");
  }
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  // clear() alone keeps the capacity; this asks for the memory to be released.
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
  // Takes the whole source, wherever it stood, and replaces the old contents.
  Stream.SetPosition(0);
  int64_t Count = Stream.Size();
  SetSize(Count);
  FPosition = 0;
  if (Count != 0) Stream.ReadBuffer(FData.data(), Count);
}

void TMemoryStream::SaveToStream(TStream& Stream) {
  // Writes everything regardless of FPosition, starting at the target's current position.
  if (!FData.empty()) Stream.WriteBuffer(FData.data(), Size());
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(File);
}

void TMemoryStream::SaveToFile(const std::string& FileName) {
  TFileStream File(FileName, fmCreate);
  SaveToStream(File);
}
