/*
 * Sets up the simulated machine and the shown wizard form that the page tests work on. SetUp
 * resets the simulations and describes a machine through SetUpSystem; the Start methods all end in
 * StartWithPack, which serves the pack, loads the script into InstData and only then creates the
 * form. TearDown undoes enough for a test to call TearDown and SetUp itself and begin again in a
 * loop.
 */
#include "WizardFixture.h"

#include "Application.h"
#include "Installu.h"
#include "sim/Sim.h"
#include "sim/SimGui.h"
#include "sim/SimInstall.h"
#include "sim/SimMachine.h"
#include "sim/SimSystem.h"

const std::string ReadmeText = "\x92\x8d\x88\xd3\x8e\x96\x8d\x80\r\nline 2\r\n";
const std::string LicenseText = "\x8e\x67\x97\x70\x8b\x96\x91\xf8\r\nline 2\r\n";

namespace {
constexpr int CsidlProgramFiles = 38;
constexpr int CsidlSystem = 37;
}  // namespace

void WizardTest::SetUp() {
  InstallerTest::SetUp();
  sim::ResetMachine();
  sim::ResetGui();
  sim::ResetInstall();
  // Goes back to zero with the simulated GUI; a count left over would make TakeMessageBoxes skip
  // new boxes.
  FBoxesSeen = 0;
  SetUpSystem(true, true);
  // 10 GiB. The cast comes before the shift because 10 << 30 does not fit in 32 bits.
  sim::SetDriveFreeSpace('C', uint64_t(10) << 30);
  sim::SetUserName("Hanako");
  sim::SetGroupMembers("Administrators", {{0, {"PC\\Administrator", "PC\\Hanako"}}});
}

void WizardTest::SetUpSystem(bool NetworkLibrary, bool AllNetworkFunctions) {
  sim::ResetSystem();
  sim::SetTempFolder("C:\\Temp\\");
  sim::SetSpecialFolder(CsidlProgramFiles, "C:\\Program Files");
  sim::SetSpecialFolder(CsidlSystem, "C:\\Windows\\System32");
  sim::SetWindowsFolder("C:\\Windows");
  if (!NetworkLibrary) return;
  std::vector<std::string> Functions = {os::NetApiBufferFreeFunctionName};
  if (AllNetworkFunctions) Functions.push_back(os::LocalGroupGetMembersFunctionName);
  sim::AddLibrary(os::NetApiLibraryName, Functions);
}

void WizardTest::TearDown() {
  // Harmless when a test has deleted the form itself, provided it also set the pointer to null.
  delete InstallForm;
  InstallForm = nullptr;
  // A test that stops on the progress page leaves the run hooked; it would otherwise fire later,
  // without its form.
  Application->OnIdle = nullptr;
  Screen->SetCursor(crDefault);
  InstallerTest::TearDown();
}

std::string WizardTest::Script(const std::vector<std::string>& Records, const std::vector<std::string>& Header) {
  std::vector<std::string> Lines = Header;
  Lines.insert(Lines.end(), Records.begin(), Records.end());
  return JoinLines(Lines);
}

void WizardTest::Start(const TEntries& Entries) { StartWithPack(MakePack(Entries)); }

void WizardTest::StartWithPack(const std::string& Pack) {
  sim::SetDataResource("PACKDATA", std::vector<uint8_t>(Pack.begin(), Pack.end()));
  // Not an executable image, so the whole file is the appended data pack.
  CreateSimFolder("C:\\Setup");
  WriteSimFile("C:\\Setup\\Setup.exe", MakePack({}));
  InstData = new TInstData("C:\\Setup\\");
  InstData->LoadScript();
  InstData->UpdateDir = UpdateDir;
  Application->CreateForm(InstallForm);
  InstallForm->Show();
}

void WizardTest::StartWith(const std::vector<std::string>& Records, bool Readme, bool License) {
  TEntries Entries = {{"Setup.dat", Script(Records)}};
  if (Readme) Entries.push_back({"Readme.txt", ReadmeText});
  if (License) Entries.push_back({"License.txt", LicenseText});
  Start(Entries);
}

std::vector<std::string> WizardTest::TakeMessageBoxes() {
  std::vector<std::string> Texts;
  const auto& Boxes = sim::MessageBoxes();
  // The count moves to the end of the list, so a box is returned by one call only.
  for (; FBoxesSeen < Boxes.size(); ++FBoxesSeen) Texts.push_back(Boxes[FBoxesSeen].Text);
  return Texts;
}
