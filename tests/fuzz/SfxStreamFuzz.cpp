// Any bytes as an installer with a pack appended, read as the installer
// reads its own file: the stream must expose exactly the bytes between the
// image and the end of the file or the certificate table of a signed one
// (found the same way from memory), and the pack read from it is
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
  const TAppendedData Appended = FindAppendedData(
      [&](int64_t Offset, void* Buffer, size_t Count) {
        if (Offset < 0 || Offset > FileSize || Count > size_t(FileSize - Offset)) return false;
        std::memcpy(Buffer, Data + Offset, Count);
        return true;
      },
      FileSize);
  FuzzCheck(0 <= Appended.Start && Appended.Start <= Appended.End && Appended.End <= FileSize,
            "the appended data do not lie within the file");
  TSFXStream Stream(Scratch.Write(Data, Size));
  FuzzCheck(Stream.PayloadOffset() == Appended.Start && Stream.PayloadEnd() == Appended.End,
            "the file and memory disagree on where the appended data lie");
  const int64_t Length = Appended.End - Appended.Start;
  FuzzCheck(Stream.Size() == Length, "the stream's size is not that of the appended data");
  // Its first bytes, and a read from near its end that stops at it.
  uint8_t Head[16];
  FuzzCheck(Stream.Seek(0, soFromBeginning) == 0, "position 0 is not the payload's start");
  int64_t Got = Stream.Read(Head, sizeof Head);
  FuzzCheck(Got == std::min<int64_t>(sizeof Head, Length) && std::memcmp(Head, Data + Appended.Start, size_t(Got)) == 0,
            "the payload does not start after the image");
  FuzzCheck(Stream.Seek(-std::min<int64_t>(5, Length), soFromEnd) == Length - std::min<int64_t>(5, Length),
            "a seek from the end does not count from the payload's end");
  Got = Stream.Read(Head, sizeof Head);
  FuzzCheck(Got == std::min<int64_t>(5, Length), "a read goes past the end of the appended data");
  TOxPack Pack;
  if (Pack.LoadPackStream(&Stream)) WalkPack(Pack, false);
  Pack.EndPack();
  return 0;
}
