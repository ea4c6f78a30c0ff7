// The writer's temporary files on POSIX: several processes writing packs at
// once share one temporary folder, and each must store its own data, never
// another's compression file; no other user may read one; and one that
// cannot be written fails the entry.

#include "Oxpack.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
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

// Found by a fault campaign: the temporary copy of an entry being
// compressed could be read by every user while it existed, whatever the
// permissions of the file it was made from.
TEST(PackWriterTemporaryFile, ReadableByItsOwnerOnly) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("ox-temp-mode-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "tmp");
  const char* old = std::getenv("TMPDIR");
  const std::string oldValue = old ? old : "";
  ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
  // Past the size compressed in memory, so it goes through a temporary file.
  const Bytes piece = WriterText(0);
  Bytes secret;
  while (secret.size() < 2000000) secret.insert(secret.end(), piece.begin(), piece.end());
  Write((dir / "secret").string(), secret);
  ::chmod((dir / "secret").c_str(), 0600);

  TOxPack pack;
  pack.SetReadOnly(false);
  ASSERT_TRUE(pack.NewPack((dir / "p.pak").string()));
  int seen = -1;
  pack.OnProgress = [&](TComponent*) {
    struct stat st {};
    if (::stat((dir / "tmp" / "OxTmp000.OxPack").c_str(), &st) == 0) seen = int(st.st_mode & 0777);
  };
  EXPECT_TRUE(pack.AddFile("secret", (dir / "secret").string(), ckBrenvik, true));
  EXPECT_TRUE(pack.EndPack());
  if (old) {
    ::setenv("TMPDIR", oldValue.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_EQ(seen, 0600);
  fs::remove_all(dir);
}

// Found by a fault campaign: when the temporary folder was full, the failed
// write counted as a failed encoding and the entry was stored plain, so the
// user never learnt why the pack came out large. (Writes past a file size
// limit fail as they do on a full disk.)
TEST(PackWriterTemporaryFile, AFullTemporaryFolderFailsTheEntry) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("ox-temp-full-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "tmp");
  Bytes text(2000000);  // letters at random: about 1.2 MB compressed
  std::mt19937 random(7);
  for (uint8_t& c : text) c = uint8_t('a' + random() % 26);
  Write((dir / "text").string(), text);
  const char* old = std::getenv("TMPDIR");
  const std::string oldValue = old ? old : "";
  ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);

  TOxPack pack;
  pack.SetReadOnly(false);
  ASSERT_TRUE(pack.NewPack((dir / "p.pak").string()));
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  const rlimit small{100000, saved.rlim_max};
  ::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &small);
  const bool added = pack.AddFile("text", (dir / "text").string(), ckBrenvik, true);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, SIG_DFL);
  EXPECT_FALSE(added);
  EXPECT_NE(pack.LastError().find("に書き込めません。"), std::string::npos) << pack.LastError();
  EXPECT_EQ(pack.GetFileNum(), 0);
  EXPECT_TRUE(pack.EndPack());
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
  if (old) {
    ::setenv("TMPDIR", oldValue.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  fs::remove_all(dir);
}

}  // namespace
