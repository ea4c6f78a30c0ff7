#pragma once
// Suffix sorting by induced sorting, in time linear in the length whatever
// the bytes: the block sort's suffix sort of a block's least rotation.
//
// Every position is of type S (its suffix is smaller than the next one) or
// L (larger); an S position right after an L one is a leftmost S, "LMS".
// Once the LMS suffixes are in order, one pass left to right puts every L
// suffix in place behind the suffix one further on, and one pass right to
// left every S suffix. The LMS suffixes are put in order the same way: a
// first pass of the two sorts the pieces from one LMS position to the next,
// and when two pieces are equal, the string of the pieces' ranks, at most
// half as long, is sorted by the same method.

#include <cstdint>
#include <memory>

class TInducedSort {
 public:
  static constexpr int MaxLength = 65536;

  TInducedSort() = default;
  TInducedSort(const TInducedSort&) = delete;
  TInducedSort& operator=(const TInducedSort&) = delete;

  bool CreateBuffer();
  void ReleaseBuffer();

  // Writes the starts of the `length` (1 to 65,536) suffixes of text to
  // order, smallest first; a suffix comes before the longer ones it begins.
  // False, with nothing written, for any other length or before CreateBuffer.
  bool Sort(const unsigned char* text, int length, int32_t* order);

 private:
  std::unique_ptr<int32_t[]> FWork;  // the buckets, LMS positions and shorter texts of every level
};
