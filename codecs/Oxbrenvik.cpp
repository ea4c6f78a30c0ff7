#include "Oxbrenvik.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The decoder takes blocks of every encoder: at most 32,768 uncompressed
// bytes, and a 16-bit block size.
constexpr int MaxBlockLength = 32768;
constexpr int DecodeInputBufferSize = 65540;
constexpr int HeaderSize = 4;
// Index bytes in front of the last column.
constexpr int IndexSize = 2;
// A stored block has a header, the index and at least one byte.
constexpr int MinStoredBlockSize = HeaderSize + IndexSize + 1;
// A range-coded payload has at least five bytes: the leading 0x00, one coded
// byte and its three length bytes.
constexpr int MinCodedBlockSize = HeaderSize + 5;

template <typename T>
std::unique_ptr<T[]> AllocateBytes(size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

void PutWord(unsigned char* at, int value) {
  at[0] = static_cast<unsigned char>(value & 0xFF);
  at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

int GetWord(const unsigned char* at) { return at[0] | at[1] << 8; }

}  // namespace

// ---- TBrenvikBlockEncode ----

TBrenvikBlockEncode::TBrenvikBlockEncode(int BlockSize) : FBlockCapacity(BlockSize) {}

TBrenvikBlockEncode::~TBrenvikBlockEncode() { ReleaseBuffer(); }

bool TBrenvikBlockEncode::Encode(int InputSize, int OutputLimit, TCodecIOCallBack Read, TCodecIOCallBack Write,
                                 TCodecProgressCallBack Progress) {
  return Drive(InputSize, OutputLimit, Read, Write, Progress);
}

bool TBrenvikBlockEncode::CreateBuffer() {
  FInputBuffer = AllocateBytes<unsigned char>(FBlockCapacity);
  FWorkBuffer = AllocateBytes<unsigned char>(FBlockCapacity + IndexSize);
  FOutputBuffer = AllocateBytes<unsigned char>(2 * FBlockCapacity + HeaderSize);
  if (!FBWT) FBWT.reset(new (std::nothrow) TBWTEncode);
  FMTF.reset(new (std::nothrow) TMTFEncode);
  FRange.reset(new (std::nothrow) TRangeEncode);
  const bool ok = FInputBuffer && FWorkBuffer && FOutputBuffer && FBWT && FBWT->CreateBuffer() && FMTF && FRange &&
                  FRange->CreateBuffer();
  if (!ok) ReleaseBuffer();
  return ok;
}

void TBrenvikBlockEncode::ReleaseBuffer() {
  FInputBuffer.reset();
  FWorkBuffer.reset();
  FOutputBuffer.reset();
  FBWT.reset();
  FMTF.reset();
  FRange.reset();
}

bool TBrenvikBlockEncode::Initialize() {
  if (!CreateBuffer()) return false;
  FBytesRead = 0;
  FBytesProduced = 0;
  FBlockLength = 0;
  FBlockSize = 0;
  FOutSize = 0;
  return true;
}

void TBrenvikBlockEncode::Finish() {
  std::unique_ptr<TBWTEncode> Kept = FKeepSortBuffers ? std::move(FBWT) : nullptr;
  ReleaseBuffer();
  FBWT = std::move(Kept);
}

void TBrenvikBlockEncode::ReadInBuffer() {
  FBlockLength = std::min(FInputSize - FBytesRead, FBlockCapacity);
  ReadCallBack(FInputBuffer.get(), FBlockLength);
  FBytesRead += FBlockLength;
}

void TBrenvikBlockEncode::WriteOutBuffer() {
  WriteCallBack(FOutputBuffer.get(), FBlockSize);
  FOutSize += FBlockSize;
}

void TBrenvikBlockEncode::ProgressCallBack() { ReportProgress(FBytesRead); }

void TBrenvikBlockEncode::Run() {
  unsigned char* work = FWorkBuffer.get();
  unsigned char* output = FOutputBuffer.get();
  const int outputCapacity = 2 * FBlockCapacity + HeaderSize;
  for (;;) {
    ReadInBuffer();
    const int body = FBlockLength + IndexSize;
    if (!FBWT->Encode(FInputBuffer.get(), work, FBlockLength)) return;
    if (!FMTF->Encode(work, body)) return;
    if (FRange->Encode(work, output + HeaderSize, body, outputCapacity - HeaderSize) && FRange->OutSize() < body) {
      FBlockSize = FRange->OutSize() + HeaderSize;
    } else {
      // Coding did not pay: store the bytes, and start the model afresh as
      // the decoder will.
      std::memcpy(output + HeaderSize, work, body);
      FBlockSize = body + HeaderSize;
      if (!FRange->ResetModel()) throw ECodecError("ResetModel Error");
    }
    PutWord(output, FBlockSize);
    PutWord(output + 2, FBlockLength);
    FBytesProduced += FBlockSize;
    if (FBytesProduced > FOutputSize) return;
    WriteOutBuffer();
    ProgressCallBack();
    if (FBytesRead >= FInputSize) {
      FDone = true;
      return;
    }
  }
}

// ---- TBrenvikDecode ----

TBrenvikDecode::~TBrenvikDecode() { ReleaseBuffer(); }

bool TBrenvikDecode::Decode(int InputSize, int OutputSize, TCodecIOCallBack Read, TCodecIOCallBack Write,
                            TCodecProgressCallBack Progress) {
  return Drive(InputSize, OutputSize, Read, Write, Progress);
}

bool TBrenvikDecode::CreateBuffer() {
  FInputBuffer = AllocateBytes<unsigned char>(DecodeInputBufferSize);
  FWorkBuffer = AllocateBytes<unsigned char>(MaxBlockLength + IndexSize);
  FOutputBuffer = AllocateBytes<unsigned char>(MaxBlockLength);
  FBWT.reset(new (std::nothrow) TBWTDecode);
  FMTF.reset(new (std::nothrow) TMTFDecode);
  FRange.reset(new (std::nothrow) TRangeDecode);
  const bool ok = FInputBuffer && FWorkBuffer && FOutputBuffer && FBWT && FBWT->CreateBuffer() && FMTF && FRange &&
                  FRange->CreateBuffer();
  if (!ok) ReleaseBuffer();
  return ok;
}

void TBrenvikDecode::ReleaseBuffer() {
  FInputBuffer.reset();
  FWorkBuffer.reset();
  FOutputBuffer.reset();
  FBWT.reset();
  FMTF.reset();
  FRange.reset();
}

bool TBrenvikDecode::Initialize() {
  if (!CreateBuffer()) return false;
  FBytesRead = 0;
  FBytesProduced = 0;
  FBlockSize = 0;
  FBlockLength = 0;
  FDelivered = 0;
  return true;
}

void TBrenvikDecode::Finish() { ReleaseBuffer(); }

// Reads one whole block. False for a block that cannot be one: a header past
// the compressed size, a size too small for a header and a body, or a block
// running past the compressed size.
bool TBrenvikDecode::ReadInBuffer() {
  unsigned char* input = FInputBuffer.get();
  const int remaining = FInputSize - FBytesRead;
  if (remaining < 2) return false;
  ReadCallBack(input, 2);
  FBlockSize = GetWord(input);
  if (FBlockSize < MinStoredBlockSize || FBlockSize > remaining) return false;
  ReadCallBack(input + 2, FBlockSize - 2);
  FBytesRead += FBlockSize;
  return true;
}

void TBrenvikDecode::WriteOutBuffer() {
  if (FBlockLength > 0) WriteCallBack(FOutputBuffer.get(), FBlockLength);
  FDelivered = FBytesProduced;
}

void TBrenvikDecode::ProgressCallBack() { ReportProgress(FBytesRead); }

void TBrenvikDecode::Run() {
  const unsigned char* input = FInputBuffer.get();
  unsigned char* work = FWorkBuffer.get();
  while (FBytesRead < FInputSize) {
    if (!ReadInBuffer()) return;
    const int length = GetWord(input + 2);
    if (length < 1 || length > MaxBlockLength) return;
    const int body = length + IndexSize;
    if (FBlockSize == length + HeaderSize + IndexSize) {
      std::memcpy(work, input + HeaderSize, body);
      if (!FRange->ResetModel()) throw ECodecError("ResetModel Error");
    } else {
      if (FBlockSize < MinCodedBlockSize) return;
      // A damaged payload can reach its end symbol early; the block would
      // then be rebuilt from bytes the payload never held.
      if (!FRange->Decode(input + HeaderSize, work, FBlockSize - HeaderSize, body)) return;
      if (FRange->OutSize() != body) return;
    }
    if (!FMTF->Decode(work, body)) return;
    if (!FBWT->Decode(work, FOutputBuffer.get(), body)) return;
    FBlockLength = std::min(length, FOutputSize - FBytesProduced);
    FBytesProduced += FBlockLength;
    WriteOutBuffer();
    ProgressCallBack();
    if (FBytesProduced >= FOutputSize) {
      FDone = true;
      return;
    }
  }
}
