#pragma once
// Shared by the pack tests: a simulated Windows under a fresh folder, and an
// independent builder and parser of pack bytes (written from the format's
// description, not from the library), so packs cross-check both ways.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "Bytes.h"
#include "sim/Sim.h"
#include "sim/SimSystem.h"

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(const std::string& Text) { return Bytes(Text.begin(), Text.end()); }

// Bitwise CRC-16/MCRF4XX: reflected 0x8408, start 0xFFFF, no final XOR.
inline uint16_t RefCrc(const uint8_t* Data, size_t Count) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < Count; ++i) {
    crc ^= Data[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0x8408) : uint16_t(crc >> 1);
  }
  return crc;
}
inline uint16_t RefCrc(const Bytes& Data) { return RefCrc(Data.data(), Data.size()); }

struct FixtureEntry {
  std::string Name;  // the Name field's bytes (up to 21)
  std::string Ext;   // the Ext field's bytes (up to 3)
  Bytes Stored;      // bytes as they lie in the data area
  int32_t Size = -1;  // -1: the stored length
  int8_t Comp = 0;
  uint8_t IsCrc = 1;
  uint64_t Time = 0x01D0000012345678;
};

// A pack of Version with a 32-, 40- or 48-byte table; 48-byte versions get
// their pack CRC. Entries get the CRC of their stored bytes.
inline Bytes BuildPack(uint16_t Version, const std::vector<FixtureEntry>& Entries) {
  const size_t recordSize = Version == 0x0100 ? 32 : Version == 0x0200 ? 40 : 48;
  Bytes pack(16, 0);
  std::memcpy(pack.data(), "OxPack", 6);
  Put16(pack, 6, Version);
  std::vector<uint32_t> offsets;
  for (const auto& e : Entries) {
    offsets.push_back(uint32_t(pack.size() - 16));
    pack.insert(pack.end(), e.Stored.begin(), e.Stored.end());
    while (pack.size() % 16) pack.push_back(0);
  }
  const uint32_t dataSize = uint32_t(pack.size() - 16);
  Put32(pack, 8, dataSize);
  Put32(pack, 12, uint32_t(Entries.size()));
  for (size_t i = 0; i < Entries.size(); ++i) {
    const auto& e = Entries[i];
    Bytes r(recordSize, 0);
    std::memcpy(r.data(), e.Name.data(), e.Name.size());
    std::memcpy(r.data() + 21, e.Ext.data(), e.Ext.size());
    Put32(r, 24, offsets[i]);
    Put32(r, 28, uint32_t(e.Size < 0 ? int32_t(e.Stored.size()) : e.Size));
    if (recordSize >= 40) {
      Put32(r, 32, uint32_t(e.Stored.size()));
      r[36] = uint8_t(e.Comp);
    }
    if (recordSize == 48) {
      r[37] = e.IsCrc;
      Put16(r, 38, e.IsCrc ? RefCrc(e.Stored) : 0);
      Put32(r, 40, uint32_t(e.Time));
      Put32(r, 44, uint32_t(e.Time >> 32));
    }
    pack.insert(pack.end(), r.begin(), r.end());
  }
  if (recordSize == 48) {
    const uint16_t crc = RefCrc(pack);
    pack.push_back(uint8_t(crc));
    pack.push_back(uint8_t(crc >> 8));
  }
  return pack;
}

struct ParsedRecord {
  std::string Name, Ext;  // up to the first NUL
  int32_t Offset, Size, DSize;
  int8_t Comp;
  uint8_t IsCrc;
  uint16_t Crc;
  uint64_t Time;
  Bytes Stored;
};

struct ParsedPack {
  uint16_t Version = 0;
  int32_t DataSize = 0;
  std::vector<ParsedRecord> Records;
};

// Parses a current-version pack and checks what every such pack must hold:
// the magic, padding to 16, zero padding bytes, entry CRCs and the pack CRC.
inline ParsedPack ParsePack(const Bytes& Pack) {
  ParsedPack p;
  EXPECT_GE(Pack.size(), 18u);
  if (Pack.size() < 18) return p;
  EXPECT_EQ(std::string(Pack.begin(), Pack.begin() + 6), "OxPack");
  p.Version = Get16(Pack, 6);
  p.DataSize = int32_t(Get32(Pack, 8));
  const int32_t fileNum = int32_t(Get32(Pack, 12));
  EXPECT_EQ(p.DataSize % 16, 0);
  const size_t tableEnd = 16 + size_t(p.DataSize) + 48 * size_t(fileNum);
  EXPECT_GE(Pack.size(), tableEnd + 2);
  if (Pack.size() < tableEnd + 2) return p;
  EXPECT_EQ(Get16(Pack, tableEnd), RefCrc(Pack.data(), tableEnd)) << "pack CRC";
  for (int32_t i = 0; i < fileNum; ++i) {
    const size_t at = 16 + size_t(p.DataSize) + 48 * size_t(i);
    ParsedRecord r;
    r.Name = std::string(reinterpret_cast<const char*>(&Pack[at]), 21).c_str();
    r.Ext = std::string(reinterpret_cast<const char*>(&Pack[at + 21]), 3).c_str();
    r.Offset = int32_t(Get32(Pack, at + 24));
    r.Size = int32_t(Get32(Pack, at + 28));
    r.DSize = int32_t(Get32(Pack, at + 32));
    r.Comp = int8_t(Pack[at + 36]);
    r.IsCrc = Pack[at + 37];
    r.Crc = Get16(Pack, at + 38);
    r.Time = Get32(Pack, at + 40) | uint64_t(Get32(Pack, at + 44)) << 32;
    EXPECT_EQ(r.Offset % 16, 0);
    r.Stored.assign(Pack.begin() + 16 + r.Offset, Pack.begin() + 16 + r.Offset + r.DSize);
    if (r.IsCrc) {
      EXPECT_EQ(r.Crc, RefCrc(r.Stored)) << "entry " << i;
    }
    for (int32_t k = r.DSize; k % 16; ++k) EXPECT_EQ(Pack[16 + r.Offset + k], 0) << "padding of entry " << i;
    p.Records.push_back(r);
  }
  return p;
}

// Each test runs on a fresh simulated Windows rooted in its own folder,
// with a temporary folder "C:\Temp\".
class SimTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    FRoot = std::filesystem::temp_directory_path() /
            ("ox-pack-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(FRoot);
    std::filesystem::create_directories(FRoot);
    sim::Reset(FRoot.string());
    std::filesystem::create_directories(sim::HostPath("C:\\Temp\\"));
    sim::SetTempFolder("C:\\Temp\\");
  }
  void TearDown() override { std::filesystem::remove_all(FRoot); }

  static void WriteFile(const std::string& Path, const Bytes& Data) {
    std::ofstream out(sim::HostPath(Path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
  }
  static Bytes ReadFile(const std::string& Path) {
    std::ifstream in(sim::HostPath(Path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static bool Exists(const std::string& Path) { return std::filesystem::exists(sim::HostPath(Path)); }
  // Files left in the temporary folder.
  static int TempFiles() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(sim::HostPath("C:\\Temp\\"))) ++n;
    return n;
  }
  static size_t Boxes() { return sim::MessageBoxes().size(); }

  std::filesystem::path FRoot;
};

// Bytes that no codec shrinks, and bytes that every codec shrinks.
inline Bytes NoiseBytes(size_t Count, uint32_t Seed) {
  Bytes b(Count);
  uint32_t x = Seed * 2654435761u + 1;
  for (auto& c : b) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = uint8_t(x);
  }
  return b;
}
inline Bytes TextBytes(size_t Count) {
  const std::string words = "the pack keeps every entry of the installer in one file; ";
  Bytes b(Count);
  for (size_t i = 0; i < Count; ++i) b[i] = uint8_t(words[(i * 7 + i / 97) % words.size()]);
  return b;
}
