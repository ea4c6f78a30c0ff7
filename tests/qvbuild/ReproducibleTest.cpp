// The same project and files give the same bytes whatever the folder the
// build runs in, the order the files were made in and their times, once
// SOURCE_DATE_EPOCH is set (without it the files' own times count), and
// whatever the number of workers that compress them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "FileTime.h"
#include "QvFixture.h"

namespace {

namespace fs = std::filesystem;

const char* const Files[] = {"app/主.exe", "app/b/深い.dat", "app/a/z.txt", "app/a/A.txt", "空.txt", "Readme.txt"};

// The project's files, made in the given order and touched with Time.
void MakeCopy(const TQvProject& P, bool Reversed, int64_t Time, const std::string& Layout) {
  std::vector<std::string> Names(std::begin(Files), std::end(Files));
  if (Reversed) std::reverse(Names.begin(), Names.end());
  for (const std::string& Name : Names) P.File(Name, Name == "空.txt" ? "" : "content of " + Name + "\n");
  P.Write(ProjectHead() + "[install]\n" + Layout + "method = \"auto\"\n[wizard]\nreadme = \"Readme.txt\"\n" +
          "[[files]]\nsource = \"app\"\n[[files]]\nsource = \"空.txt\"\n");
  for (const std::string& Name : Names) ASSERT_TRUE(SetFileLastWriteTime(P / Name, UnixToFileTime(Time, 0)));
  ASSERT_TRUE(SetFileLastWriteTime(P / "Project.toml", UnixToFileTime(Time + 7, 0)));
}

std::vector<std::string> Outputs(const std::string& Folder) {
  std::vector<std::string> Bytes;
  std::vector<fs::path> Paths;
  for (const auto& Entry : fs::recursive_directory_iterator(fs::u8path(Folder)))
    if (Entry.is_regular_file()) Paths.push_back(Entry.path());
  std::sort(Paths.begin(), Paths.end());
  for (const fs::path& Path : Paths) Bytes.push_back(Path.lexically_relative(Folder).string() + ":" + ReadBytes(Path));
  return Bytes;
}

class Reproducible : public testing::TestWithParam<const char*> {
protected:
  void TearDown() override { unsetenv("SOURCE_DATE_EPOCH"); }
};

TEST_P(Reproducible, TwoBuildsInOtherFoldersAtOtherTimesGiveTheSameBytes) {
  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  TQvProject First, Second;
  MakeCopy(First, false, 1750000000, GetParam());
  MakeCopy(Second, true, 1760000000, GetParam());  // a later checkout, listed in another order
  for (const TQvProject* P : {&First, &Second}) {
    fs::current_path(fs::u8path(P->Root()));
    const TQvRun Run = RunQv({"build", "Project.toml", "-o", "out"});
    ASSERT_EQ(Run.Code, 0) << Run.Err;
  }
  fs::current_path(fs::temp_directory_path());
  const std::vector<std::string> A = Outputs(First / "out"), B = Outputs(Second / "out");
  ASSERT_FALSE(A.empty());
  EXPECT_TRUE(A == B) << "the two builds differ";

  // Without the epoch the files' own times reach the packs.
  unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_EQ(RunQv({"build", First / "Project.toml", "-o", First / "plain"}).Code, 0);
  ASSERT_EQ(RunQv({"build", Second / "Project.toml", "-o", Second / "plain"}).Code, 0);
  EXPECT_FALSE(Outputs(First / "plain") == Outputs(Second / "plain"));
}

// Made-up text: compressible, and not the same for the two codecs.
std::string Words(size_t Size, uint32_t Seed) {
  static const char* const Vocabulary[] = {"pack ",      "entry ", "disk ", "インストール",
                                           "folder\r\n", "記録 ",  "a ",    "zz "};
  std::string Text;
  while (Text.size() < Size) {
    Seed = Seed * 1103515245u + 12345u;
    Text += Vocabulary[(Seed >> 16) % 8];
  }
  Text.resize(Size);
  return Text;
}

std::string Noise(size_t Size, uint32_t Seed) {
  std::string Bytes(Size, '\0');
  for (char& Byte : Bytes) {
    Seed = Seed * 1103515245u + 12345u;
    Byte = char(Seed >> 24);
  }
  return Bytes;
}

TEST_P(Reproducible, AnyNumberOfWorkersGivesTheSameBytes) {
  // Every method, an empty file, a file no codec shrinks, files above the
  // 1 MiB encoded in memory, and (with disks) files that move to the next disk.
  TQvProject P;
  for (int I = 0; I < 24; ++I) P.File("app/small" + std::to_string(I) + ".txt", Words(size_t(I) * 997, uint32_t(I)));
  P.File("app/empty.dat", "");
  P.File("app/noise.bin", Noise(40000, 7));
  P.File("big/large.txt", Words(0x100000 + 4321, 99));
  P.File("big/larger.bin", Noise(3000, 5) + Words(0x110000, 3));
  P.Write(ProjectHead() + "[install]\n" + GetParam() +
          "[[files]]\nsource = \"app\"\nmethod = \"auto\"\n"
          "[[files]]\nsource = \"big/large.txt\"\nmethod = \"quorrel\"\n"
          "[[files]]\nsource = \"big/larger.bin\"\n"
          "[[files]]\nsource = \"app/small3.txt\"\ndestination = 'copy\\small3.txt'\nmethod = \"store\"\n");
  std::vector<std::string> One;
  for (const char* Workers : {"1", "3", "16"}) {
    const std::string Out = P / (std::string("out") + Workers);
    const TQvRun Run = RunQv({"build", P / "Project.toml", "-o", Out, "-j", Workers});
    ASSERT_EQ(Run.Code, 0) << Run.Err;
    if (One.empty()) {
      One = Outputs(Out);
      EXPECT_EQ(RunQv({"verify", GetParam()[0] ? Out + "/disk1" : Out + "/Setup.exe"}).Code, 0);
    } else {
      EXPECT_TRUE(One == Outputs(Out)) << "-j 1 and -j " << Workers << " differ";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Reproducible, testing::Values("", "layout = \"disks\"\ndisk_size = 300000\n"));

}  // namespace
