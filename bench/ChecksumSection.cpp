// Checksums over all the files at once, a buffer far larger than the caches.

#include <cstdio>

#include "BenchReport.h"

namespace {
// Each checksum lands here, so the work cannot be left out.
volatile unsigned KeptResult;
}  // namespace

void RunChecksums(const std::vector<TFileSet>& Sets, const std::vector<TBenchChecksum>& Checksums,
                  const TTiming& Timing, TCsv& Csv) {
  TBytes All;
  for (const TFileSet& Set : Sets)
    for (const auto& [Name, Data] : Set.Files) All.insert(All.end(), Data.begin(), Data.end());
  if (All.empty()) return;
  std::printf("\nchecksums over %zu bytes\n  %-32s %8s\n", All.size(), "", "GB/s");
  for (const TBenchChecksum& C : Checksums) {
    const double Seconds = BestSeconds(Timing, [&] { KeptResult = C.Run(All.data(), All.size()); });
    std::printf("  %-32s %8.2f\n", C.Name.c_str(), All.size() / Seconds / 1e9);
    Csv.Checksum(C.Name, static_cast<double>(All.size()), All.size() / Seconds / 1e6);
  }
}
