/*
 * Counts an idle call, unhooks it so it comes once, and shows the finish page if success is
 * wanted.
 */
#include "RunRecorder.h"

#include "Installf.h"
#include "platform/Application.h"

TRunRecord RunRecord;

void TInstallForm::FormIdle(bool& Done) {
  Application->OnIdle = nullptr;
  ++RunRecord.IdleCalls;
  Done = true;
  if (RunRecord.Succeed) {
    FRunAfterInstall = true;
    ShowFinish("done");
  }
}

void TInstallForm::RunProgram(const std::string& Path) { RunRecord.Programs.push_back(Path); }
