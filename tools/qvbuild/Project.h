#pragma once
// The project file: a TOML description of the product and its files, read
// into TProject. Every key is checked here for its type and its allowed
// values; what needs the files themselves (missing sources, texts that
// Shift-JIS cannot hold, shortcut targets) is checked by the build, which
// names the key through Where.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// How a file is stored in its pack.
enum TMethod { mtStore = 0, mtQuorrel = 1, mtBrenvik = 2, mtAuto = -1 };
// Self-extracting: one Setup.exe; disks: disk1/Setup.exe, Data1.pak, disk2/Data2.pak ...
enum TLayout { lySelfExtract, lyDisks };

// Limits of the install script's header.
inline constexpr size_t MaxShortcuts = 8;
inline constexpr size_t MaxRegValues = 4;

struct TFileSpec {     // one [[files]] table
  std::string Source;  // a file, a folder (taken whole) or a glob, relative to the project
  std::string Destination;
  TMethod Method = mtBrenvik;
  bool HasMethod = false;  // else the project's method
  std::string Key;         // "files[2]", for messages
};

struct TShortcut {
  std::string Link;
  std::string Target;
  std::string Key;  // "shortcuts[1]"
};

struct TRegValue {
  std::string Name;
  std::string Data;
  bool Expand = false;  // the data's leading path macro is expanded by the installer
  std::string Key;      // "registry.values[1]"
};

// [sign]: the finished Setup.exe and Uninst.exe are signed with osslsigncode.
// The key's password is never in the project: an environment variable or a
// file holds it.
struct TSignSpec {
  bool Enabled = false;      // the project has a [sign] table
  std::string Pkcs12;        // a PKCS#12 file with the key and the certificates, or:
  std::string Certificate;   // the certificates, the publisher's first (PEM or DER), and
  std::string Key;           // its private key
  std::string PasswordEnv;   // the environment variable that holds the key's password
  std::string PasswordFile;  // or the file that holds it; neither: the key has none
  std::string Timestamp;     // the URL of an RFC 3161 time-stamp server; empty: none
};

// Where the custom registry values go; the numbers are the install script's.
enum TRegRoot { rrApplication = 0, rrLocalMachine = 1, rrCurrentUser = 2, rrClassesRoot = 3 };

struct TProject {
  std::string Path;    // the project file, as given
  std::string Folder;  // its folder, with a trailing separator: sources are relative to it

  // [product]
  std::string Id;
  std::string Name;
  int MajorVersion = 1;
  int MinorVersion = 0;
  std::string Publisher;
  std::string RegistryKey;

  // [install]
  std::string DefaultDir;
  std::vector<std::string> Folders;
  TLayout Layout = lySelfExtract;
  int64_t DiskSize = 0;
  TMethod Method = mtBrenvik;

  // [wizard]
  std::string Readme;
  std::string License;
  std::string Picture;
  bool Wrap = true;

  std::vector<TFileSpec> Files;
  std::vector<TShortcut> Shortcuts;

  // [registry]
  TRegRoot RegRoot = rrApplication;
  std::string RegSubKey;
  std::vector<TRegValue> RegValues;

  // [run]
  std::string RunPath;
  bool RunConfirm = true;
  std::string RunCaption;

  TSignSpec Sign;

  // [build]
  std::string Setup;        // the plain installer; empty: the default one
  std::string Uninstaller;  // empty: the default one

  // The line of each key that was written ("product.name", "files[2].source").
  std::map<std::string, int> Lines;

  // "PROJECT:LINE: KEY" for messages about a key (without a line when the
  // key was not written and took its default).
  std::string Where(const std::string& Key) const;
  // A path of the project (relative to its folder), as a full path.
  std::string SourcePath(const std::string& Relative) const;
};

// Reads and checks the project file. EQvError "PROJECT:LINE: KEY: why" for
// a syntax error, an unknown key, a value of the wrong type or out of range.
TProject LoadProject(const std::string& Path);
