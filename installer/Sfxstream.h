#pragma once
// The stream over the data appended to an executable.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Streams.h"

// Reads exactly Count bytes at Offset into Buffer; false when fewer were read.
using TReadExactly = std::function<bool(int64_t Offset, void* Buffer, size_t Count)>;

// The file offset just past a Windows executable's image: the largest end of
// a section's raw data. 0 when the bytes are not an executable image (then
// the whole file is payload). Reads only headers and the section table.
int64_t ExecutableImageEnd(const TReadExactly& ReadExactly);

// A read-only file stream over an executable whose position 0 is the first
// byte after the image, so a pack appended to the installer reads as a file
// of its own. A file that is no executable image is exposed whole.
class TSFXStream : public TFileStream {
public:
  // Opens the file for reading, denying others the right to write
  // (EFOpenError when it cannot be opened), and finds where the image ends.
  explicit TSFXStream(const std::string& FileName);

  // The only place positions pass: from the beginning the offset is moved
  // past the image; the result is always relative to the payload.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

  int64_t PayloadOffset() const { return FPayloadOffset; }

private:
  int64_t FPayloadOffset = 0;
};
