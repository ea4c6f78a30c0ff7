#pragma once
// The wizard's tests stop where the installation run begins: RunRecorder.cpp
// stands in for the run's two members the pages call (FormIdle and
// RunProgram) and records here what they were asked to do.

#include <string>
#include <vector>

struct TRunRecord {
  bool Succeed = false;  // the run ends as a successful one with a program to start would
  int IdleCalls = 0;
  std::vector<std::string> Programs;
};
extern TRunRecord RunRecord;
