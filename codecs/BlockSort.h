#pragma once
// Block sorting transform: the first stage of the block codec.
//
// A transformed block of n bytes is n + 2 bytes: the primary index (unsigned
// 16-bit little-endian, the row of the unrotated block among the sorted
// rotations) followed by the last byte of every sorted rotation.

#include <cstdint>
#include <memory>

#include "InducedSort.h"

class TBWTEncode {
 public:
  // A block is addressed by 16-bit slots, so 65,536 bytes is the most it can hold.
  static constexpr int MaxLength = 65536;

  TBWTEncode() = default;
  virtual ~TBWTEncode();
  TBWTEncode(const TBWTEncode&) = delete;
  TBWTEncode& operator=(const TBWTEncode&) = delete;

  bool CreateBuffer();
  void ReleaseBuffer();

  // Transforms `length` (1 to 65,536) source bytes into `length` + 2
  // destination bytes. False, with nothing written, for any other length,
  // before CreateBuffer, while busy, or when the tables a repeating block
  // needs cannot be had.
  bool Encode(const unsigned char* source, unsigned char* destination, int length);

 private:
  // One refinement level's result: a range's slots and keys in sorted order,
  // kept while the level's groups are refined further.
  struct TWorkArrays {
    std::unique_ptr<int32_t[]> Slots;
    std::unique_ptr<int32_t[]> Keys;
  };
  // Counting steps go at most this many levels deep before comparisons take over.
  static constexpr int MaxLevel = 4;

  bool SortRotations(int rotation);
  bool RotationOrder(int length, int rotation, int32_t* order);
  bool SortRepeating(int rotation, int period);
  bool CreateRepeatTables();
  void SortRange(int first, int last, int matched, int level);
  void RunStep(int first, int last, int matched, int level);
  void TwoByteStep(int first, int last, int matched, int level);
  void StableSortByKey(int first, int last, TWorkArrays& work);
  template <class TMatched>
  void SortGroups(int first, int last, const int32_t* keys, TMatched matchedOf, int level);
  void ShellSort(int first, int last);

  bool FReady = false;
  bool FBusy = false;
  int FLength = 0;
  std::unique_ptr<unsigned char[]> FBlock;  // the block twice in a row, then its first 16 bytes
  std::unique_ptr<int32_t[]> FOrder;        // slot k: start of the k-th rotation
  TInducedSort FSuffixSort;                 // of the block's least rotation
  // Only a block that repeats a shorter pattern exactly sorts by the steps
  // below; their tables are made the first time one comes.
  bool FRepeatReady = false;
  std::unique_ptr<int32_t[]> FRun;   // equal bytes starting at each position
  std::unique_ptr<int32_t[]> FKey;   // sort key of each slot during a counting step
  std::unique_ptr<int32_t[]> FRank;  // each rotation's rank among the distinct ones
  // Scratch used only inside one sort step, so all levels share it.
  std::unique_ptr<uint64_t[]> FPairs;
  TWorkArrays FTopWork;  // the sort by the first two bytes
  TWorkArrays FWork[MaxLevel];
};

class TBWTDecode {
 public:
  TBWTDecode() = default;
  virtual ~TBWTDecode();
  TBWTDecode(const TBWTDecode&) = delete;
  TBWTDecode& operator=(const TBWTDecode&) = delete;

  bool CreateBuffer();
  void ReleaseBuffer();

  // `length` is the size of the transformed block (3 to 65,538); writes its
  // length − 2 block bytes. False, with nothing written, for any other
  // length, a primary index outside the block, before CreateBuffer or while
  // busy.
  bool Decode(const unsigned char* source, unsigned char* destination, int length);

 private:
  bool FReady = false;
  bool FBusy = false;
  // Entry j: the last-column position i the walk goes to from row j, times
  // 256, plus the byte there, so each step of the walk is one load.
  std::unique_ptr<uint32_t[]> FLink;
  int FLength = 0;
};
