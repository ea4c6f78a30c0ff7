// Any bytes as an installer with a pack appended, read as the installer
// reads its own file: the stream must expose exactly the bytes after the
// image (found the same way from memory), and the pack read from it is
// listed and its stored bytes read through the stream (their decoding is
// fuzz_pack_reader's).

#include <algorithm>
#include <cstring>

#include "FuzzInput.h"
#include "PackWalk.h"
#include "Sfxstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TScratchFile Scratch(".exe");
  const int64_t FileSize = int64_t(Size);
  const int64_t ImageEnd = ExecutableImageEnd([&](int64_t Offset, void* Buffer, size_t Count) {
    if (Offset < 0 || Offset > FileSize || Count > size_t(FileSize - Offset)) return false;
    std::memcpy(Buffer, Data + Offset, Count);
    return true;
  });
  TSFXStream Stream(Scratch.Write(Data, Size));
  const int64_t Offset = Stream.PayloadOffset();
  FuzzCheck(Offset == std::clamp<int64_t>(ImageEnd, 0, FileSize), "the file and memory disagree on the image's end");
  FuzzCheck(Stream.Size() == FileSize - Offset, "the stream's size is not what follows the image");
  uint8_t Head[16];
  FuzzCheck(Stream.Seek(0, soFromBeginning) == 0, "position 0 is not the payload's start");
  const int64_t Got = Stream.Read(Head, sizeof Head);
  FuzzCheck(
      Got == std::min<int64_t>(sizeof Head, FileSize - Offset) && std::memcmp(Head, Data + Offset, size_t(Got)) == 0,
      "the payload does not start after the image");
  TOxPack Pack;
  if (Pack.LoadPackStream(&Stream)) WalkPack(Pack, false);
  Pack.EndPack();
  return 0;
}
