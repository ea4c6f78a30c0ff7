// Several processes writing packs at once, sharing one temporary folder:
// each must store its own data, never another's compression file.

#include "Oxpack.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Compressible text that differs per writer, so a stolen file shows.
Bytes WriterText(int Writer) {
  Bytes b(120000);
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t('a' + (i * 7 + i / 97 + size_t(Writer) * 3) % 23);
  return b;
}

void Write(const std::string& Path, const Bytes& Data) {
  TFileStream out(Path, fmCreate);
  out.WriteBuffer(Data.data(), int64_t(Data.size()));
}

// The child's whole work; its exit code says whether every AddFile passed.
int WritePack(const std::string& Pack, const std::string& Source, int Entries) {
  TOxPack pack;
  pack.SetReadOnly(false);
  pack.SetMemoryEncodeLimit(0);  // every entry through a temporary file
  if (!pack.NewPack(Pack)) return 2;
  for (int e = 0; e < Entries; ++e)
    if (!pack.AddFile("e" + std::to_string(e), Source, e % 2 ? ckQuorrel : ckBrenvik, true)) return 3;
  return pack.EndPack() ? 0 : 4;
}

TEST(PackParallelWriters, EachStoresItsOwnData) {
  constexpr int Writers = 8, Entries = 12;
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("ox-parallel-writers-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "tmp");
  // A temporary folder of the test's own: other tests' writers stay out of it.
  const char* old = std::getenv("TMPDIR");
  const std::string oldValue = old ? old : "";
  ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);

  for (int w = 0; w < Writers; ++w) Write((dir / ("src" + std::to_string(w))).string(), WriterText(w));
  // Every child waits on the pipe, so all start together.
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> children;
  for (int w = 0; w < Writers; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(gate[1]);
      char c;
      (void)!::read(gate[0], &c, 1);
      const std::string n = std::to_string(w);
      ::_exit(WritePack((dir / ("p" + n + ".pak")).string(), (dir / ("src" + n)).string(), Entries));
    }
    children.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  if (old) {
    ::setenv("TMPDIR", oldValue.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }

  for (int w = 0; w < Writers; ++w) {
    SCOPED_TRACE("writer " + std::to_string(w));
    TOxPack pack;
    pack.CrcMode = cmEachFile;
    ASSERT_TRUE(pack.LoadPack((dir / ("p" + std::to_string(w) + ".pak")).string()));
    ASSERT_EQ(pack.GetFileNum(), Entries);
    for (int e = 0; e < Entries; ++e) {
      std::unique_ptr<TMemoryStream> s(pack.OxMakeStream("e" + std::to_string(e)));
      ASSERT_TRUE(s) << "entry " << e;
      EXPECT_TRUE(Bytes(s->Memory(), s->Memory() + s->Size()) == WriterText(w)) << "entry " << e;
    }
  }
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
  fs::remove_all(dir);
}

}  // namespace
