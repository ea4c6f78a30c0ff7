#pragma once
// The inputs whose encoded bytes are pinned by digests: the corpus files, and
// blocks that are hard for the block sort (a pattern repeated with one byte
// changed, exact repeats, zeros, random bytes). The digests in
// data/identity-digests.txt were written by the encoders before their fast
// paths, so any faster path must give the same bytes.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BlockSort.h"
#include "CodecTestSupport.h"
#include "Oxbrenvik.h"
#include "Oxquorrel.h"

struct TIdentityCase {
  std::string Name;
  TBytes Input;
  TBytes Output;  // empty when the encoder refused the input
};

// FNV-1a, 64 bits: enough to tell two byte strings apart by accident.
inline uint64_t Fnv1a(const TBytes& Bytes) {
  uint64_t Hash = 14695981039346656037u;
  for (uint8_t B : Bytes) Hash = (Hash ^ B) * 1099511628211u;
  return Hash;
}

// Every period up to 128, then about 4 % apart up to 8,192, and the powers
// of two beside their neighbours, where a block of 32 KB holds whole copies.
inline std::vector<int> SampledPeriods() {
  std::vector<int> Periods;
  for (int P = 1; P <= 128; ++P) Periods.push_back(P);
  for (double P = 133; P <= 8192; P *= 1.04) Periods.push_back(static_cast<int>(P));
  for (int P = 256; P <= 8192; P *= 2)
    for (int Q : {P - 1, P, P + 1})
      if (Q <= 8192) Periods.push_back(Q);
  std::sort(Periods.begin(), Periods.end());
  Periods.erase(std::unique(Periods.begin(), Periods.end()), Periods.end());
  return Periods;
}

// Length bytes repeating a random pattern of Period bytes; with Changed, the
// middle byte differs, so the block repeats nowhere exactly.
inline TBytes PeriodicBlock(int Period, int Length, bool Changed) {
  const TBytes Pattern = RandomBytes(Period, Period);
  TBytes Block(Length);
  for (int I = 0; I < Length; ++I) Block[I] = Pattern[I % Period];
  if (Changed) Block[Length / 2] ^= 0x55;
  return Block;
}

inline TBytes Transformed(TBWTEncode& Encoder, const TBytes& Block) {
  TBytes Out(Block.size() + 2);
  if (!Encoder.Encode(Block.data(), Out.data(), static_cast<int>(Block.size()))) Out.clear();
  return Out;
}

// The sort's hard blocks, by name.
inline std::vector<std::pair<std::string, TBytes>> HardBlocks() {
  std::vector<std::pair<std::string, TBytes>> Blocks;
  for (int P : SampledPeriods())
    Blocks.push_back({"changed-period-" + std::to_string(P), PeriodicBlock(P, 32768, true)});
  for (int P : {1, 7, 100, 4096})
    Blocks.push_back({"changed-period-" + std::to_string(P) + "-odd", PeriodicBlock(P, 32767, true)});
  for (int P : {2, 3, 5, 7, 16, 64, 100, 1000, 4096, 8192, 16384})
    Blocks.push_back({"exact-period-" + std::to_string(P), PeriodicBlock(P, 32768 / P * P, false)});
  Blocks.push_back({"exact-period-3-max", PeriodicBlock(3, 65535, false)});
  Blocks.push_back({"changed-period-7-max", PeriodicBlock(7, 65536, true)});
  Blocks.push_back({"zeros", TBytes(32768, 0)});
  Blocks.push_back({"random", RandomBytes(32768, 1)});
  Blocks.push_back({"random-max", RandomBytes(65536, 2)});
  return Blocks;
}

// The sort's hard blocks, each transformed on its own.
inline std::vector<TIdentityCase> TransformCases() {
  TBWTEncode Encoder;
  Encoder.CreateBuffer();
  std::vector<TIdentityCase> Cases;
  for (auto& [Name, Block] : HardBlocks()) {
    TBytes Out = Transformed(Encoder, Block);
    Cases.push_back({"transform/" + Name, std::move(Block), std::move(Out)});
  }
  return Cases;
}

template <class TEncoder>
TBytes EncodedStream(const TBytes& Input) {
  TMemorySource Source(Input);
  TMemorySink Sink;
  TEncoder Encoder;
  const int Size = static_cast<int>(Input.size());
  if (!Encoder.Encode(Size, 2 * Size, Source.CallBack(), Sink.CallBack(), {})) return {};
  return Sink.Data;
}

// Each input through the four encoders, as the pack writer calls them.
inline void AddStreamCases(std::vector<TIdentityCase>& Cases, const std::string& Name, const TBytes& Input) {
  Cases.push_back({"quorrel/" + Name, Input, EncodedStream<TQuorrelEncode>(Input)});
  Cases.push_back({"brenvik/" + Name, Input, EncodedStream<TBrenvikEncode>(Input)});
  Cases.push_back({"brenvik-le/" + Name, Input, EncodedStream<TBrenvikLEEncode>(Input)});
  Cases.push_back({"brenvik-mini/" + Name, Input, EncodedStream<TBrenvikMiniEncode>(Input)});
}

// Whole streams of hard data: repeats with one byte changed, zeros, random.
inline std::vector<TIdentityCase> AdversarialStreamCases() {
  std::vector<TIdentityCase> Cases;
  for (int P : {1, 2, 3, 7, 64, 1000, 5000})
    AddStreamCases(Cases, "hard-changed-period-" + std::to_string(P), PeriodicBlock(P, 100000, true));
  AddStreamCases(Cases, "hard-zeros", TBytes(100000, 0));
  AddStreamCases(Cases, "hard-random", RandomBytes(100000, 3));
  return Cases;
}

// Quorrel streams of every sampled period with one byte changed: the chains
// of its finder grow long on short periods.
inline std::vector<TIdentityCase> QuorrelPeriodCases() {
  std::vector<TIdentityCase> Cases;
  for (int P : SampledPeriods()) {
    TBytes Input = PeriodicBlock(P, 40000, true);
    TBytes Output = EncodedStream<TQuorrelEncode>(Input);
    Cases.push_back({"quorrel/period-" + std::to_string(P), std::move(Input), std::move(Output)});
  }
  return Cases;
}

inline TBytes ReadWholeFile(const std::filesystem::path& Path) {
  std::ifstream File(Path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

// The files of the unpacked corpus folder, in name order.
inline std::vector<std::filesystem::path> CorpusFiles(const std::filesystem::path& Folder) {
  std::vector<std::filesystem::path> Files;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder))
    if (Entry.is_regular_file()) Files.push_back(Entry.path());
  std::sort(Files.begin(), Files.end());
  return Files;
}

// Every file of the unpacked corpus folder, in name order.
inline std::vector<TIdentityCase> CorpusStreamCases(const std::filesystem::path& Folder) {
  const std::vector<std::filesystem::path> Files = CorpusFiles(Folder);
  std::vector<TIdentityCase> Cases;
  for (const auto& File : Files) AddStreamCases(Cases, "corpus-" + File.filename().string(), ReadWholeFile(File));
  return Cases;
}
