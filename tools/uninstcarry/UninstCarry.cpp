/*
 * Builds the result in one pass: the program is cut at the end of its image, the pack is appended,
 * and the checksum is brought up to date.
 */
#include "UninstCarry.h"

#include "PeResource.h"

bool CarryScript(std::span<const uint8_t> Uninstaller, std::span<const uint8_t> ScriptPack, std::vector<uint8_t>& Out,
                 std::string& Error) {
  if (ScriptPack.empty()) {
    Error = "the script pack is empty";
    return false;
  }
  TPeExtent Extent;
  if (!PeGetExtent(Uninstaller, Uninstaller.size(), Extent, Error)) {
    Error = "the uninstaller is no Windows program: " + Error;
    return false;
  }
  if (Extent.CertificateSize != 0) {
    Error = "the uninstaller is signed: carry the script first, then sign the result";
    return false;
  }
  Out.assign(Uninstaller.begin(), Uninstaller.begin() + static_cast<std::ptrdiff_t>(Extent.ImageEnd));
  Out.insert(Out.end(), ScriptPack.begin(), ScriptPack.end());
  // Comes last because the checksum has to cover the appended pack too.
  return PeUpdateChecksum(Out, Error);
}
