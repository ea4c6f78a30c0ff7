#include "MoveToFront.h"

#include <cstring>

TMTFEncode::TMTFEncode() { InitTable(); }

void TMTFEncode::InitTable() {
  for (int v = 0; v < 256; ++v) FOrder[v] = static_cast<unsigned char>(v);
}

bool TMTFEncode::Encode(unsigned char* buffer, int count) {
  if (count <= 0) return true;
  if (FBusy) return false;
  FBusy = true;
  for (int i = 0; i < count; ++i) {
    const unsigned char x = buffer[i];
    // Block-sorted data finds most bytes near the front; memchr scans there fast.
    const int r = static_cast<int>(static_cast<const unsigned char*>(std::memchr(FOrder, x, 256)) - FOrder);
    buffer[i] = static_cast<unsigned char>(r);
    if (r != 0) {
      std::memmove(FOrder + 1, FOrder, r);
      FOrder[0] = x;
    }
  }
  FBusy = false;
  return true;
}

TMTFDecode::TMTFDecode() { InitTable(); }

void TMTFDecode::InitTable() {
  for (int v = 0; v < 256; ++v) FOrder[v] = static_cast<unsigned char>(v);
}

bool TMTFDecode::Decode(unsigned char* buffer, int count) {
  if (count <= 0) return true;
  if (FBusy) return false;
  FBusy = true;
  unsigned char x = FOrder[0];
  for (int i = 0; i < count; ++i) {
    const int r = buffer[i];
    if (r != 0) {
      x = FOrder[r];
      std::memmove(FOrder + 1, FOrder, r);
      FOrder[0] = x;
    }
    buffer[i] = x;
  }
  FBusy = false;
  return true;
}
