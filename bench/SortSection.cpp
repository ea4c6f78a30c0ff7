// The block sort's worst cases: a 32 KB pattern repeated with one byte
// changed at every period from 1 to 8,192, zeros, random bytes, and every
// 32 KB block of every set; the slowest of each kind is what counts.

#include <algorithm>
#include <cstdio>
#include <random>

#include "BenchReport.h"
#include "BlockSort.h"

namespace {

constexpr int BlockSize = 32768;
constexpr int MaxPeriod = 8192;

// Keeps the slowest block and the sum for the mean. On equal times the first block stays, because
// the comparison is strict.
struct TSlowest {
  std::string Item;
  double Ms = 0;
  double TotalMs = 0;
  int Count = 0;
  void Add(const std::string& Name, double BlockMs) {
    if (BlockMs > Ms) {
      Ms = BlockMs;
      Item = Name;
    }
    TotalMs += BlockMs;
    ++Count;
  }
};

class TSortTimer {
 public:
  // A minimum time of 0 makes each trial sort the block exactly once, which keeps the thousands of
  // blocks affordable. Encode refuses to work until CreateBuffer has succeeded.
  explicit TSortTimer(const TTiming& Timing) : Timing{Timing.Trials, 0} { Encoder.CreateBuffer(); }
  // Milliseconds to sort Block, best of the trials.
  double Ms(const unsigned char* Block, int Length) {
    return 1e3 * BestSeconds(Timing, [&] { Encoder.Encode(Block, Out, Length); });
  }

 private:
  TTiming Timing;
  TBWTEncode Encoder;
  // The two extra bytes hold the primary index that Encode writes before the last column.
  unsigned char Out[BlockSize + 2];
};

void Print(const char* Kind, const TSlowest& S) {
  std::printf("  %-34s %8.2f ms  %-28s %8.2f ms\n", Kind, S.Count ? S.TotalMs / S.Count : 0.0, S.Item.c_str(), S.Ms);
}

}  // namespace

void RunSortCases(const std::vector<TFileSet>& Sets, const TTiming& Timing, TCsv& Csv) {
  TSortTimer Timer(Timing);
  std::printf("\nblock sort, 32 KB blocks\n  %-34s %11s  %-28s %11s\n", "blocks", "mean", "slowest", "");
  // A fixed seed gives the same patterns and random block in every run. All draws share this
  // generator, so a change to the periods also changes the random block.
  std::mt19937 Random(1);
  TBytes Block(BlockSize);

  TSlowest Periodic;
  for (int Period = 1; Period <= MaxPeriod; ++Period) {
    TBytes Pattern(Period);
    for (auto& B : Pattern) B = static_cast<unsigned char>(Random());
    for (int I = 0; I < BlockSize; ++I) Block[I] = Pattern[I % Period];
    // Without this change, a period that divides 32,768, such as 4, would make the block a power
    // of a shorter string.
    Block[BlockSize / 2] ^= 0x55;
    const std::string Name = "period " + std::to_string(Period);
    const double Ms = Timer.Ms(Block.data(), BlockSize);
    Periodic.Add(Name, Ms);
    Csv.Sort("periodic", Name, BlockSize, Ms);
  }
  Print("periods 1 to 8192, one byte changed", Periodic);

  TSlowest Plain;
  // Equal bytes give a period of 1, for which Encode returns before any sorting.
  std::fill(Block.begin(), Block.end(), 0);
  Plain.Add("zeros", Timer.Ms(Block.data(), BlockSize));
  Csv.Sort("plain", "zeros", BlockSize, Plain.Ms);
  for (auto& B : Block) B = static_cast<unsigned char>(Random());
  // Kept apart from Plain.Ms, which after the next Add holds the slower of the two blocks.
  const double RandomMs = Timer.Ms(Block.data(), BlockSize);
  Plain.Add("random", RandomMs);
  Csv.Sort("plain", "random", BlockSize, RandomMs);
  Print("zeros, random", Plain);

  for (const TFileSet& Set : Sets) {
    TSlowest Blocks;
    for (const auto& [Name, Data] : Set.Files)
      for (size_t At = 0; At < Data.size(); At += BlockSize) {
        // The last block may be short: 70,000 bytes give two blocks of 32,768 and one of 4,464 at
        // offset 65,536.
        const int Length = static_cast<int>(std::min<size_t>(BlockSize, Data.size() - At));
        const std::string Item = Name + "@" + std::to_string(At);
        const double Ms = Timer.Ms(Data.data() + At, Length);
        Blocks.Add(Item, Ms);
        Csv.Sort(Set.Name, Item, Length, Ms);
      }
    Print(("every block of " + Set.Name).c_str(), Blocks);
  }
}
