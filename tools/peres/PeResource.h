#pragma once
// Reading and writing the resources of a Windows executable image held in
// memory (PE32 and PE32+), so that the builder can give Setup.exe its main
// pack as the "PACKDATA" resource without a resource compiler.
//
// Plain byte code: no file, clock or system call, the same on every build.
//
// Promises of every function on bad input: the image is outside input and
// may be damaged or hostile. No function reads outside the span it is given,
// follows a loop, or allocates more than a small multiple of what the image
// and the new data hold. A malformed image gives false and one line in Error
// that says what is wrong in the publisher's terms; it never crashes. Error
// is set only on failure; the output arguments are unspecified then.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// RT_RCDATA: raw data, the type of the main pack's resource.
constexpr uint16_t PeTypeRcData = 10;

// The type or the name of a resource: a string when Name is not empty,
// else the number Id.
struct TPeResourceId {
  uint16_t Id = 0;
  std::u16string Name;

  bool operator==(const TPeResourceId&) const = default;
};

// One resource: one language of one name of one type.
struct TPeResource {
  TPeResourceId Type;
  TPeResourceId Name;
  uint16_t Language = 0;
  uint32_t CodePage = 0;
  std::vector<uint8_t> Data;

  bool operator==(const TPeResource&) const = default;
};

// Where a file's executable image ends. The bytes from ImageEnd to the
// certificate table (when it follows) or to the end of the file are data
// appended to the image, such as the data pack of a self-extracting Setup.exe.
struct TPeExtent {
  // Just past the furthest raw data of any section; the size of the headers
  // when no section has raw data.
  uint64_t ImageEnd = 0;
  // The certificate table of a signed file (a file offset, as Windows keeps
  // it); both 0 when the file is not signed.
  uint64_t CertificateOffset = 0;
  uint64_t CertificateSize = 0;
};

// Finds where the image in a file ends.
// Headers: the file's first bytes, at least through the section table (the
//   first 4096 bytes hold that for every image the usual linkers make; the
//   whole file always does). FileSize: the size of the whole file.
// Success: true, Extent filled; ImageEnd and the certificate table lie within
//   FileSize.
// Failure: false when Headers is no PE image, is cut short before the end of
//   the section table, or the sections or the certificate table reach past
//   FileSize (a truncated file).
bool PeGetExtent(std::span<const uint8_t> Headers, uint64_t FileSize, TPeExtent& Extent, std::string& Error);

// Every resource of an image, in the order of its resource tree (types,
// names, languages). An image without a resource directory has none.
// Image: the image, or the whole file; data after the image is ignored.
// Success: true, Resources filled (empty when the image has none).
// Failure: false when the headers or the resource tree are malformed:
//   offsets outside their section, a directory reached twice (a loop), two
//   entries for one type, name or language, a tree deeper or shallower than
//   type/name/language.
bool PeListResources(std::span<const uint8_t> Image, std::vector<TPeResource>& Resources, std::string& Error);

// Reads one resource back. Names match ignoring the case of A-Z, as Windows
// looks them up; the language must match exactly.
// Success: true, Data holds the resource's bytes.
// Failure: false when the image is malformed (see PeListResources) or has no
//   such resource.
bool PeGetResource(std::span<const uint8_t> Image, uint16_t Type, const std::u16string& Name, uint16_t Language,
                   std::vector<uint8_t>& Data, std::string& Error);

// Adds the resource (Type, Name, Language) with Data and code page 0, or
// replaces it when the image has one (its name matched ignoring the case of
// A-Z; the new spelling is kept). Every other resource keeps its bytes, code
// page and directory fields (characteristics, time stamp, version).
//
// The resource section is rebuilt in a fixed layout (directories, data
// entries, names, data aligned to 8) and placed:
// - in place of the old one when the tree sits at the start of a section
//   named ".rsrc" that is the image's last section in the file and in memory;
// - else as a new last section ".rsrc"; the old tree stays where it was,
//   unused.
// Then SizeOfImage, the section table, the resource directory entry and
// SizeOfInitializedData are fixed; file and section alignment are kept. The
// checksum is recomputed over Out when the image had one and stays 0 when it
// had none (PeUpdateChecksum redoes it after data is appended). Nothing else
// changes; no time stamp is written, so the same inputs give the same Out,
// and setting the same resource again gives Out unchanged.
//
// Refused (false, Out unspecified):
// - a signed image (a certificate table): the signature would no longer
//   match; write resources first and sign the result;
// - data after the last section (an appended pack, a symbol table): it
//   would be cut off or moved; give the plain, stripped executable;
// - a new section needed but no free room for its header before the first
//   section's data;
// - section alignment below 4096 (file and memory offsets tied together);
// - an image or a section that would pass the 4 GiB of PE offsets;
// - anything PeListResources refuses.
bool PeSetResource(std::span<const uint8_t> Image, uint16_t Type, const std::u16string& Name, uint16_t Language,
                   std::span<const uint8_t> Data, std::vector<uint8_t>& Out, std::string& Error);

// Recomputes the header checksum of a whole file in place, the way the
// Windows image helper does: every 16-bit word but the checksum's, folded,
// plus the file's size. Use it after appending data to an image that keeps
// a checksum (one that is 0 is left 0: the image claims none).
// Failure: false when File is no PE image; File is unchanged then.
bool PeUpdateChecksum(std::span<uint8_t> File, std::string& Error);
