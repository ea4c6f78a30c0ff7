// The uninstaller's entry point. Uninst.exe is built for the GUI subsystem;
// the start-up reads its command line through the platform, not from here.

#include "Application.h"
#include "Uninstf.h"
#include "Uninstmain.h"

int main() {
  return RunUninstaller([] {
    Application->CreateForm(UninstallForm);
    Application->Run();
  });
}
