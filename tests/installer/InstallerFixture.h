#pragma once
// A simulated machine for the installer's start-up tests: a fresh sim with a
// temporary folder, and main packs made on it by the pack writer.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "TestFolder.h"

// A pack holding Entries, or only "Setup.dat" with the script Lines, made in C:\PackBuild.
std::string MakePack(const TEntries& Entries);
std::string MakeMainPack(const std::vector<std::string>& Lines);
// Pack with the record of entry Index (0 for the first of Entries) claiming
// Size decoded bytes; the stored bytes and their CRC stay as they were.
std::string WithClaimedSize(std::string Pack, int Index, int32_t Size);

void CreateSimFolder(const std::string& Path);
void WriteSimFile(const std::string& Path, const std::string& Bytes);

class InstallerTest : public testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // A machine as new: no files, no registry, no resources, nothing recorded.
  void ResetMachine();
  TTestFolder Root;
};
