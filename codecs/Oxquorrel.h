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

#include <cstdint>

#include "CodecContract.h"

// One position filed in the match index.
struct TQuorrelNode {
  int32_t Key;           // two-byte prefix, 0 to 65,535; -1 when free
  int32_t Position;      // input offset
  TQuorrelNode* Newer;   // filed after this one in the bucket; null for the head
  TQuorrelNode* Older;   // next older in the bucket, or null
};

// The match index: one bucket per two-byte prefix, newest node first, and a
// ring of N nodes recycled oldest first, so it holds the last N positions.
class TQuorrelHash {
public:
  static constexpr int HeadCount = 65536;

  TQuorrelHash() = default;
  TQuorrelHash(const TQuorrelHash&) = delete;
  TQuorrelHash& operator=(const TQuorrelHash&) = delete;
  virtual ~TQuorrelHash();

  // Releases any tables, then allocates the heads and Count nodes and clears
  // them. False for Count <= 0 or when memory is short (nothing kept then).
  bool Allocate(int Count);
  void Release();
  // Empties every bucket and frees every node; the ring starts over at node 0.
  void Clear();
  // Files Position under Key, recycling the node at the ring cursor.
  void Insert(uint16_t Key, int Position);
  // The newest node of Key's bucket, or null.
  TQuorrelNode* First(uint16_t Key) const { return FAllocated ? FHeads[Key] : nullptr; }
  // The next older node of the same bucket, or null. Node comes from First
  // or Next, so the tables exist.
  TQuorrelNode* Next(const TQuorrelNode* Node) const { return Node->Older; }

private:
  bool FAllocated = false;
  int FCount = 0;
  int FCursor = 0;
  TQuorrelNode** FHeads = nullptr;
  TQuorrelNode* FNodes = nullptr;
};

// Inline: the encoder files every input position.
inline void TQuorrelHash::Insert(uint16_t Key, int Position) {
  if (!FAllocated) return;
  TQuorrelNode* Node = &FNodes[FCursor];
  if (Node->Key != -1) {
    if (Node->Newer) Node->Newer->Older = Node->Older;
    else FHeads[Node->Key] = Node->Older;
    if (Node->Older) Node->Older->Newer = Node->Newer;
  }
  Node->Key = Key;
  Node->Position = Position;
  Node->Newer = nullptr;
  Node->Older = FHeads[Key];
  if (Node->Older) Node->Older->Newer = Node;
  FHeads[Key] = Node;
  if (++FCursor == FCount) FCursor = 0;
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
  void HashSearch(uint16_t& Length, uint16_t& Distance);

  unsigned char* FWindow = nullptr;     // 1,536 bytes of history, then 32,768 of look-ahead
  unsigned char* FOutBuffer = nullptr;  // compressed bytes not yet flushed
  int FInputPos = 0;                    // input bytes consumed
  int FOutputPos = 0;                   // compressed bytes produced, with the open group's flag word
  unsigned char* FScan = nullptr;       // window byte at FInputPos
  unsigned char* FOutPtr = nullptr;     // next free byte of FOutBuffer
  int FWindowBase = 0;                  // input offset at window offset 1,536
  int FFlushed = 0;                     // compressed bytes handed to Write
  uint32_t FFlagWord = 0;
  uint32_t FFlagMask = 0;               // bit of the next token
  int FTokenCount = 0;                  // tokens in the open group
  unsigned char* FFlagSlot = nullptr;   // the open group's flag word in FOutBuffer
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
  bool CopyMatch(int Length, int Distance);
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
  uint32_t FFlagWord = 0;
  uint32_t FFlagMask = 0;
  int FTokenCounter = 0;                // tokens decoded in the current group, 0 to 31
  int FOutputBound = 0;                 // FOutputPos that completes the output or needs a flush
  int FInputBound = 0;                  // FInputPos that needs a refill
};
