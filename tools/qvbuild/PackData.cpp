/*
 * Puts packs into an installer executable and finds them again. WithPackData rewrites the
 * resources and WithAppendedData adds bytes behind the image; both work on copies in memory and
 * return the new file. CarriedPacks goes the other way, reporting the main pack's bytes but only
 * the bounds of the appended data.
 */
#include "PackData.h"

#include <algorithm>
#include <fstream>
#include <span>
#include <vector>

#include "Files.h"
#include "PeResource.h"

namespace {

const std::u16string PackDataName = u"PACKDATA";

// A view, not a copy: the string must outlive its use.
std::span<const uint8_t> Bytes(const std::string& Text) {
  return {reinterpret_cast<const uint8_t*>(Text.data()), Text.size()};
}

}  // namespace

std::string WithPackData(const std::string& Setup, const std::string& MainPack, const std::string& Shown) {
  std::vector<uint8_t> Out;
  std::string Error;
  if (!PeSetResource(Bytes(Setup), PeTypeRcData, PackDataName, 0, Bytes(MainPack), Out, Error))
    throw EQvError("cannot write the main pack into " + Shown + ": " + Error);
  return std::string(Out.begin(), Out.end());
}

std::string WithAppendedData(const std::string& Setup, const std::string& DataPath, const std::string& Shown) {
  std::string File = Setup;
  AppendWholeFile(File, DataPath);
  std::string Error;
  // The checksum covers the whole file, so it is computed after the data is appended.
  if (!PeUpdateChecksum({reinterpret_cast<uint8_t*>(File.data()), File.size()}, Error))
    throw EQvError("cannot append the data pack to " + Shown + ": " + Error);
  return File;
}

TCarried CarriedPacks(const std::string& Path) {
  std::ifstream In(PathFromUtf8(Path), std::ios::binary);
  if (!In) throw EQvError("cannot read " + Path);
  In.seekg(0, std::ios::end);
  const uint64_t FileSize = uint64_t(In.tellg());
  const auto Read = [&](uint64_t Count) {
    // Each read starts at offset 0 and is capped at the file size: asking 4096 bytes of a
    // 1000-byte file reads 1000.
    std::string Part(size_t(std::min(Count, FileSize)), '\0');
    In.seekg(0);
    In.read(Part.data(), std::streamsize(Part.size()));
    if (!In) throw EQvError("cannot read " + Path);
    return Part;
  };
  TCarried Carried;
  TPeExtent Extent;
  std::string Error;
  // The headers lie in the first 4096 bytes of every usual image; the
  // section table of any other is read whole with the image.
  if (!PeGetExtent(Bytes(Read(4096)), FileSize, Extent, Error) &&
      !PeGetExtent(Bytes(Read(FileSize)), FileSize, Extent, Error))
    throw EQvError(Path + ": " + Error);
  Carried.ImageEnd = int64_t(Extent.ImageEnd);
  // A certificate table at offset 4200 of a 5000-byte file ends the appended data at 4200; without
  // one it ends at 5000.
  Carried.AppendedEnd = int64_t(Extent.CertificateSize ? Extent.CertificateOffset : FileSize);
  Carried.CertificateSize = int64_t(Extent.CertificateSize);
  // Stopping at the image's end keeps a large appended pack out of memory.
  const std::string File = Read(Extent.ImageEnd);
  const std::string& Shown = Path;
  // The installer finds its resource in any language.
  std::vector<TPeResource> Resources;
  if (!PeListResources(Bytes(File), Resources, Error)) throw EQvError(Shown + ": " + Error);
  const TPeResourceId Type{PeTypeRcData, u""};
  // The language is not compared, and the first match wins.
  for (const TPeResource& Resource : Resources)
    if (Resource.Type == Type && Resource.Name.Name == PackDataName && !Carried.HasPackData) {
      Carried.HasPackData = true;
      Carried.PackData.assign(Resource.Data.begin(), Resource.Data.end());
    }
  return Carried;
}
