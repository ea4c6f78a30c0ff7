// The installer's entry point. Setup.exe is built for the GUI subsystem;
// the start-up reads its command line through the platform, not from here.

#include "Application.h"
#include "Installf.h"
#include "Startup.h"

int main() { return RunInstaller(RunInstallForm); }
