#pragma once
// The install information: where the main pack and the data pack come from,
// the packs themselves and the install script "Setup.dat".
//
// "Setup.dat" is Shift-JIS text: 42 header lines, then one record per line.
// Header texts are decoded to UTF-8 once, at load; the record lines keep
// their raw bytes so that entry names match the pack's names byte for byte
// (see Filerecord.h).

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "os/Registry.h"

class TMemoryStream;
class TOxPack;
class TSFXStream;
class TStream;
class TStringList;

// The most the installer reads into memory from its main pack: far more
// than any script, read-me, licence or picture an installer carries, far
// less than a damaged record can claim.
constexpr int MaxScriptSize = 64 << 20;
constexpr int MaxTextSize = 16 << 20;  // "Readme.txt", "License.txt", the picture

// What reading an entry of the main pack gave.
enum TEntryRead { erRead, erMissing, erDamaged };

// One shortcut of the script: LinkPath empty means the slot is unused.
struct TShortcut {
  std::string LinkPath;
  std::string TargetPath;
};

// One custom registry value: Mode 0 writes Data as it is, 1 with its path
// macro expanded, anything else nothing. Name empty means the slot is unused.
struct TRegValue {
  std::string Name;
  int Mode = 0;
  std::string Data;
};

// The key of ProductId's entry in Windows' list of installed programs,
// below HKEY_LOCAL_MACHINE: the run writes it and start-up reads it back.
inline std::string UninstallKey(const std::string& ProductId) {
  return "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + ProductId;
}

// The uninstaller carries its product's script as a pack appended to the
// program (see docs/uninstaller.md). Installing over an older version keeps
// that version's pack in the install folder under the first free name of
// "Uninst1.pak", "Uninst2.pak" ..., so the uninstaller removes what every
// version installed.
inline std::string KeptScriptName(int Number) { return "Uninst" + std::to_string(Number) + ".pak"; }

class TInstData {
public:
  // The source folder is the running executable's folder.
  TInstData();
  // The source folder is SourceDir as given (with its trailing backslash).
  explicit TInstData(const std::string& SourceDir);
  // The main pack is read from Stream, which is this object's from here on
  // (null: there is none), instead of being looked for: how the uninstaller
  // reads the script it carries.
  TInstData(const std::string& SourceDir, TStream* Stream);
  // Closes the packs before it frees the streams they read.
  ~TInstData();
  TInstData(const TInstData&) = delete;
  TInstData& operator=(const TInstData&) = delete;

  // Reads "Setup.dat" from the main pack into the header fields and Records.
  // False when the entry is missing or damaged (ScriptDamaged then tells
  // which), has fewer than 42 lines or line 1 is no integer; fields read
  // before the failure keep their values.
  bool LoadScript();
  // Entry Name of the main pack, decoded, into Content. erDamaged when it
  // fails its CRC, does not decode or claims more than Limit bytes.
  TEntryRead ReadEntry(const std::string& Name, int Limit, std::unique_ptr<TMemoryStream>& Content);
  // When the product is registered as installed and its "UninstallString"
  // names an existing file, opens that file and returns true: the installer
  // ends. A script of a newer version (MajorVersion, MinorVersion) than the
  // registered one offers to update instead: with AskToUpdate the user is
  // asked, and only OK goes on (without AskToUpdate it goes on at once); going
  // on sets UpdateDir to the installed folder and returns false. Declining
  // returns true too.
  bool RunExistingUninstaller(bool AskToUpdate);
  // The file RunExistingUninstaller would open; empty when there is none.
  std::string InstalledUninstaller() const;
  // Whether the product is registered with an older version than this
  // script's, so that installing updates it.
  bool InstalledIsOlder() const;

  // Where the custom registry values go (header lines 25, 26 and 4): the
  // root, and the key below it; empty when they go nowhere.
  std::string CustomValuesKey(os::TRegistryRoot& Root) const;

  TStream* PackStream = nullptr;  // "PACKDATA" resource or "Setup.pak"; null when neither is usable
  TOxPack* MainPack = nullptr;
  std::string SourceDir;        // where "Data1.pak" and its successors are looked for
  TOxPack* DataPack = nullptr;  // opened by the installation run
  TSFXStream* SfxStream = nullptr;
  bool Loaded = false;
  bool ScriptDamaged = false;  // set by LoadScript

  // Header lines 0 to 41.
  std::string ProductId;
  int64_t TotalSize = 0;
  bool SelfExtract = false;
  std::string ProductName;
  std::string RegistryKey;
  std::string PublisherName;
  int MajorVersion = 0;
  int MinorVersion = 0;
  std::string DefaultDir;
  std::array<TShortcut, 8> Shortcuts;
  int RegRoot = 0;
  std::string RegSubKey;
  std::array<TRegValue, 4> RegValues;
  std::string RunPath;
  bool RunConfirm = false;
  std::string RunCaption;

  // The record lines after the header, raw Shift-JIS; null until LoadScript succeeds.
  TStringList* Records = nullptr;

  // The install folder of the older version this installation updates,
  // with its trailing backslash; empty for a new installation.
  std::string UpdateDir;

private:
  // The version registered for the product; false when it has none.
  bool InstalledVersion(int32_t& Major, int32_t& Minor) const;
  // The "PACKDATA" resource, else the file "Setup.pak" in the current
  // folder; null when neither can be opened.
  static TStream* FindMainPack();
};

extern TInstData* InstData;
