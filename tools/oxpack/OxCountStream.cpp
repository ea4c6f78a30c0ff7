/*
 * Counts accepted bytes, so a short fwrite adds its partial count and sets a lasting failure flag.
 */
#include "OxCountStream.h"

int64_t TOxCountStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  int64_t Taken = Count;
  if (FPassTo) Taken = int64_t(std::fwrite(Buffer, 1, size_t(Count), FPassTo));
  if (Taken < Count) FWriteFailed = true;
  FWritten += Taken;
  return Taken;
}
