#include "Build.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <system_error>

#include "Files.h"
#include "PackData.h"
#include "Payload.h"
#include "Picture.h"
#include "Project.h"
#include "Script.h"
#include "Sign.h"
#include "Texts.h"
#include "Uninstaller.h"

namespace fs = std::filesystem;

namespace {

// A folder of this build inside the output folder, removed with whatever is
// left in it; so is the output folder when the build made it and it stays empty.
class TWorkFolder {
public:
  explicit TWorkFolder(const fs::path& OutDir) : FOutDir(OutDir) {
    std::error_code Error;
    FMadeOutDir = fs::create_directories(OutDir, Error);
    if (Error) throw EQvError("cannot create " + Utf8FromPath(OutDir) + ": " + Error.message());
    std::random_device Random;
    FPath = OutDir / PathFromUtf8(".qvbuild-" + std::to_string(Random()) + std::to_string(Random()));
    if (!fs::create_directories(FPath, Error))
      throw EQvError("cannot create a work folder in " + Utf8FromPath(OutDir) + ": " + Error.message());
  }
  ~TWorkFolder() {
    std::error_code Ignored;
    fs::remove_all(FPath, Ignored);
    if (FMadeOutDir && fs::is_empty(FOutDir, Ignored)) fs::remove(FOutDir, Ignored);
  }
  TWorkFolder(const TWorkFolder&) = delete;
  TWorkFolder& operator=(const TWorkFolder&) = delete;

  // A path inside, with a trailing separator for a folder.
  std::string operator()(const std::string& Name) const { return Utf8FromPath(FPath / PathFromUtf8(Name)); }

private:
  fs::path FOutDir;
  bool FMadeOutDir = false;
  fs::path FPath;
};

void MakeFolder(const std::string& Path) {
  std::error_code Error;
  fs::create_directories(PathFromUtf8(Path), Error);
  if (Error) throw EQvError("cannot create " + Path + ": " + Error.message());
}

// A main-pack entry made here from a source file, whose time it takes.
struct TMadeEntry {
  std::string Name;
  std::string Bytes;
  TFileTime Time;
};

// The texts and the picture, made before anything is written, so that a
// problem with one of them leaves nothing behind.
std::vector<TMadeEntry> MadeEntries(const TProject& P, const TScript& Script, const std::optional<TFileTime>& Epoch,
                                    std::vector<std::string>& Notes) {
  std::vector<TMadeEntry> Entries;
  const auto Time = [&](const std::string& Source) { return ClampedTime(SourceTime(Source), Epoch); };
  Entries.push_back({"Setup.dat", Script.Bytes, Time(P.Path)});
  if (!P.Readme.empty()) {
    const std::string Source = P.SourcePath(P.Readme);
    Entries.push_back({"Readme.txt", WizardText(Source, P.Wrap), Time(Source)});
  }
  if (!P.License.empty()) {
    const std::string Source = P.SourcePath(P.License);
    Entries.push_back({"License.txt", WizardText(Source, P.Wrap), Time(Source)});
  }
  if (!P.Picture.empty()) {
    const std::string Source = P.SourcePath(P.Picture);
    TSidePicture Picture = SidePicture(Source);
    if (Picture.Scaled)
      Notes.push_back(Source + " is " + std::to_string(Picture.SourceWidth) + " x " +
                      std::to_string(Picture.SourceHeight) + " pixels: scaled to the wizard's " +
                      std::to_string(PictureWidth) + " x " + std::to_string(PictureHeight));
    Entries.push_back({Picture.EntryName, std::move(Picture.Bytes), Time(Source)});
  }
  TUninstaller Uninstaller = PrepareUninstaller(P);
  Entries.push_back({"Uninst.exe", std::move(Uninstaller.Bytes), Uninstaller.Time});
  return Entries;
}

// The main pack of the made entries, in the work folder; its bytes.
std::string MainPack(const std::vector<TMadeEntry>& Made, const TWorkFolder& Work, int Workers,
                     TPackProgress& Progress) {
  std::vector<TPackItem> Items;
  for (const TMadeEntry& Entry : Made) {
    WriteWholeFile(Work(Entry.Name), Entry.Bytes);
    Items.push_back(TPackItem{Entry.Name, Work(Entry.Name), mtBrenvik, Entry.Time, Entry.Name});
  }
  WritePack(Items, Work("Setup.pak"), Workers, Progress);
  return ReadWholeFile(Work("Setup.pak"));
}

// Checks the text files named by the project before anything is packed.
void CheckNamedFile(const TProject& P, const std::string& Given, const std::string& Key) {
  if (Given.empty()) return;
  std::error_code Error;
  if (!fs::is_regular_file(PathFromUtf8(P.SourcePath(Given)), Error))
    throw EQvError(P.Where(Key) + ": " + P.SourcePath(Given) + " does not exist");
}

// Moves the finished outputs from the work folder into OutDir, replacing
// what an earlier build of either layout left there.
void Commit(const TWorkFolder& Work, const fs::path& OutDir, const std::vector<std::string>& Outputs) {
  std::error_code Error;
  for (const fs::directory_entry& Entry : fs::directory_iterator(OutDir, Error)) {
    const std::string Name = Utf8FromPath(Entry.path().filename());
    const bool OldDisk =
        Name.size() > 4 && Name.rfind("disk", 0) == 0 && Name.find_first_not_of("0123456789", 4) == std::string::npos;
    if (OldDisk || Name == "Setup.exe") fs::remove_all(Entry.path(), Error);
  }
  for (const std::string& Output : Outputs) {
    const fs::path Target = OutDir / PathFromUtf8(Output);
    fs::create_directories(Target.parent_path(), Error);
    fs::rename(PathFromUtf8(Work("out/" + Output)), Target, Error);
    if (Error) throw EQvError("cannot move " + Output + " into " + Utf8FromPath(OutDir) + ": " + Error.message());
  }
}

}  // namespace

TBuildReport BuildInstaller(const std::string& ProjectPath, const std::string& OutDir, int Workers,
                            TPackProgress& Progress) {
  const std::optional<TFileTime> Epoch = SourceDateEpoch();
  const TProject P = LoadProject(ProjectPath);
  CheckNamedFile(P, P.Readme, "wizard.readme");
  CheckNamedFile(P, P.License, "wizard.license");
  CheckNamedFile(P, P.Picture, "wizard.picture");
  const std::vector<TPayloadFile> Payload = CollectPayload(P);
  const TScript Script = WriteScript(P, Payload);
  const std::string StubPath = InstallerStub(P);
  const std::string Stub = ReadWholeFile(StubPath);
  const std::optional<TSigner> Signer = P.Sign.Enabled ? std::optional<TSigner>(std::in_place, P, Epoch) : std::nullopt;

  TBuildReport Report;
  std::vector<TMadeEntry> Made = MadeEntries(P, Script, Epoch, Report.Notes);

  const TWorkFolder Work(PathFromUtf8(OutDir));
  MakeFolder(Work("out"));
  if (Signer) MakeFolder(Work("sign"));
  // Each executable is signed when nothing more is written into it.
  const auto Signed = [&](const std::string& Executable, const std::string& Name) {
    return Signer ? Signer->Sign(Executable, Name, Work("sign/")) : Executable;
  };
  const auto Entry = [&](const char* Name) {
    return std::find_if(Made.begin(), Made.end(), [&](const TMadeEntry& E) { return E.Name == Name; });
  };
  // The uninstaller removes what the script installs: it carries it.
  MakeFolder(Work("script"));
  const auto Uninstaller = Entry("Uninst.exe");
  Uninstaller->Bytes =
      Signed(CarryingScript(Uninstaller->Bytes, Script.Bytes, Entry("Setup.dat")->Time, Work("script/"), Progress),
             "Uninst.exe");
  Report.Signed = Signer.has_value();
  const std::string Packed = WithPackData(Stub, MainPack(Made, Work, Workers, Progress), StubPath);

  std::vector<TPackItem> DataItems;
  for (size_t I = 0; I < Payload.size(); ++I) {
    const TPayloadFile& File = Payload[I];
    DataItems.push_back(TPackItem{Script.EntryNames[I], File.Source, File.Method,
                                  ClampedTime(SourceTime(File.Source), Epoch), File.Source});
  }
  if (P.Layout == lySelfExtract) {
    MakeFolder(Work("data"));
    const std::vector<std::string> Packs =
        WriteDataPacks(DataItems, lySelfExtract, MaxPackSize, MaxPackSize, Work("data/"), Workers, Progress);
    WriteWholeFile(Work("out/Setup.exe"),
                   Signed(WithAppendedData(Packed, ReadWholeFile(Packs[0]), StubPath), "Setup.exe"));
    Report.Outputs.push_back("Setup.exe");
  } else {
    // Signed first: the signature takes room on the first disk.
    const std::string Setup = Signed(Packed, "Setup.exe");
    const int64_t FirstDisk = P.DiskSize - int64_t(Setup.size());
    if (FirstDisk <= 0)
      throw EQvError(P.Where("install.disk_size") + ": Setup.exe alone takes " + std::to_string(Setup.size()) +
                     " bytes of the first disk");
    MakeFolder(Work("out/disk1"));
    WriteWholeFile(Work("out/disk1/Setup.exe"), Setup);
    Report.Outputs.push_back("disk1/Setup.exe");
    // Each disk's pack is written into its own folder, where it stays.
    const std::vector<std::string> Packs = WriteDataPacks(
        DataItems, lyDisks, FirstDisk, std::min(P.DiskSize, MaxPackSize), Work("out/"), Workers, Progress);
    for (const std::string& Pack : Packs)
      Report.Outputs.push_back(Utf8FromPath(PathFromUtf8(Pack).lexically_relative(PathFromUtf8(Work("out")))));
  }
  Commit(Work, PathFromUtf8(OutDir), Report.Outputs);
  Report.Files = int(Payload.size());
  Report.TotalSize = Script.TotalSize;
  return Report;
}
