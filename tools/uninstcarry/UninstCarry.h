#pragma once
// Carrying a product's install script in its uninstaller.
//
// Uninst.exe removes what its product's "Setup.dat" installed, so each
// product ships its own copy of the program with the script carried in it:
// a pack holding the entry "Setup.dat", appended after the program's image,
// where the uninstaller reads it back with the installer's self-extracting
// stream (installer/Sfxstream.h). The builder calls this for every product;
// the build's own fixtures and the demo call it through the tool uninstcarry.
//
// Plain byte code: no file, clock or system call, the same on every build.
// Bad input never makes it read outside the spans it is given.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Out = the executable image of Uninstaller followed by ScriptPack. Whatever
// followed the image before (the script of an earlier build) is dropped, so
// carrying again replaces the script; a header checksum the image keeps is
// computed again over Out (one of 0 stays 0).
// Failure: false, with one line in Error in the publisher's terms, when
// ScriptPack is empty, or Uninstaller is no Windows executable image, is cut
// short, or is signed (its signature covers the whole file: carry the script
// first, then sign). Out is unspecified then.
bool CarryScript(std::span<const uint8_t> Uninstaller, std::span<const uint8_t> ScriptPack, std::vector<uint8_t>& Out,
                 std::string& Error);
