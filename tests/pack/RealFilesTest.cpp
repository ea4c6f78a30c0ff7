// The pack on the real file system of the build (Windows files under Wine,
// POSIX files on Linux): every kind through a file and back, with times.

#include "Oxpack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Oxwen.h"
#include "os/Files.h"
#include "os/Shell.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Write(const std::string& Path, const Bytes& Data) {
  TFileStream out(Path, fmCreate);
  out.WriteBuffer(Data.data(), int64_t(Data.size()));
}

Bytes Read(const std::string& Path) {
  TFileStream in(Path, fmOpenRead);
  Bytes b(size_t(in.Size()));
  in.ReadBuffer(b.data(), int64_t(b.size()));
  return b;
}

// Points the process's temporary folder at a fresh folder of its own, so
// that the writer's temporary files can be counted without other test
// programs, which share the system's folder, creating theirs there.
class TPrivateTempFolder {
public:
  TPrivateTempFolder() {
    FPath = std::filesystem::temp_directory_path() / ("oxpack-tmp-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(FPath);
    Set(FPath.string());
  }
  ~TPrivateTempFolder() {
    Set(FSaved);
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
  }

private:
#ifdef _WIN32
  static constexpr const char* Variable = "TMP";
  static void Set(const std::string& Value) { _putenv_s(Variable, Value.c_str()); }
#else
  static constexpr const char* Variable = "TMPDIR";
  static void Set(const std::string& Value) { setenv(Variable, Value.c_str(), 1); }
#endif
  std::string FSaved = std::getenv(Variable) ? std::getenv(Variable) : "";
  std::filesystem::path FPath;
};

TEST(PackOnRealFiles, EveryKindRoundTripsWithItsTime) {
  TPrivateTempFolder Private;
  const std::string dir = os::TempFolder();
  ASSERT_FALSE(dir.empty());
  ASSERT_NE(dir.find("oxpack-tmp-"), std::string::npos) << dir;
  const std::string base = dir + "oxpack-real-" + std::to_string(std::random_device{}() % 1000000);
  Bytes text(200000);
  for (size_t i = 0; i < text.size(); ++i) text[i] = uint8_t("abcdefgh installer "[(i * 5 + i / 301) % 19]);
  const TFileTime time = TFileTime::FromTicks(0x01D8112233445560);
  Write(base + ".src", text);
  ASSERT_TRUE(SetFileLastWriteTime(base + ".src", time));

  {
    TOxPack pack;
    pack.SetReadOnly(false);
    ASSERT_TRUE(pack.NewPack(base + ".pak"));
    for (int kind = 0; kind <= 5; ++kind) ASSERT_TRUE(pack.AddFile("kind" + std::to_string(kind) + ".bin", base + ".src", kind, true));
    ASSERT_TRUE(pack.EndPack());
  }
  EXPECT_FALSE(FileIsExist(dir + "OxTmp000.OxPack"));

  TOxPack pack;
  pack.CrcMode = cmPackAll;
  ASSERT_TRUE(pack.LoadPack(base + ".pak"));
  ASSERT_EQ(pack.GetFileNum(), 6);
  const int recorded[] = {0, 1, 2, 3, 2, 2};
  for (int kind = 0; kind <= 5; ++kind) {
    SCOPED_TRACE(kind);
    const std::string name = "KIND" + std::to_string(kind) + ".BIN";
    EXPECT_EQ(pack.GetFileComp(kind), recorded[kind]);
    EXPECT_TRUE(pack.VerifyFileCrc(kind));
    ASSERT_TRUE(pack.GetFile(base + ".out", name));
    EXPECT_EQ(Read(base + ".out"), text);
    TFileTime got;
    ASSERT_TRUE(GetFileLastWriteTime(base + ".out", got));
    EXPECT_EQ(got.Ticks() / 10, time.Ticks() / 10);
  }
  pack.EndPack();
  for (const char* ext : {".src", ".pak", ".out"}) os::FileDelete(base + ext);
}

}  // namespace
