// Every codec on every file of every set: size, encode and decode speed,
// each round trip checked; per set a table and the ratios of ours to each peer.

#include <algorithm>
#include <cstdio>

#include "BenchReport.h"

namespace {

// Sums bytes and seconds rather than averaging speeds, so large files weigh more. 10 MB in 1 s and
// 10 MB in 4 s give 20 / 5 = 4 MB/s, not the 6.25 that the mean of 10 and 2.5 would be.
struct TTotals {
  double Bytes = 0, Packed = 0, EncodeSeconds = 0, DecodeSeconds = 0;
  void Add(const TTotals& T) {
    Bytes += T.Bytes;
    Packed += T.Packed;
    EncodeSeconds += T.EncodeSeconds;
    DecodeSeconds += T.DecodeSeconds;
  }
  double EncodeMBps() const { return Bytes / EncodeSeconds / 1e6; }
  double DecodeMBps() const { return Bytes / DecodeSeconds / 1e6; }
};

// One codec on one file; false when the round trip fails.
bool Measure(const TBenchCodec& Codec, const TBytes& Data, const TTiming& Timing, TTotals& Result) {
  TOutput Packed(Data.size()), Unpacked(Data.size());
  bool Ok = true;
  Result.Bytes = static_cast<double>(Data.size());
  // The codec call stands before "&& Ok" so that it runs every time the work is repeated, even
  // after a failure, and one failed run is enough to leave Ok false.
  Result.EncodeSeconds = BestSeconds(Timing, [&] { Ok = Codec.Compress(Data, Packed) && Ok; });
  // Packed holds nothing dependable after a failure, so decoding is not tried.
  if (!Ok) return false;
  Result.Packed = static_cast<double>(Packed.Size);
  Result.DecodeSeconds =
      BestSeconds(Timing, [&] { Ok = Codec.Expand(Packed.Room.data(), Packed.Size, Unpacked, Data.size()) && Ok; });
  // Unpacked has more room than the data needs, so just the first Data.size() bytes are compared;
  // Expand has already vouched for the length.
  return Ok && std::equal(Data.begin(), Data.end(), Unpacked.Room.begin());
}

// Codecs and Totals run in parallel: index C means the same codec in both. The first table shows
// packed size as a percentage of the original, so 25 MB from 100 MB prints 25.00.
void PrintTable(const std::string& Title, const std::vector<TBenchCodec>& Codecs, const std::vector<TTotals>& Totals) {
  std::printf("\n%s\n  %-14s %8s %13s %13s\n", Title.c_str(), "codec", "size %", "encode MB/s", "decode MB/s");
  for (size_t C = 0; C < Codecs.size(); ++C) {
    const TTotals& T = Totals[C];
    std::printf("  %-14s %8.2f %13.1f %13.1f\n", Codecs[C].Name.c_str(), 100 * T.Packed / T.Bytes, T.EncodeMBps(),
                T.DecodeMBps());
  }
  // The second table has a row for each of our codecs and a column for each peer. A value above 1
  // means ours is faster: 300 MB/s against 200 prints 1.50.
  std::printf("  ours / peer, encode speed : decode speed\n  %-14s", "");
  for (const TBenchCodec& Peer : Codecs)
    if (!Peer.Ours) std::printf(" %11s", Peer.Name.c_str());
  std::printf("\n");
  for (size_t C = 0; C < Codecs.size(); ++C) {
    if (!Codecs[C].Ours) continue;
    std::printf("  %-14s", Codecs[C].Name.c_str());
    // Must visit the peers in the same order as the heading loop, or the ratios would stand under
    // the wrong names.
    for (size_t P = 0; P < Codecs.size(); ++P)
      if (!Codecs[P].Ours)
        std::printf(" %5.2f:%-5.2f", Totals[C].EncodeMBps() / Totals[P].EncodeMBps(),
                    Totals[C].DecodeMBps() / Totals[P].DecodeMBps());
    std::printf("\n");
  }
}

// Writes a set's sums as rows with "*" in place of a file name, so they can be told apart from the
// single files.
void RecordTotals(TCsv& Csv, const std::string& Set, const std::vector<TBenchCodec>& Codecs,
                  const std::vector<TTotals>& Totals) {
  for (size_t C = 0; C < Codecs.size(); ++C)
    Csv.Codec(Set, "*", Codecs[C].Name, Totals[C].Bytes, Totals[C].Packed, Totals[C].EncodeMBps(),
              Totals[C].DecodeMBps());
}

}  // namespace

// Measures every codec on each file, then prints and records the sums per set. A failed round trip
// is reported and remembered, but the remaining codecs and files still run.
bool RunCodecs(const std::vector<TFileSet>& Sets, const std::vector<TBenchCodec>& Codecs, const TTiming& Timing,
               TCsv& Csv) {
  bool AllOk = true;
  std::vector<TTotals> Overall(Codecs.size());
  for (const TFileSet& Set : Sets) {
    std::vector<TTotals> Totals(Codecs.size());
    // File by file, all codecs in turn, so peers meet the same machine load.
    for (const auto& [Name, Data] : Set.Files) {
      for (size_t C = 0; C < Codecs.size(); ++C) {
        TTotals Result;
        if (!Measure(Codecs[C], Data, Timing, Result)) {
          std::fprintf(stderr, "%s: the round trip of %s/%s failed\n", Codecs[C].Name.c_str(), Set.Name.c_str(),
                       Name.c_str());
          AllOk = false;
          // Leaves the failed file out of both the CSV and this codec's totals, so those sums
          // cover fewer bytes than the other codecs' do.
          continue;
        }
        Csv.Codec(Set.Name, Name, Codecs[C].Name, Result.Bytes, Result.Packed, Result.EncodeMBps(),
                  Result.DecodeMBps());
        Totals[C].Add(Result);
      }
    }
    PrintTable(Set.Name + ": " + std::to_string(Set.Files.size()) + " files, " + std::to_string(Set.Bytes()) + " bytes",
               Codecs, Totals);
    RecordTotals(Csv, Set.Name, Codecs, Totals);
    for (size_t C = 0; C < Codecs.size(); ++C) Overall[C].Add(Totals[C]);
  }
  // With a single set the overall table would merely repeat the one just printed.
  if (Sets.size() > 1) {
    PrintTable("all sets", Codecs, Overall);
    RecordTotals(Csv, "all", Codecs, Overall);
  }
  return AllOk;
}
