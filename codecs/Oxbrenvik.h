#pragma once
// The block-sorting codec family (codec numbers 1, 2 and 3).
//
// A stream is a sequence of blocks, one per B input bytes (the last holds the
// rest), with no header, end marker or checksum:
//   offset 0  2 bytes  block size S, these 4 header bytes included (LE)
//   offset 2  2 bytes  block length L, uncompressed bytes, 1 to B (LE)
//   offset 4  S − 4    body
// The body is the move-to-front coding of the block's transform (2 index
// bytes, then L bytes): stored as it is when S = L + 6, range coded when
// S < L + 6. The move-to-front list and the range coder's model run on from
// block to block; both sides reset the model after every stored block.
//
// The three encoders differ only in B; the one decoder reads all of them.
// Encode and Decode follow the driver contract (CodecContract.h): they never
// throw, and a damaged stream gives false without reading or writing outside
// a buffer.

#include "BlockSort.h"
#include "CodecContract.h"
#include "MoveToFront.h"
#include "RangeCoder.h"

#include <memory>

// The encoder the three block sizes share.
class TBrenvikBlockEncode : public TCodecDriver<TBrenvikBlockEncode> {
 public:
  virtual ~TBrenvikBlockEncode();

  // Compresses InputSize bytes pulled through Read into at most OutputLimit
  // bytes pushed through Write. False when the blocks would exceed the limit
  // (blocks already written stay written), when a callback fails, when
  // buffers cannot be had, or on a nested call.
  bool Encode(int InputSize, int OutputLimit, TCodecIOCallBack Read, TCodecIOCallBack Write,
              TCodecProgressCallBack Progress);

  // Bytes delivered through Write; the whole stream's length after a successful Encode.
  int OutSize() const { return FOutSize; }

  // Keeps the block sorter and its buffers (about 4.7 MB) from one Encode to
  // the next instead of freeing them at the end of each call, for a caller
  // that encodes many short streams in a row; the destructor frees them.
  // No coding state carries over: the sorter starts every block afresh.
  void SetKeepSortBuffers(bool Keep) { FKeepSortBuffers = Keep; }

protected:
  explicit TBrenvikBlockEncode(int BlockSize);

 private:
  friend class TCodecDriver<TBrenvikBlockEncode>;

  bool CreateBuffer();
  void ReleaseBuffer();
  bool Initialize();
  void Finish();
  void Run();
  void ReadInBuffer();
  void WriteOutBuffer();
  void ProgressCallBack();

  const int FBlockCapacity;  // B
  bool FKeepSortBuffers = false;
  std::unique_ptr<unsigned char[]> FInputBuffer;   // B bytes: the current block
  std::unique_ptr<unsigned char[]> FWorkBuffer;    // B + 2: transform, then move-to-front
  std::unique_ptr<unsigned char[]> FOutputBuffer;  // 2B + 4: header and body
  int FBytesRead = 0;
  int FBytesProduced = 0;
  int FBlockLength = 0;
  int FBlockSize = 0;
  int FOutSize = 0;
  std::unique_ptr<TBWTEncode> FBWT;
  std::unique_ptr<TMTFEncode> FMTF;
  std::unique_ptr<TRangeEncode> FRange;
};

// Codec number 1: blocks of 32,768 bytes.
class TBrenvikEncode : public TBrenvikBlockEncode {
 public:
  TBrenvikEncode() : TBrenvikBlockEncode(32768) {}
};

// Codec number 2: blocks of 8,192 bytes.
class TBrenvikLEEncode : public TBrenvikBlockEncode {
 public:
  TBrenvikLEEncode() : TBrenvikBlockEncode(8192) {}
};

// Codec number 3: blocks of 1,024 bytes.
class TBrenvikMiniEncode : public TBrenvikBlockEncode {
 public:
  TBrenvikMiniEncode() : TBrenvikBlockEncode(1024) {}
};

class TBrenvikDecode : public TCodecDriver<TBrenvikDecode> {
 public:
  TBrenvikDecode() = default;
  virtual ~TBrenvikDecode();

  // Expands InputSize compressed bytes pulled through Read into exactly
  // OutputSize bytes pushed through Write. Compressed bytes after the block
  // that completes the output are not read. False when the stream ends
  // first, is damaged, a callback fails, buffers cannot be had, or on a
  // nested call; bytes already written stay written.
  bool Decode(int InputSize, int OutputSize, TCodecIOCallBack Read, TCodecIOCallBack Write,
              TCodecProgressCallBack Progress);

 private:
  friend class TCodecDriver<TBrenvikDecode>;

  bool CreateBuffer();
  void ReleaseBuffer();
  bool Initialize();
  void Finish();
  void Run();
  bool ReadInBuffer();
  void WriteOutBuffer();
  void ProgressCallBack();

  std::unique_ptr<unsigned char[]> FInputBuffer;   // one whole compressed block
  std::unique_ptr<unsigned char[]> FWorkBuffer;    // move-to-front bytes, then the transform
  std::unique_ptr<unsigned char[]> FOutputBuffer;  // the rebuilt block
  int FBytesRead = 0;
  int FBytesProduced = 0;
  int FBlockSize = 0;
  int FBlockLength = 0;
  std::unique_ptr<TBWTDecode> FBWT;
  std::unique_ptr<TMTFDecode> FMTF;
  std::unique_ptr<TRangeDecode> FRange;
  int FDelivered = 0;
};
