// The benchmark of our codecs and CRC beside the peer libraries, in the
// manner of the usual compressor benchmarks: every codec on the same files,
// best of N, each round trip checked, a table per set of files and a CSV.
//
//   oxbench [options] FOLDER|FILE...
//
// A folder is a set of files (its plain files); files named one by one form
// the set "files". Exits 1 when a round trip fails, 2 on a usage error.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#if defined(__linux__)
#include <sched.h>
#endif

#include "BenchReport.h"

namespace {

const char* const Usage =
    "usage: oxbench [options] FOLDER|FILE...\n"
    "  --runs N          best of N trials (default 3)\n"
    "  --min-time S      a trial repeats its work for at least S seconds (default 0.05)\n"
    "  --cpu N           run pinned to CPU N\n"
    "  --csv FILE        write every measurement to FILE\n"
    "  --codecs A,B,...  only these codecs (names as printed, e.g. quorrel,\"zlib -1\")\n"
    "  --sections LIST   any of codecs,checksums,sort (default all)\n";

// Items are not trimmed, so "a, b" gives "a" and " b", and the latter matches no name. An empty
// list gives an empty set, which for --codecs means no filter.
std::set<std::string> SplitList(const std::string& List) {
  std::set<std::string> Items;
  std::stringstream Stream(List);
  for (std::string Item; std::getline(Stream, Item, ',');) Items.insert(Item);
  return Items;
}

TBytes ReadFile(const std::filesystem::path& Path) {
  std::ifstream File(Path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

// Pid 0 stands for the calling thread. On other platforms the result is false, which main reports
// as a usage error.
bool PinTo(int Cpu) {
#if defined(__linux__)
  cpu_set_t Set;
  CPU_ZERO(&Set);
  CPU_SET(Cpu, &Set);
  return sched_setaffinity(0, sizeof Set, &Set) == 0;
#else
  (void)Cpu;
  return false;
#endif
}

std::vector<TBenchCodec> AllCodecs() {
  std::vector<TBenchCodec> Codecs = OurCodecs();
  // With no peer library compiled in, nothing calls Add; the cast to void below keeps that build
  // free of an unused-variable warning.
  auto Add = [&](std::vector<TBenchCodec> More) { Codecs.insert(Codecs.end(), More.begin(), More.end()); };
#ifdef OX_BENCH_ZLIB
  Add(ZlibCodecs());
#endif
#ifdef OX_BENCH_LZ4
  Add(Lz4Codecs());
#endif
#ifdef OX_BENCH_ZSTD
  Add(ZstdCodecs());
#endif
#ifdef OX_BENCH_BZIP2
  Add(Bzip2Codecs());
#endif
#ifdef OX_BENCH_XZ
  Add(XzCodecs());
#endif
  (void)Add;
  return Codecs;
}

std::vector<TBenchChecksum> AllChecksums() {
  std::vector<TBenchChecksum> Checksums = OurChecksums();
#ifdef OX_BENCH_ZLIB
  // The range-for keeps the returned vector alive for the whole loop, so references to its
  // elements stay valid.
  for (TBenchChecksum& C : ZlibChecksums()) Checksums.push_back(C);
#endif
  return Checksums;
}

}  // namespace

int main(int argc, char** argv) {
  TTiming Timing;
  std::string CsvPath;
  std::set<std::string> Only, Sections{"codecs", "checksums", "sort"};
  std::vector<std::string> Paths;
  // An option that needs a value but comes last fails its HasValue test, falls through to the '-'
  // case and is reported as unknown.
  for (int I = 1; I < argc; ++I) {
    const std::string Arg = argv[I];
    const bool HasValue = I + 1 < argc;
    if (Arg == "--help") {
      std::printf("%s", Usage);
      return 0;
    } else if (Arg == "--runs" && HasValue) {
      // atoi gives 0 for text that is no number; at least one trial must run for a best time to
      // exist.
      Timing.Trials = std::max(1, std::atoi(argv[++I]));
    } else if (Arg == "--min-time" && HasValue) {
      Timing.MinTrialSeconds = std::atof(argv[++I]);
    } else if (Arg == "--cpu" && HasValue) {
      const int Cpu = std::atoi(argv[++I]);
      // Pinning takes effect during parsing, so the reading of files and every measurement below
      // already run on the chosen CPU.
      if (!PinTo(Cpu)) {
        std::fprintf(stderr, "oxbench: cannot pin to CPU %d here (use taskset, or start /affinity)\n", Cpu);
        return 2;
      }
    } else if (Arg == "--csv" && HasValue) {
      CsvPath = argv[++I];
    } else if (Arg == "--codecs" && HasValue) {
      Only = SplitList(argv[++I]);
    } else if (Arg == "--sections" && HasValue) {
      Sections = SplitList(argv[++I]);
    } else if (!Arg.empty() && Arg[0] == '-') {
      std::fprintf(stderr, "oxbench: unknown option %s\n%s", Arg.c_str(), Usage);
      return 2;
    } else {
      Paths.push_back(Arg);
    }
  }
  if (Paths.empty()) {
    std::fprintf(stderr, "%s", Usage);
    return 2;
  }

  std::vector<TFileSet> Sets;
  // Collects the files named one by one, wherever they stand among the arguments, and joins the
  // sets after all the folders.
  TFileSet Loose{"files", {}};
  for (const std::string& Path : Paths) {
    std::error_code Error;
    if (std::filesystem::is_directory(Path, Error)) {
      TFileSet Set{std::filesystem::path(Path).filename().string(), {}};
      // A path with a trailing slash has an empty filename: for "data/corpus/" the parent path is
      // "data/corpus", whose filename gives the name "corpus".
      if (Set.Name.empty()) Set.Name = std::filesystem::path(Path).parent_path().filename().string();
      std::vector<std::filesystem::path> Files;
      for (const auto& Entry : std::filesystem::directory_iterator(Path))
        if (Entry.is_regular_file()) Files.push_back(Entry.path());
      // directory_iterator promises no order; sorting keeps the files in the same order from run
      // to run.
      std::sort(Files.begin(), Files.end());
      for (const auto& File : Files) Set.Files.push_back({File.filename().string(), ReadFile(File)});
      Sets.push_back(std::move(Set));
    } else if (std::filesystem::is_regular_file(Path, Error)) {
      Loose.Files.push_back({std::filesystem::path(Path).filename().string(), ReadFile(Path)});
    } else {
      std::fprintf(stderr, "oxbench: cannot read %s\n", Path.c_str());
      return 2;
    }
  }
  if (!Loose.Files.empty()) Sets.push_back(std::move(Loose));
  // Empty files would put a zero size into the ratios and speeds. A set that loses all its files
  // this way still stays in the list.
  for (TFileSet& Set : Sets) std::erase_if(Set.Files, [](const auto& File) { return File.second.empty(); });

  // Opened before anything is measured, so a path that cannot be written stops the program before
  // the long work.
  TCsv Csv(CsvPath);
  if (!Csv.Ok()) {
    std::fprintf(stderr, "oxbench: cannot write %s\n", CsvPath.c_str());
    return 2;
  }
  std::vector<TBenchCodec> Codecs = AllCodecs();
  // Names must match exactly, including the level, as in "zlib -1". A filter that matches nothing
  // leaves no codecs, and the section is then skipped with Ok still true.
  if (!Only.empty()) std::erase_if(Codecs, [&](const TBenchCodec& C) { return !Only.count(C.Name); });
  std::printf("best of %d trials of at least %.2f s each\n", Timing.Trials, Timing.MinTrialSeconds);
  bool Ok = true;
  // Only this section can turn the exit status to 1; the checksum and sort sections return nothing
  // to main.
  if (Sections.count("codecs") && !Codecs.empty()) Ok = RunCodecs(Sets, Codecs, Timing, Csv);
  if (Sections.count("checksums")) RunChecksums(Sets, AllChecksums(), Timing, Csv);
  if (Sections.count("sort")) RunSortCases(Sets, Timing, Csv);
  return Ok ? 0 : 1;
}
