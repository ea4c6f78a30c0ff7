#pragma once
// The installation run on a simulated machine: a main pack served as the
// "PACKDATA" resource, data packs made by the pack writer beside the
// installer "C:\Setup\Setup.exe" (or as that file itself, for the
// self-extracting layout), and the form started straight on its progress
// page.

#include <functional>
#include <string>
#include <vector>

#include "InstallerFixture.h"
#include "Installf.h"

// A file of the product: pack entry name, destination as the script writes
// it, and content.
struct TProductFile {
  std::string Name;
  std::string Dest;
  std::string Content;
};

class RunTest : public InstallerTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // The header lines of "Setup.dat": product "DEMO", self-extracting,
  // version 1.0, key "Zovetria\Demo", install folder "C:\Demo\", shortcut
  // slot 0 "<INSTALLDIR>Links\Demo" to "<INSTALLDIR>Demo.exe", no custom
  // values, no program to run. TotalSize is set by UseFiles.
  std::vector<std::string> Header;
  std::vector<std::string> Records;
  // What the main pack holds beside "Setup.dat".
  TEntries MainEntries = {{"Uninst.exe", "uninstaller program"}};
  // Changes the main pack's bytes before the installer gets them.
  std::function<void(std::string& Pack)> ChangeMainPack;

  // Files makes the records: the folder records of "<INSTALLDIR>", "Sub\"
  // and "Sub\Deep\", then one file record per file; TotalSize is their sum.
  void UseFiles(const std::vector<TProductFile>& Files);
  static std::string FileRecord(const TProductFile& File);
  // The bytes of a data pack holding Files, compressed, or stored plain.
  static std::string DataPack(const std::vector<TProductFile>& Files);
  static std::string StoredDataPack(const std::vector<TProductFile>& Files);
  // The data pack as the installer's own executable (self-extracting).
  void PutSelfExtractPack(const std::vector<TProductFile>& Files);
  // "C:\Setup\Data<Disk>.pak".
  static std::string DiskPath(int Disk);

  // The main pack of Header, Records and MainEntries as the "PACKDATA" resource.
  void PutMainPack();
  // PutMainPack, then loads the script, makes and shows the form and
  // starts the run; Run lets it go until it has ended.
  void Start();
  void Run();

  TInstallForm& Form() { return *InstallForm; }
  std::string Page() const;
  // Every message box text shown so far.
  std::vector<std::string> Boxes() const;
  static std::string Read(const std::string& Path);
  static bool Exists(const std::string& Path);
  static bool FolderExists(const std::string& Path);

  // Presses Cancel (and answers the question with OK) once the run shows
  // Dest as the file being written and its bar has passed FilePercent.
  void CancelWhileWriting(const std::string& Dest, int FilePercent = 0);

  // What the progress page showed each time messages were let through,
  // from Start until the run ended.
  struct TProgressSeen {
    std::string Line;  // InstallLabel2
    std::string File;  // InstallFileLabel
    int All;
    int FilePosition;
  };
  std::vector<TProgressSeen> Seen;
  void WatchProgress();
};

// The names in a folder of the simulated machine, sorted; none when it is missing.
std::vector<std::string> FolderNames(const std::string& Path);
// Flips a stored byte of entry Name in Pack. With Resealed the pack CRC is
// made to match again, so only the entry's own CRC tells.
void DamageEntry(std::string& Pack, const std::string& Name, bool Resealed);
// The pack CRC after the table made to match what is before it.
void Reseal(std::string& Pack);

// The sample product: two files in the install folder, one in "Sub\", one in "Sub\Deep\".
std::vector<TProductFile> SampleFiles();

// How every finish page ends after the reason of the failure or success.
inline const std::string FinishLines = "\n\n\n「完了」をクリックして、インストーラーを終了して下さい。";
