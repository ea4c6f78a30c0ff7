#pragma once
// The fast LZ codec of the pack (codec number 0).
//
// Stream: groups of a 32-bit little-endian flag word followed by up to 32
// tokens; the flag bit of the k-th token is bit 31 - k (0 literal, 1 match).
// A literal is one byte. A match is a token byte, length code in the high
// nibble and distance code in the low one, then the length's extra bytes
// (code 14: one, code 15: two little-endian) and the distance's extra byte
// (codes 10 to 15). No header, no end marker: the container keeps both sizes.
//
// Memory is fixed per call; data moves through the callbacks in chunks of at
// most 16,384 bytes (32,768 for the encoder's first read).

#include <bit>
#include <cstdint>
#include <cstring>

#include "CodecContract.h"

// The match index. A match of three bytes or more always beats one of two,
// so it keeps two levels: for every two-byte prefix only the newest position
// filed under it, and for a hash of the first three bytes a chain of
// positions, newest first, each linking to the one filed before it under the
// same hash. Links live in a ring of 2,048 entries, more than the 1,535
// bytes a match reaches back, so a chain is sound as far back as it is
// walked: the finder stops at the first position out of reach.
class TQuorrelHash {
public:
  static constexpr int None = INT32_MIN;  // no position: below every reach

  TQuorrelHash() = default;
  TQuorrelHash(const TQuorrelHash&) = delete;
  TQuorrelHash& operator=(const TQuorrelHash&) = delete;
  virtual ~TQuorrelHash();

  // Allocates and clears the tables; false (nothing kept) when memory is short.
  bool Allocate();
  void Release();
  // Empties the index.
  void Clear();
  // Files Position, whose first three bytes are at Bytes; four bytes there
  // must be readable. Only with the tables.
  void Insert(const unsigned char* Bytes, int Position);
  // The newest position filed with these first two bytes (low byte first), or None.
  int Newest(uint16_t Key) const { return FNewest[Key]; }
  // The newest position filed under the hash of these first three bytes
  // (four readable), or None.
  int First(const unsigned char* Bytes) const { return FHeads[HashOf(Load(Bytes))]; }
  // The position filed before Position under the same hash, or None; only
  // sound while Position is among the last 2,048 filed.
  int Next(int Position) const { return FLinks[Position & (LinkCount - 1)]; }

private:
  static constexpr int NewestCount = 65536;
  static constexpr int HashBits = 12;
  static constexpr int LinkCount = 2048;
  // The first four bytes, the first of them in the low bits.
  static uint32_t Load(const unsigned char* Bytes) {
    uint32_t Word;
    std::memcpy(&Word, Bytes, 4);
    if constexpr (std::endian::native == std::endian::big) Word = __builtin_bswap32(Word);
    return Word;
  }
  static uint32_t HashOf(uint32_t Word) { return ((Word << 8) * 2654435761u) >> (32 - HashBits); }

  int32_t* FNewest = nullptr;  // by two-byte prefix
  int32_t* FHeads = nullptr;   // by three-byte hash
  int32_t* FLinks = nullptr;   // by position, modulo LinkCount
};

// Inline: the encoder files every input position.
inline void TQuorrelHash::Insert(const unsigned char* Bytes, int Position) {
  const uint32_t Word = Load(Bytes);
  FNewest[Word & 0xFFFF] = Position;
  int32_t& Head = FHeads[HashOf(Word)];
  FLinks[Position & (LinkCount - 1)] = Head;
  Head = Position;
}

class TQuorrelEncode : public TCodecDriver<TQuorrelEncode> {
public:
  TQuorrelEncode() = default;
  virtual ~TQuorrelEncode();

  // Compresses InputSize bytes taken through Read and hands the stream to
  // Write. True when the whole input was compressed within OutputLimit bytes;
  // OutSize() is then the stream's length. False when busy, when a callback
  // fails, when memory is short or when the stream would exceed OutputLimit
  // (groups flushed before that stay delivered). Never throws.
  bool Encode(int InputSize, int OutputLimit, TCodecIOCallBack Read, TCodecIOCallBack Write,
              TCodecProgressCallBack Progress);

  // Compressed bytes of the closed groups; the whole stream after a successful Encode.
  int OutSize() const { return FOutSize; }

private:
  friend class TCodecDriver<TQuorrelEncode>;

  bool CreateBuffer();
  void ReleaseBuffer();
  bool Initialize();
  void Finish();
  void Run();
  void ReadInBuffer();
  void WriteOutBuffer();
  void ProgressCallBack();
  void EncodeTokens();

  unsigned char* FWindow = nullptr;     // 1,536 bytes of history, then 32,768 of look-ahead
  unsigned char* FOutBuffer = nullptr;  // compressed bytes not yet flushed
  int FInputPos = 0;                    // input bytes consumed
  int FOutputPos = 0;                   // compressed bytes produced, with the open group's flag word
  unsigned char* FScan = nullptr;       // window byte at FInputPos
  unsigned char* FOutPtr = nullptr;     // next free byte of FOutBuffer
  int FWindowBase = 0;                  // input offset at window offset 1,536
  int FFlushed = 0;                     // compressed bytes handed to Write
  uint32_t FFlagWord = 0;
  uint32_t FFlagMask = 0;              // bit of the next token
  int FTokenCount = 0;                 // tokens in the open group
  unsigned char* FFlagSlot = nullptr;  // the open group's flag word in FOutBuffer
  int FOutSize = 0;
  TQuorrelHash* FHash = nullptr;
};

class TQuorrelDecode : public TCodecDriver<TQuorrelDecode> {
public:
  TQuorrelDecode() = default;
  virtual ~TQuorrelDecode();

  // Decodes InputSize compressed bytes taken through Read and hands exactly
  // OutputSize bytes to Write. True when all OutputSize bytes were produced;
  // compressed bytes after the token that completes them are ignored.
  // False when busy, when a callback fails, when memory is short, when the
  // stream ends too early or when a match reaches before the first byte or
  // has distance 0.
  // Never reads or writes outside its buffers, whatever the stream holds.
  // Output delivered before a failure is the caller's to discard.
  bool Decode(int InputSize, int OutputSize, TCodecIOCallBack Read, TCodecIOCallBack Write,
              TCodecProgressCallBack Progress);

private:
  friend class TCodecDriver<TQuorrelDecode>;

  bool CreateBuffer();
  void ReleaseBuffer();
  bool Initialize();
  void Finish();
  void Run();
  void ReadInBuffer();
  void WriteOutBuffer();
  void ProgressCallBack();
  enum class TStop { Event, RanOut, Damaged };
  TStop DecodeTokens();
  void LongMatch(int Left, int Distance);
  void SetBounds();

  unsigned char* FInBuffer = nullptr;   // a 16,384-byte chunk after the unconsumed tail
  unsigned char* FOutBuffer = nullptr;  // 1,536 bytes of history, then 32,768 bytes
  int FInputPos = 0;                    // compressed bytes consumed
  int FOutputPos = 0;                   // bytes produced
  unsigned char* FInPtr = nullptr;      // FInBuffer byte at FInputPos
  unsigned char* FOutPtr = nullptr;     // next output byte in FOutBuffer
  int FInputBase = 0;                   // stream offset of FInBuffer[0]
  int FFetched = 0;                     // compressed bytes received from Read
  int FFlushed = 0;                     // bytes handed to Write
  uint32_t FFlagWord = 0;               // flags of the group's tokens still to come, from bit 31
  int FTokenCounter = 0;                // tokens decoded in the current group, 0 to 31
  int FOutputBound = 0;                 // FOutputPos that completes the output or needs a flush
  int FInputBound = 0;                  // FInputPos that needs a refill
};
