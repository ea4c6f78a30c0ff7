/*
 * Hands out a fuzzer's bytes and limits what codecs may write. TFuzzInput takes from the front
 * through one shared position, so the order of calls decides which bytes become which value.
 * TFuzzSink and TFuzzOutStream refuse output past the same cap.
 */
#include "FuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

void FuzzCheck(bool Ok, const char* What) {
  if (Ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", What);
  std::abort();
}

uint8_t TFuzzInput::TakeU8() { return FPos < FSize ? FData[FPos++] : 0; }

uint32_t TFuzzInput::TakeU32() {
  uint32_t Value = 0;
  // The first byte is the lowest: 34 12 with nothing after gives 0x1234.
  for (int Shift = 0; Shift < 32; Shift += 8) Value |= uint32_t(TakeU8()) << Shift;
  return Value;
}

bool TFuzzInput::Read(unsigned char* Buffer, int Count) {
  // A refused read leaves the position where it was.
  if (Count < 0 || size_t(Count) > Left()) return false;
  std::memcpy(Buffer, FData + FPos, size_t(Count));
  FPos += size_t(Count);
  return true;
}

bool TFuzzSink::Write(unsigned char*, int Count) {
  FuzzCheck(Count >= 0, "a codec wrote a negative count");
  // Refused bytes are not counted, so FWritten stays within the cap.
  if (FWritten + Count > FuzzOutputCap) return false;
  FWritten += Count;
  return true;
}

int64_t TFuzzOutStream::Write(const void* Buffer, int64_t Count) {
  if (Position() + Count > FuzzOutputCap) return 0;
  return TMemoryStream::Write(Buffer, Count);
}

TScratchFile::TScratchFile(const std::string& Suffix)
    : FPath((std::filesystem::temp_directory_path() / ("ox-fuzz-" + std::to_string(std::random_device()()) + Suffix))
                .string()) {}

TScratchFile::~TScratchFile() {
  std::error_code Ignored;
  std::filesystem::remove(FPath, Ignored);
}

const std::string& TScratchFile::Write(const uint8_t* Data, size_t Size) {
  // The unnamed stream closes at the end of this statement, before a reader gets the path.
  std::ofstream(FPath, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
  return FPath;
}
