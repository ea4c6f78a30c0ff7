#pragma once
// The installer executable and the packs it carries: the main pack as its
// "PACKDATA" resource, and in the self-extracting layout the data pack
// appended after the executable image.

#include <cstdint>
#include <string>

// Setup with the main pack as its "PACKDATA" resource, every other resource
// kept. Shown names the executable in messages. EQvError when it is no
// plain Windows executable the resource can be written into.
std::string WithPackData(const std::string& Setup, const std::string& MainPack, const std::string& Shown);

// The installer Setup with the file DataPath appended after its image, as
// the installer reads it back, and the header checksum redone over the whole
// file.
std::string WithAppendedData(const std::string& Setup, const std::string& DataPath, const std::string& Shown);

// What a finished installer carries.
struct TCarried {
  bool HasPackData = false;
  std::string PackData;         // the main pack
  int64_t ImageEnd = 0;         // where the appended data pack starts
  int64_t AppendedEnd = 0;      // where it ends: the certificate table or the end of the file
  int64_t CertificateSize = 0;  // the certificate table of a signed installer; 0: unsigned
};
// Reads the executable at Path (its image, not what is appended). EQvError
// when it is no Windows executable.
TCarried CarriedPacks(const std::string& Path);
