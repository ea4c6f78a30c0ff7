// The main of a harness built without libFuzzer: runs the harness once over
// each file named, or over every file of each folder named, as CTest does
// with the kept corpus and the reproducers of fixed findings. A failing
// property or a sanitizer report ends the program; so does memory beyond
// PeakMemoryLimitKiB, as libFuzzer's memory limit ends a campaign, so that
// an input that once made a reader allocate what a record claimed keeps
// failing if it ever does again. A path that holds no file is an error too,
// so a misplaced corpus cannot pass unnoticed.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace fs = std::filesystem;

namespace {

// Far above what the harnesses' inputs decode to (and what the sanitizers
// add), far below what a size believed from a damaged record asks for.
constexpr long PeakMemoryLimitKiB = 1024 * 1024;

// The most memory the process has held so far; 0 where the system does not
// say (Windows: the Linux presets check it).
long PeakMemoryKiB() {
#if __has_include(<sys/resource.h>)
  rusage Usage{};
  if (getrusage(RUSAGE_SELF, &Usage) == 0) return Usage.ru_maxrss;
#endif
  return 0;
}

bool Replay(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  if (!In) {
    std::fprintf(stderr, "cannot read %s\n", File.string().c_str());
    return false;
  }
  const std::vector<uint8_t> Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  LLVMFuzzerTestOneInput(Bytes.data(), Bytes.size());
  if (PeakMemoryKiB() > PeakMemoryLimitKiB) {
    std::fprintf(stderr, "%s: the harness took %ld MiB\n", File.string().c_str(), PeakMemoryKiB() / 1024);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int Replayed = 0;
  for (int I = 1; I < argc; ++I) {
    std::vector<fs::path> Files;
    std::error_code Error;
    if (fs::is_directory(argv[I], Error)) {
      for (const fs::directory_entry& Entry : fs::directory_iterator(argv[I]))
        if (Entry.is_regular_file()) Files.push_back(Entry.path());
      std::sort(Files.begin(), Files.end());
    } else if (fs::is_regular_file(argv[I], Error)) {
      Files.push_back(argv[I]);
    }
    if (Files.empty()) {
      std::fprintf(stderr, "%s: no file to replay\n", argv[I]);
      return 1;
    }
    for (const fs::path& File : Files) {
      if (!Replay(File)) return 1;
      ++Replayed;
    }
  }
  std::printf("replayed %d inputs\n", Replayed);
  return Replayed > 0 ? 0 : 1;
}
