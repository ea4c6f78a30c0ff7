#pragma once
// What the harnesses share: the fuzzer's bytes taken from the front as
// numbers and codec input, a sink for codec output, and the check that
// stops a run when a property fails.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Streams.h"

// The entry point libFuzzer calls, and the replay main in other builds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

// Stops the run with What on stderr when Ok is false: libFuzzer keeps the
// input as a crash, the replay test fails.
void FuzzCheck(bool Ok, const char* What);

class TFuzzInput {
public:
  TFuzzInput(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}

  // Little-endian numbers from the front; missing bytes count as zero.
  uint8_t TakeU8();
  uint32_t TakeU32();

  const uint8_t* Rest() const { return FData + FPos; }
  size_t Left() const { return FSize - FPos; }

  // A codec's read callback: exactly Count bytes from the front, or false.
  bool Read(unsigned char* Buffer, int Count);

private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

// Decoders may be asked for up to 2 GiB; the fuzzer's outputs stop here, so
// that a few bytes of matches cannot make one run take seconds.
constexpr int64_t FuzzOutputCap = 1 << 17;

// A codec's write callback that counts what it is given and refuses it
// past FuzzOutputCap.
class TFuzzSink {
public:
  bool Write(unsigned char* Buffer, int Count);
  int64_t Written() const { return FWritten; }

private:
  int64_t FWritten = 0;
};

// A memory stream that refuses writes past FuzzOutputCap.
class TFuzzOutStream : public TMemoryStream {
public:
  int64_t Write(const void* Buffer, int64_t Count) override;
};

// A file of the process's own in the temporary folder, for readers that take
// a file name: each run writes its input there. Parallel fuzzing jobs get
// one each; it is removed at exit.
class TScratchFile {
public:
  explicit TScratchFile(const std::string& Suffix);
  ~TScratchFile();
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;

  // Replaces the file's content; returns its name.
  const std::string& Write(const uint8_t* Data, size_t Size);

private:
  std::string FPath;
};
