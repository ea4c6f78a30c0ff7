#pragma once
// Signing the finished executables (Authenticode) with osslsigncode. An
// executable is signed last, when everything else is in it: the resource,
// the appended data pack and the checksum. osslsigncode puts the
// certificate table at the end of the file and redoes the checksum, so the
// data pack keeps its place and the installer finds it before the table.

#include <optional>
#include <string>
#include <vector>

#include "FileTime.h"
#include "Project.h"

class TSigner {
public:
  // Checks the project's [sign] table against the files and the environment
  // before anything is written: the key files exist, the password's
  // variable is set. EQvError naming the key otherwise. With Epoch, the
  // signature's signing time is the epoch, so a build with the same RSA key
  // and no time-stamp server gives the same bytes again.
  TSigner(const TProject& Project, const std::optional<TFileTime>& Epoch);

  // Executable, signed. Name is the file's name, in Folder (a work folder)
  // for osslsigncode to read and write and in messages. EQvError when
  // osslsigncode cannot be started or fails (its first line of output is
  // given; the password never is).
  std::string Sign(const std::string& Executable, const std::string& Name, const std::string& Folder) const;

private:
  std::vector<std::string> FOptions;  // the options of "osslsigncode sign" before -in
  std::string FPassword;              // written to osslsigncode's standard input only
  bool FHasPassword = false;          // from a variable or a file
  std::string FWhere;                 // "Project.toml:20: sign", for messages
};
