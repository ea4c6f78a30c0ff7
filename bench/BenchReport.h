#pragma once
// What the benchmark runs on and where its results go: sets of files, and
// a CSV of every measurement beside the printed tables.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "BenchCodec.h"
#include "Timing.h"

struct TFileSet {
  std::string Name;
  std::vector<std::pair<std::string, TBytes>> Files;  // name, contents
  size_t Bytes() const;
};

// One row per measurement:
//   kind,set,item,name,bytes,packed,ms,encode_mbps,decode_mbps
// kind is codec (item a file, or * for the set's total), checksum or sort
// (item a block); a value that does not apply is left empty.
class TCsv {
 public:
  explicit TCsv(const std::string& Path);
  ~TCsv();
  TCsv(const TCsv&) = delete;
  TCsv& operator=(const TCsv&) = delete;
  bool Ok() const { return Path.empty() || File != nullptr; }

  void Codec(const std::string& Set, const std::string& Item, const std::string& Name, double Bytes, double Packed,
             double EncodeMBps, double DecodeMBps);
  void Checksum(const std::string& Name, double Bytes, double MBps);
  void Sort(const std::string& Set, const std::string& Item, double Bytes, double Ms);

 private:
  std::string Path;
  std::FILE* File = nullptr;
};

// The three parts of a run; each prints its tables and fills the CSV.
// RunCodecs returns false when a round trip failed.
bool RunCodecs(const std::vector<TFileSet>& Sets, const std::vector<TBenchCodec>& Codecs, const TTiming& Timing,
               TCsv& Csv);
void RunChecksums(const std::vector<TFileSet>& Sets, const std::vector<TBenchChecksum>& Checksums,
                  const TTiming& Timing, TCsv& Csv);
void RunSortCases(const std::vector<TFileSet>& Sets, const TTiming& Timing, TCsv& Csv);
