// Any bytes as a pack opened from memory, as the installer opens its main
// pack: list every record, read and decode every entry, check the CRCs.

#include "FuzzInput.h"
#include "PackWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TMemoryStream Image;
  Image.Write(Data, int64_t(Size));
  TOxPack Pack;
  if (Pack.LoadPackStream(&Image)) WalkPack(Pack);
  Pack.EndPack();
  return 0;
}
