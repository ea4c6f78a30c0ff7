#pragma once
// The wizard form on a simulated machine: a main pack made by the pack
// writer and served as the "PACKDATA" resource, a drive C with room to
// spare, and a user who is an administrator. The installer is
// self-extracting with an empty data pack, so a run the test lets start
// (sim::RunIdle on the progress page) is the real one and ends at once.

#include <string>
#include <vector>

#include "InstallerFixture.h"
#include "Installf.h"

// Two lines of Shift-JIS text each ("注意事項" and "使用許諾").
extern const std::string ReadmeText;
extern const std::string LicenseText;

class WizardTest : public InstallerTest {
public:
  void SetUp() override;
  void TearDown() override;

  // The registry, resources and libraries as new, with the folders the
  // tests use and, when asked for, the network library with one or both
  // of the functions the administrator test needs.
  void SetUpSystem(bool NetworkLibrary, bool AllNetworkFunctions);

  // The script: the header, then Records.
  static std::string Script(const std::vector<std::string>& Records,
                            const std::vector<std::string>& Header = SampleHeader());
  // Makes the main pack of Entries, InstData over it, and the shown form.
  void Start(const TEntries& Entries);
  // The same with the main pack's bytes as given.
  void StartWithPack(const std::string& Pack);
  // A main pack with the script and, when asked for, the two texts.
  void StartWith(const std::vector<std::string>& Records, bool Readme = true, bool License = true);

  TInstallForm& Form() { return *InstallForm; }
  // Given to the install information before the form is made: set, the
  // wizard updates the version installed there.
  std::string UpdateDir;
  // The texts of the message boxes shown since the last call.
  std::vector<std::string> TakeMessageBoxes();

private:
  size_t FBoxesSeen = 0;
};
