/*
 * Feeds arbitrary bytes to the PE resource functions and checks that their results agree with each
 * other. The image is listed, one resource is set, and the output is listed, read back and set
 * once more. An empty string means that nothing was broken, which includes input refused with a
 * message. The fuzz entry point turns any other answer into an abort, which a fuzzer records as a
 * crash.
 */
#include "PeResourceFuzz.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "PeResource.h"

namespace {

const std::u16string PackName = u"PACKDATA";

// Ignores ASCII case and compares lengths too: "PackData" matches, "PACKDATA2" does not.
bool IsPackData(const TPeResource& Resource) {
  const auto Upper = [](char16_t C) { return C >= u'a' && C <= u'z' ? char16_t(C - u'a' + u'A') : C; };
  return Resource.Type == TPeResourceId{PeTypeRcData, {}} && Resource.Language == 0 &&
         std::equal(Resource.Name.Name.begin(), Resource.Name.Name.end(), PackName.begin(), PackName.end(),
                    [&](char16_t A, char16_t B) { return Upper(A) == B; });
}

// The resources but the one written; the other languages of its name take
// its spelling.
std::vector<TPeResource> Others(std::vector<TPeResource> Resources) {
  std::erase_if(Resources, IsPackData);
  for (TPeResource& R : Resources) {
    TPeResource Probe = R;
    // With the language set to 0 the test depends on type and name alone. "PackData" in language
    // 1033 is thus respelled in both lists, and a change of its case does not count as a
    // difference.
    Probe.Language = 0;
    if (IsPackData(Probe)) R.Name.Name = PackName;
  }
  return Resources;
}

}  // namespace

std::string CheckPeResourcePromises(const uint8_t* Data, size_t Size) {
  const std::span<const uint8_t> Image(Data, Size);
  std::string Error;
  TPeExtent Extent;
  if (PeGetExtent(Image, Size, Extent, Error)) {
    if (Extent.ImageEnd > Size || Extent.CertificateOffset + Extent.CertificateSize > Size)
      return "the extent passes the end of the file";
  } else if (Error.empty()) {
    return "PeGetExtent failed without a message";
  }

  Error.clear();
  std::vector<TPeResource> Before;
  const bool Listed = PeListResources(Image, Before, Error);
  if (!Listed && Error.empty()) return "PeListResources failed without a message";

  Error.clear();
  // The zero inside and the odd length of 9 would expose a payload cut at a zero byte or returned
  // with padding.
  const std::vector<uint8_t> Payload = {'O', 'X', 'P', 'A', 'C', 'K', 0, 1, 0xFE};
  std::vector<uint8_t> Out;
  // Refusing an image is allowed, but only with a message; nothing was written, so the checks end
  // here.
  if (!PeSetResource(Image, PeTypeRcData, PackName, 0, Payload, Out, Error))
    return Error.empty() ? "PeSetResource failed without a message" : "";
  if (!Listed) return "PeSetResource took an image whose resources cannot be listed: " + Error;

  std::vector<TPeResource> After;
  if (!PeListResources(Out, After, Error)) return "the written image does not list: " + Error;
  // Comparing vectors also compares order, so the other resources must keep their sequence.
  if (Others(After) != Others(Before)) return "the other resources changed";
  std::vector<uint8_t> Back;
  if (!PeGetResource(Out, PeTypeRcData, PackName, 0, Back, Error) || Back != Payload)
    return "the written resource does not read back";
  if (!PeGetExtent(Out, Out.size(), Extent, Error) || Extent.ImageEnd != Out.size())
    return "the written image does not end where its file does";
  std::vector<uint8_t> Again;
  if (!PeSetResource(Out, PeTypeRcData, PackName, 0, Payload, Again, Error)) return "setting again failed: " + Error;
  // Setting the same payload must be idempotent byte for byte, so repeated writes cannot make the
  // file grow.
  if (Again != Out) return "setting the same resource again changed the image";
  return "";
}

int PeResourceFuzzOne(const uint8_t* Data, size_t Size) {
  const std::string Broken = CheckPeResourcePromises(Data, Size);
  if (Broken.empty()) return 0;
  std::fprintf(stderr, "PE resource writer: %s\n", Broken.c_str());
  std::abort();
}
