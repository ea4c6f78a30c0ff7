// The pack on the real file system of the build (Windows files under Wine,
// POSIX files on Linux): every kind through a file and back, with times.

#include "pack/Oxpack.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Oxwen.h"
#include "platform/os/Files.h"
#include "platform/os/Shell.h"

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

TEST(PackOnRealFiles, EveryKindRoundTripsWithItsTime) {
  const std::string dir = os::TempFolder();
  ASSERT_FALSE(dir.empty());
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
