// Speed and ratio of the three block codec encoders and the decoder on the
// files named on the command line, beside a peer block-sorting compressor
// when one was found at build time; then the sort's worst cases.
//
//   brenvik_bench FILE...

#include "Oxbrenvik.h"

#ifdef OX_BENCH_PEER
#include <bzlib.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchBuffers.h"

namespace {

// Runs Work until at least a quarter second has passed; seconds per run.
template <class F>
double Time(F Work) {
  // The clock is read after each run, so Work runs at least once and the division is never by
  // zero. Work taking 0.1 s runs three times, and 0.3 s is divided by 3.
  int Runs = 0;
  const auto Start = TClock::now();
  double Elapsed = 0;
  do {
    Work();
    ++Runs;
    Elapsed = std::chrono::duration<double>(TClock::now() - Start).count();
  } while (Elapsed < 0.25);
  return Elapsed / Runs;
}

double MBps(size_t Bytes, double Seconds) { return Bytes / Seconds / 1e6; }

// Encodes the input through memory callbacks, decodes the result, checks the round trip and prints
// one table row. Failures go to stderr and the row is printed all the same.
template <class TEncoder>
void Measure(const char* Name, const TBytes& Input) {
  // The codecs take int sizes and the output limit is twice the input, so the input has to stay
  // below 1 GiB for 2 * Size to fit.
  const int Size = static_cast<int>(Input.size());
  TBytes Compressed;
  TSink CompressedSink{&Compressed};
  const double EncodeTime = Time([&] {
    // A new encoder for each run puts its setup inside the measured time, and a new source starts
    // reading at position 0 again.
    TEncoder Encoder;
    TSource Source{&Input};
    // Without this the sink would append each run's output to the last. Clearing keeps the
    // capacity, so later runs need not grow the buffer again.
    Compressed.clear();
    if (!Encoder.Encode(Size, 2 * Size, TCodecIOCallBack::Bind<&TSource::Read>(Source),
                        TCodecIOCallBack::Bind<&TSink::Write>(CompressedSink), {}))
      std::fprintf(stderr, "encode failed\n");
  });
  TBytes Output;
  TSink OutputSink{&Output};
  const double DecodeTime = Time([&] {
    TBrenvikDecode Decoder;
    TSource Source{&Compressed};
    Output.clear();
    if (!Decoder.Decode(static_cast<int>(Compressed.size()), Size, TCodecIOCallBack::Bind<&TSource::Read>(Source),
                        TCodecIOCallBack::Bind<&TSink::Write>(OutputSink), {}))
      std::fprintf(stderr, "decode failed\n");
  });
  // Output holds the last decode run, so that is the one compared.
  if (Output != Input) std::fprintf(stderr, "%s: round trip differs\n", Name);
  std::printf("  %-6s %9zu  %6.3f  %7.2f  %7.2f\n", Name, Compressed.size(),
              double(Compressed.size()) / Input.size(), MBps(Input.size(), EncodeTime),
              MBps(Input.size(), DecodeTime));
}

#ifdef OX_BENCH_PEER
void MeasurePeer(const char* Name, int BlockSize100k, const TBytes& Input) {
  // One percent plus 600 bytes over the input is the room bzip2 asks for to be sure that
  // incompressible data fits.
  TBytes Compressed(Input.size() + Input.size() / 100 + 600);
  unsigned int CompressedSize = 0;
  const double EncodeTime = Time([&] {
    // The size goes in as the room available and comes out as the bytes written, so it must be set
    // anew for every run. The decoder's size below works the same way.
    CompressedSize = static_cast<unsigned int>(Compressed.size());
    BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(Compressed.data()), &CompressedSize,
                             const_cast<char*>(reinterpret_cast<const char*>(Input.data())),
                             static_cast<unsigned int>(Input.size()), BlockSize100k, 0, 0);
  });
  TBytes Output(Input.size());
  const double DecodeTime = Time([&] {
    unsigned int OutputSize = static_cast<unsigned int>(Output.size());
    BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(Output.data()), &OutputSize,
                               reinterpret_cast<char*>(Compressed.data()), CompressedSize, 0, 0);
  });
  if (Output != Input) std::fprintf(stderr, "%s: round trip differs\n", Name);
  std::printf("  %-6s %9u  %6.3f  %7.2f  %7.2f\n", Name, CompressedSize, double(CompressedSize) / Input.size(),
              MBps(Input.size(), EncodeTime), MBps(Input.size(), DecodeTime));
}
#endif

void SortCase(const char* Name, const TBytes& Block) {
  TBWTEncode Encoder;
  // The buffer is created once, outside the timed work, so only the sort and its output are
  // measured.
  Encoder.CreateBuffer();
  TBytes Out(Block.size() + 2);
  const double Seconds =
      Time([&] { Encoder.Encode(Block.data(), Out.data(), static_cast<int>(Block.size())); });
  std::printf("  %-40s %8.2f ms\n", Name, Seconds * 1e3);
}

void SortCases() {
  std::printf("sort worst cases (one block each)\n");
  // Long stretches of equal bytes make neighbouring positions look alike for thousands of bytes,
  // which is hard on a sort that compares what follows each position. The three marks leave runs
  // of 29,989 and 35,534 zeros.
  TBytes Zeros(65536, 0);
  Zeros[10] = 1;
  Zeros[30000] = 2;
  Zeros[65535] = 3;
  SortCase("64 KB of zeros, three other bytes", Zeros);
  TBytes OneByte(65536, 0);
  OneByte[65535] = 1;
  SortCase("64 KB of zeros, last byte 1", OneByte);
  TBytes Pattern(32768);
  for (int I = 0; I < 32768; ++I) Pattern[I] = "abc"[I % 3];
  SortCase("32 KB repeating a 3-byte pattern", Pattern);
  TBytes Near = Pattern;
  Near[32767] = 'z';
  SortCase("32 KB of the pattern, last byte changed", Near);
  TBytes Long(32768);
  // The cast keeps the low 8 bits, and the pattern restarts every 1,000 bytes: position 999 holds
  // 6,993 mod 256 = 81, position 1,000 holds 0 again.
  for (int I = 0; I < 32768; ++I) Long[I] = static_cast<unsigned char>((I % 1000) * 7);
  SortCase("32 KB repeating a 1,000-byte pattern", Long);
  // Flips the lowest bit in the middle of the block, turning 128 into 129, so the repeats on
  // either side no longer match across it.
  Long[16384] ^= 1;
  SortCase("the same, one byte changed", Long);
}

} // namespace

// Prints a heading for each file and a row per codec, then runs the sort cases, which need no
// files and so run without arguments too.
int main(int argc, char** argv) {
  std::printf("%-14s %9s  codec  %9s  %6s  %7s  %7s\n", "file", "size", "packed", "ratio", "enc MB/s",
              "dec MB/s");
  for (int I = 1; I < argc; ++I) {
    std::ifstream File(argv[I], std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const TBytes Input((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    // Skips empty files and those that could not be opened; the ratio would otherwise divide by
    // zero.
    if (Input.empty()) continue;
    const char* Base = std::strrchr(argv[I], '/');
    std::printf("%-14s %9zu\n", Base ? Base + 1 : argv[I], Input.size());
    Measure<TBrenvikEncode>("32K", Input);
    Measure<TBrenvikLEEncode>("8K", Input);
    Measure<TBrenvikMiniEncode>("1K", Input);
#ifdef OX_BENCH_PEER
    MeasurePeer("peer1", 1, Input);
    MeasurePeer("peer9", 9, Input);
#endif
  }
  SortCases();
  return 0;
}
