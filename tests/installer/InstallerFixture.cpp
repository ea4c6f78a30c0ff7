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
