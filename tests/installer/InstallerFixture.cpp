/*
 * Supplies the machine and the packs that the start-up tests run on. Packs are built inside the
 * simulated drive and returned as bytes, so a test can alter them before it installs them.
 * ResetMachine may be called again in mid-test to start a new case.
 */
#include "InstallerFixture.h"

#include <filesystem>

#include "Installu.h"
#include "sim/Sim.h"
#include "sim/SimProcess.h"
#include "sim/SimSystem.h"

void CreateSimFolder(const std::string& Path) { std::filesystem::create_directories(sim::HostPath(Path)); }

void WriteSimFile(const std::string& Path, const std::string& Bytes) { WriteWholeFile(Path, Bytes); }

std::string MakePack(const TEntries& Entries) {
  CreateSimFolder("C:\\PackBuild");
  return BuildPack(Entries, "C:\\PackBuild\\");
}

std::string MakeMainPack(const std::vector<std::string>& Lines) { return MakePack({{"Setup.dat", JoinLines(Lines)}}); }

std::string WithClaimedSize(std::string Pack, int Index, int32_t Size) {
  auto Byte = [&](size_t At) { return uint32_t(uint8_t(Pack[At])); };
  const uint32_t DataSize = Byte(8) | Byte(9) << 8 | Byte(10) << 16 | Byte(11) << 24;
  // The records of 48 bytes follow the 16-byte header and the data. With DataSize 100, entry 0 has
  // its size at 16 + 100 + 28 = 144.
  const size_t At = 16 + DataSize + 48 * size_t(Index) + 28;
  for (int I = 0; I < 4; ++I) Pack[At + size_t(I)] = char(uint32_t(Size) >> (8 * I));
  return Pack;
}

void InstallerTest::SetUp() { ResetMachine(); }

void InstallerTest::ResetMachine() {
  delete InstData;
  InstData = nullptr;
  for (const auto& Entry : std::filesystem::directory_iterator(Root.Path())) std::filesystem::remove_all(Entry);
  sim::Reset(Root.Path());
  sim::ResetSystem();
  sim::ResetProcess();
  CreateSimFolder("C:\\Temp");
  sim::SetTempFolder("C:\\Temp\\");
}

void InstallerTest::TearDown() {
  delete InstData;
  InstData = nullptr;
}
