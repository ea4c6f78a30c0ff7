// The wizard's tests stop where the installation run begins: these stand in
// for the run's two members the pages call, record that they were called and,
// when asked, end as a successful run with a program to start would.

#include "Installf.h"
#include "WizardFixture.h"
#include "platform/Application.h"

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
