#pragma once
// Tests on real files in a test folder of their own: on Windows directly,
// on Linux through the simulated drive C, which keeps its files in that
// folder.

#include <gtest/gtest.h>

#include <string>

#include "TestFolder.h"
#ifndef _WIN32
#include "sim/Sim.h"
#endif

class RealFilesTest : public testing::Test {
protected:
#ifdef _WIN32
  std::string PathOf(const std::string& Name) const { return Folder / Name; }
#else
  void SetUp() override { sim::Reset(Folder.Path()); }
  std::string PathOf(const std::string& Name) const { return "C:\\" + Name; }
#endif

  TTestFolder Folder;
};
