// Any bytes as the install script "Setup.dat" of a main pack, stored plain,
// complemented or block-coded as the builder stores it: the installer loads
// it or refuses it, and every record line of a loaded script goes through
// the file-record parser as the installation run does.

#include <vector>

#include "Filerecord.h"
#include "FuzzInput.h"
#include "Installu.h"
#include "OxCodecs.h"
#include "Oxpack.h"
#include "StringList.h"

namespace {

void Append(std::vector<uint8_t>& Image, const uint8_t* Bytes, size_t Count) {
  Image.insert(Image.end(), Bytes, Bytes + Count);
}

// The bytes of a pack whose one entry "Setup.dat" holds Script stored as Kind.
std::vector<uint8_t> MainPack(const uint8_t* Script, int Size, int Kind) {
  static const TCrcCheck Check;
  std::vector<uint8_t> Stored(Script, Script + Size);
  if (Kind == ckNot) TOxPack::NotCoding(Stored.data(), Size);
  if (Kind == ckBrenvik) {
    // Kept from input to input, as the pack writer keeps them.
    static TCodecEncoders Encoders;
    TFuzzInput In(Script, size_t(Size));
    std::vector<uint8_t> Encoded;
    auto Write = [&](unsigned char* Buffer, int Count) {
      Encoded.insert(Encoded.end(), Buffer, Buffer + Count);
      return true;
    };
    int EncodedSize = 0;
    if (Encoders.Encode(1, Size, TCodecIOCallBack::Bind<&TFuzzInput::Read>(In), TCodecIOCallBack::Of(Write), {},
                        EncodedSize))
      Stored = std::move(Encoded);
    else
      Kind = ckNon;
  }
  TOxFileTable3 Record;
  MakeFTName("Setup.dat", Record);
  Record.Size = Size;
  Record.DSize = int(Stored.size());
  Record.Comp = int8_t(Kind);
  Record.IsCrc = 1;
  Record.Crc = Check.Crc(Stored.data(), Record.DSize);

  TOxPackHeader Header;
  Header.DataSize = (Record.DSize + 15) / 16 * 16;
  Header.FileNum = 1;
  std::vector<uint8_t> Image(OxHeaderSize);
  WriteHeader(Header, Image.data());
  Append(Image, Stored.data(), Stored.size());
  Image.resize(OxHeaderSize + size_t(Header.DataSize));
  uint8_t Table[OxTable3Size];
  WriteTable3(Record, Table);
  Append(Image, Table, sizeof Table);
  const uint16_t Crc = Check.Crc(Image.data(), int(Image.size()));
  const uint8_t Tail[2] = {uint8_t(Crc), uint8_t(Crc >> 8)};
  Append(Image, Tail, sizeof Tail);
  return Image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0 || Size > 1 << 24) return 0;
  static const int Kinds[3] = {ckNon, ckNot, ckBrenvik};
  const std::vector<uint8_t> Image = MainPack(Data + 1, int(Size - 1), Kinds[Data[0] % 3]);
  TMemoryStream Stream;
  Stream.Write(Image.data(), int64_t(Image.size()));

  TInstData Info("D:\\");
  FuzzCheck(Info.MainPack->LoadPackStream(&Stream), "the pack made for the script is refused");
  if (!Info.LoadScript()) return 0;
  FuzzCheck(Info.Loaded && Info.Records, "a loaded script has no records");
  for (int I = 0; I < Info.Records->Count(); ++I) {
    std::string Name, Dest;
    uint32_t FileSize = 0;
    ParseFileRecord((*Info.Records)[I], Name, FileSize, Dest);
  }
  return 0;
}
