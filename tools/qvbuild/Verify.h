#pragma once
// `qvbuild verify`: whether a finished installer would install every file.

#include <cstdio>
#include <string>

// Checks the installer Setup.exe, or the folder of one (a build's output
// folder with disk1/, disk2/ ..., or a folder holding Setup.exe): every
// pack's CRC and every entry's, that the install script loads, that every
// file record's entry lies in the pack the installer reads it from, and that
// the sizes agree. Prints a short report to Out and each problem as one line
// to Err; true when there was none. EQvError when Target is no installer.
bool VerifyInstaller(const std::string& Target, std::FILE* Out, std::FILE* Err);
