/*
 * Computes the percentage codecs report as progress.
 */
#include "CodecContract.h"

int CodecProgressPercent(int64_t Consumed, int InputSize) {
  // Keeps a zero divisor from the division below.
  if (InputSize <= 0) return 100;
  return static_cast<int>(Consumed * 100 / InputSize);
}
