/*
 * Wraps the platform's file streams so that their exceptions become EOxFailure messages naming the
 * user's file.
 */
#include "OxFiles.h"

#include "OxErrors.h"

#include "platform/Exception.h"

#include <cstdint>

std::unique_ptr<TFileStream> OpenForReading(const std::string& name) {
  try {
    return std::make_unique<TFileStream>(name, fmOpenRead | fmShareDenyWrite);
  } catch (const Exception&) {
    throw EOxFailure("cannot open " + name);
  }
}

std::unique_ptr<TFileStream> CreateForWriting(const std::string& path, const std::string& shownName) {
  try {
    // The path may be a temporary one, which would mean nothing to the user; hence the separate
    // name in the message.
    return std::make_unique<TFileStream>(path, fmCreate);
  } catch (const Exception&) {
    throw EOxFailure("cannot create " + shownName);
  }
}

int SizeAsCount(TStream& stream, const std::string& name) {
  int64_t size = stream.Size();
  if (size < 0) throw EOxFailure("cannot read " + name);
  // Tested while still 64-bit, since the cast below would change a larger size.
  if (size > INT32_MAX) throw EOxFailure(name + " is too large: the limit is 2147483647 bytes");
  return static_cast<int>(size);
}
