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

// The file offset of a signed executable's certificate table, as its
// security data directory gives it; 0 when the image has none or the bytes
// are not an executable image. Reads only headers, never the table.
int64_t CertificateTableOffset(const TReadExactly& ReadExactly);

// Where the data appended to an executable lies in a file of FileSize bytes,
// as file offsets, always within the file and Start <= End.
struct TAppendedData {
  int64_t Start = 0;  // just past the image; 0 when the file is no executable image
  int64_t End = 0;    // the certificate table of a signed file, else the end of the file
};
// A certificate table that does not lie between the image and the end of
// the file (a damaged directory) is not taken for one: the data then runs to
// the end of the file.
TAppendedData FindAppendedData(const TReadExactly& ReadExactly, int64_t FileSize);

// A read-only file stream over an executable whose position 0 is the first
// byte after the image and whose end is the end of the appended data (where
// the certificate table of a signed installer begins), so a pack appended to
// the installer reads as a file of its own. A file that is no executable
// image is exposed whole.
class TSFXStream : public TFileStream {
public:
  // Opens the file for reading, denying others the right to write
  // (EFOpenError when it cannot be opened), and finds the appended data.
  explicit TSFXStream(const std::string& FileName);

  // Reads no further than the end of the appended data.
  int64_t Read(void* Buffer, int64_t Count) override;
  // The only place positions pass: from the beginning the offset is moved
  // past the image, from the end it counts from the end of the appended
  // data; the result is always relative to the payload.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

  int64_t PayloadOffset() const { return FPayload.Start; }
  int64_t PayloadEnd() const { return FPayload.End; }

private:
  TAppendedData FPayload;
};
