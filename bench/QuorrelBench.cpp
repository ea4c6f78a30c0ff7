// Speed and ratio of the LZ codec on the files given, beside zlib at level 1
// and lz4 through their libraries. Every stream is decoded and checked.
//
//   quorrel_bench FILE...
//
// Prints one line per file and a total; exits 1 if a round trip fails.

#include <lz4.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Oxquorrel.h"

#include "BenchBuffers.h"

namespace {

// Best time in seconds of repeated runs, at least 3 runs and about 0.3 s in all.
template <class F>
double BestSeconds(F&& Run) {
  // Both limits must be met before the loop ends: runs of 0.2 s stop after three, though 0.3 s
  // passed in the second, while runs of 0.01 s go on for about thirty.
  double Best = 1e30, Total = 0;
  for (int I = 0; I < 3 || Total < 0.3; ++I) {
    const auto Start = TClock::now();
    Run();
    const double S = std::chrono::duration<double>(TClock::now() - Start).count();
    Best = std::min(Best, S);
    Total += S;
  }
  return Best;
}

// The times are those of the best single run. Ok is reused along the way: the encoder sets it, the
// decoder overwrites it, and the comparison with the input settles it.
struct TResult {
  size_t Packed = 0;
  double EncodeSeconds = 0, DecodeSeconds = 0;
  bool Ok = false;
};

TResult RunQuorrel(const TBytes& In) {
  TResult R;
  const int Size = static_cast<int>(In.size());
  TBytes Packed, Unpacked;
  R.EncodeSeconds = BestSeconds([&] {
    // Each run starts from an empty buffer, so that Packed holds the stream of the last run alone
    // when it is decoded and its size taken.
    Packed.clear();
    TSource Source{&In};
    TSink Sink{&Packed};
    TQuorrelEncode Encoder;
    R.Ok = Encoder.Encode(Size, 2 * Size + 16, TCodecIOCallBack::Bind<&TSource::Read>(Source),
                          TCodecIOCallBack::Bind<&TSink::Write>(Sink), {});
  });
  // Without a valid stream there is nothing to decode; Packed and DecodeSeconds stay 0 in the
  // result.
  if (!R.Ok) return R;
  R.DecodeSeconds = BestSeconds([&] {
    Unpacked.clear();
    TSource Source{&Packed};
    TSink Sink{&Unpacked};
    TQuorrelDecode Decoder;
    R.Ok = Decoder.Decode(static_cast<int>(Packed.size()), Size, TCodecIOCallBack::Bind<&TSource::Read>(Source),
                          TCodecIOCallBack::Bind<&TSink::Write>(Sink), {});
  });
  R.Packed = Packed.size();
  // Compared outside the timed lambda, so the check adds nothing to the decoding time.
  R.Ok = R.Ok && Unpacked == In;
  return R;
}

TResult RunZlib(const TBytes& In, int Level) {
  TResult R;
  // compressBound is zlib's worst case for this input size, so incompressible data still fits.
  // Both buffers are allocated before the timing starts.
  TBytes Packed(compressBound(In.size())), Unpacked(In.size());
  uLongf PackedSize = 0;
  R.EncodeSeconds = BestSeconds([&] {
    // compress2 reads the room from this variable and writes the packed size back into it. Without
    // the reset, a second run would be offered only the first run's packed size as room.
    PackedSize = Packed.size();
    R.Ok = compress2(Packed.data(), &PackedSize, In.data(), In.size(), Level) == Z_OK;
  });
  R.DecodeSeconds = BestSeconds([&] {
    uLongf Size = Unpacked.size();
    R.Ok = uncompress(Unpacked.data(), &Size, Packed.data(), PackedSize) == Z_OK && Size == In.size();
  });
  R.Packed = PackedSize;
  R.Ok = R.Ok && Unpacked == In;
  return R;
}

TResult RunLz4(const TBytes& In) {
  TResult R;
  const int Size = static_cast<int>(In.size());
  TBytes Packed(LZ4_compressBound(Size)), Unpacked(In.size());
  int PackedSize = 0;
  R.EncodeSeconds = BestSeconds([&] {
    PackedSize = LZ4_compress_default(reinterpret_cast<const char*>(In.data()), reinterpret_cast<char*>(Packed.data()),
                                      Size, static_cast<int>(Packed.size()));
  });
  R.DecodeSeconds = BestSeconds([&] {
    // The result is the byte count, or negative on a malformed stream, so one comparison with Size
    // covers both errors and short output.
    R.Ok = LZ4_decompress_safe(reinterpret_cast<const char*>(Packed.data()), reinterpret_cast<char*>(Unpacked.data()),
                               PackedSize, Size) == Size;
  });
  R.Packed = PackedSize;
  // LZ4 reports a failed compression as 0, and that is tested here rather than in the timed
  // encoding.
  R.Ok = R.Ok && PackedSize > 0 && Unpacked == In;
  return R;
}

// Sums bytes and seconds instead of averaging speeds, so large files weigh more: 1 MB in 0.01 s
// and 9 MB in 0.03 s give 10 / 0.04 = 250 MB/s, not the mean of 100 and 300.
struct TTotal {
  double Bytes = 0, Packed = 0, EncodeSeconds = 0, DecodeSeconds = 0;
  void Add(size_t Size, const TResult& R) {
    Bytes += Size;
    Packed += R.Packed;
    EncodeSeconds += R.EncodeSeconds;
    DecodeSeconds += R.DecodeSeconds;
  }
};

// The ratio is packed over original, so lower is better: 250 bytes from 1,000 print as 25.00%.
// Speeds count 1e6 bytes to the MB, and both are measured against the unpacked size.
void PrintColumns(double Size, double Packed, double EncodeSeconds, double DecodeSeconds) {
  const double Mb = Size / 1e6;
  std::printf("  %6.2f%% %7.1f %7.1f", 100.0 * Packed / Size, Mb / EncodeSeconds, Mb / DecodeSeconds);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
    return 2;
  }
  std::printf("%-14s %9s  %-23s  %-23s  %-23s\n", "", "", "quorrel", "zlib -1", "lz4");
  std::printf("%-14s %9s", "file", "bytes");
  for (int I = 0; I < 3; ++I) std::printf("  %7s %7s %7s", "ratio", "enc MB/s", "dec");
  std::printf("\n");
  TTotal Totals[3];
  bool AllOk = true;
  for (int A = 1; A < argc; ++A) {
    std::ifstream File(argv[A], std::ios::binary);
    // The extra parentheses around the first iterator keep this line from being parsed as a
    // function declaration.
    const TBytes In((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    // Reading through buffer iterators does not set the stream's flags, so what this test catches
    // is a file that failed to open.
    if (!File.good() && !File.eof()) {
      std::fprintf(stderr, "cannot read %s\n", argv[A]);
      return 2;
    }
    if (In.empty()) continue;
    // The order here must match the headings above and the indexes into Totals.
    const TResult Results[3] = {RunQuorrel(In), RunZlib(In, 1), RunLz4(In)};
    std::string Name = argv[A];
    // With no slash in the name, find_last_of returns npos, and npos + 1 wraps to 0, which keeps
    // the whole name.
    Name = Name.substr(Name.find_last_of('/') + 1);
    std::printf("%-14s %9zu", Name.c_str(), In.size());
    for (int I = 0; I < 3; ++I) {
      PrintColumns(static_cast<double>(In.size()), static_cast<double>(Results[I].Packed), Results[I].EncodeSeconds,
                   Results[I].DecodeSeconds);
      Totals[I].Add(In.size(), Results[I]);
      if (!Results[I].Ok) {
        // A failure marks the row and the exit status, but the remaining files are still measured.
        AllOk = false;
        std::printf(" FAILED");
      }
    }
    std::printf("\n");
  }
  std::printf("%-14s %9.0f", "total", Totals[0].Bytes);
  for (const TTotal& T : Totals) PrintColumns(T.Bytes, T.Packed, T.EncodeSeconds, T.DecodeSeconds);
  std::printf("\n");
  return AllOk ? 0 : 1;
}
