/*
 * Checks an open pack against itself. WalkPack goes through the table by index, and for a live
 * entry that its own name leads back to, it passes the name to DecodeEntry and ReadStored.
 * Disagreements end in FuzzCheck, while the answers of the CRC checks are dropped, since damaged
 * input may well carry wrong ones. The pack must be loaded beforehand.
 */
#include "PackWalk.h"

#include <cstring>
#include <memory>

#include "FuzzInput.h"

namespace {

// The decoded content two ways.
void DecodeEntry(TOxPack& Pack, const char* Name, int Index) {
  std::unique_ptr<TMemoryStream> Made(Pack.OxMakeStream(Name));
  TMemoryStream Streamed;
  const bool StreamedOk = Pack.OxfopenToStream(&Streamed, Name, true);
  // An entry that cannot be decoded is no failure as long as both ways refuse it.
  FuzzCheck(bool(Made) == StreamedOk, "OxMakeStream and OxfopenToStream disagree on an entry");
  if (Made) {
    FuzzCheck(Made->Size() == Pack.GetFileSize(Index), "the decoded content is not the recorded size");
    FuzzCheck(Streamed.Size() == Made->Size() &&
                  (Made->Size() == 0 || std::memcmp(Streamed.Memory(), Made->Memory(), size_t(Made->Size())) == 0),
              "OxMakeStream and OxfopenToStream give different bytes");
  }
}

// The stored bytes through a raw handle.
void ReadStored(TOxPack& Pack, const char* Name) {
  OxFILE* Raw = Pack.OxfopenComp(Name, false);
  if (!Raw) return;
  uint8_t Buffer[4096];
  int64_t Total = 0;
  while (const unsigned Got = Pack.Oxfread(Buffer, 1, sizeof Buffer, Raw)) Total += Got;
  // The handle was opened on bytes that lie inside the data area.
  FuzzCheck(Total == Pack.Oxdsize(Raw), "a raw handle reads other than the stored size");
  int Pos = -1;
  // In an entry stored in fewer than 7 bytes this aims before its start: with 3 bytes, at -4. The
  // position must still end up between 0 and the stored size.
  Pack.Oxfseek(Raw, -7, 2);
  FuzzCheck(Pack.Oxfgetpos(Raw, &Pos) && Pos >= 0 && Pos <= Pack.Oxdsize(Raw), "a seek left the entry");
  Pack.Oxfclose(Raw);
}

}  // namespace

void WalkPack(TOxPack& Pack, bool Decoded) {
  Pack.VerifyPackCrc();
  const int Count = Pack.GetFileNum();
  for (int I = 0; I < Count; ++I) {
    char Name[OxDisplayNameMax + 1];
    FuzzCheck(Pack.GetFileName(I, Name), "a record in range gives no name");
    FuzzCheck(std::strlen(Name) <= size_t(OxDisplayNameMax) && Pack.GetFileName(I) == Name,
              "the two forms of a name disagree");
    TOxFileTable3 Record;
    TFileTime Time;
    FuzzCheck(Pack.GetRecord(I, Record), "a record in range cannot be read");
    Pack.GetFileTime(I, &Time);
    Pack.GetFileSize(I);
    Pack.GetFileComp(I);
    Pack.VerifyFileCrc(I);
    if (Name[0] == 0) continue;  // deleted
    const int Found = Pack.CheckFileName(Name);
    FuzzCheck(Found >= 0 && Found <= I, "a live entry is not found under its own name");
    // An earlier record of the same name hides this one.
    if (Found != I) continue;
    if (Decoded) DecodeEntry(Pack, Name, I);
    ReadStored(Pack, Name);
  }
}
