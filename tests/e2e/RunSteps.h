#pragma once
// The steps of an installation as a user takes them, shared by the run's
// scenarios and the demo's walk: a product made new (nothing installed,
// nothing registered), the wizard walked to its progress page, and what an
// installation left on the machine.

#include <string>
#include <vector>

#include "Wizard.h"

namespace e2e {

// The built fixture Kind of the run's scenarios (run.cmake): its folder,
// with a backslash.
std::string RunFixture(const std::string& Kind);
// Replaces To with a copy of From.
void CopyFile(const std::string& From, const std::string& To);
// A fresh folder of Work named Kind with Setup.exe and the fixture's main
// pack beside it; for a self-extracting fixture its data pack follows the
// executable. Returns the folder, with a backslash.
std::string PrepareRun(const std::string& Kind, bool SelfExtract);
// Starts the folder's Setup.exe and waits for the wizard with that caption.
TWindow StartRunWizard(const std::string& Folder, const std::string& Caption);
// Waits until the process Program (driver::ProcessIdOf a window) has ended.
void WaitForEnd(unsigned long Program, const std::string& What);
// Presses "完了(&F)" and waits until the installer has ended.
void FinishWizard(TWindow Form);

// Removes what an earlier run left of a product: its uninstall entry, its
// application key below "SOFTWARE\" and its install folder.
void ForgetProduct(const std::string& ProductId, const std::string& RegistryKey, const std::string& InstallFolder);

// From the welcome page through the read-me and licence pages (agreeing),
// when there are any, to the destination page, taking a screenshot of each
// page when ShotPrefix is not empty. Returns the install folder shown there.
std::string WalkToDestination(TWindow Form, const std::string& ShotPrefix);
// Presses "インストール(&I)", agreeing to create the folder when asked,
// and waits for the progress page.
void StartInstalling(TWindow Form);
// Waits until the run has ended and returns the finish page's text.
std::string WaitForFinish(TWindow Form, int TimeoutMs);

// The prompt for a disk, once it shows.
TWindow WaitForMessageBox(const std::string& What);

// A file's whole content; empty when it cannot be read.
std::string ReadFile(const std::string& Path);
bool FileExists(const std::string& Path);
bool FolderExists(const std::string& Path);
// The folder the system names by Csidl, with a trailing backslash.
std::string SpecialFolder(int Csidl);
// A string value below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER: "" when
// the key has no such string, "<none>" when the key is missing.
std::string LocalMachineString(const std::string& Key, const std::string& Name);
std::string CurrentUserString(const std::string& Key, const std::string& Name);

// A 32-bit integer value below HKEY_LOCAL_MACHINE, as "reg query" shows it
// ("0x2"); empty when missing.
std::string LocalMachineInteger(const std::string& Key, const std::string& Name);

// Text of the run's pages.
extern const std::string SuccessText;
extern const std::string StoppedText;

}  // namespace e2e
