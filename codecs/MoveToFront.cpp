#include "MoveToFront.h"

#include <cstring>

TMTFEncode::TMTFEncode() { InitTable(); }

void TMTFEncode::InitTable() {
  for (int v = 0; v < 256; ++v) {
    FRank[v] = static_cast<unsigned char>(v);
    FOrder[v] = static_cast<unsigned char>(v);
  }
}

bool TMTFEncode::Encode(unsigned char* buffer, int count) {
  if (count <= 0) return true;
  if (FBusy) return false;
  FBusy = true;
  for (int i = 0; i < count; ++i) {
    const unsigned char x = buffer[i];
    const int r = FRank[x];
    buffer[i] = static_cast<unsigned char>(r);
    if (r != 0) {
      for (int k = r - 1; k >= 0; --k) {
        const unsigned char s = FOrder[k];
        FRank[s] = static_cast<unsigned char>(k + 1);
        FOrder[k + 1] = s;
      }
      FRank[x] = 0;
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
