// The writer compresses an entry of up to MemoryEncodeLimit bytes in memory
// and a larger one through a temporary file, with encoders it keeps from
// entry to entry. Either way it must store the bytes it always stored.

#include "Oxpack.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "OxCodecs.h"
#include "PackFixture.h"

namespace {

class PackMemoryEncode : public SimTest {};

// Words drawn at random: text that every codec shrinks, no two blocks alike.
Bytes Words(size_t Count, uint32_t Seed) {
  static const char* const Choice[] = {"setup ", "pack ", "entry ", "the ", "file ", "インストール ", "\r\n", "0x3F, "};
  std::mt19937 Random(Seed);
  Bytes B;
  while (B.size() < Count) {
    const std::string Word = Choice[Random() % std::size(Choice)];
    B.insert(B.end(), Word.begin(), Word.end());
  }
  B.resize(Count);
  return B;
}

struct TSource {
  std::string Name;
  Bytes Data;
  bool KeepLarger;  // AddFile's SmallerOnly false
  // LE and Mini differ from brenvik only inside the codec, so the sources of
  // a megabyte and more leave them out and keep the test short.
  bool EveryKind;
};

std::vector<int> KindsOf(const TSource& S) {
  if (S.EveryKind) return {ckNon, ckQuorrel, ckBrenvik, ckNot, ckBrenvikLE, ckBrenvikMini};
  return {ckNon, ckQuorrel, ckBrenvik, ckNot};
}

std::string EntryName(const TSource& S, int Kind) { return S.Name + "k" + std::to_string(Kind); }

// Writes every source with its kinds into Pack, each entry through a file
// when Limit is 0.
void WritePack(const std::string& Pack, const std::vector<TSource>& Sources, int Limit) {
  TOxPack Writer;
  Writer.SetReadOnly(false);
  Writer.SetMemoryEncodeLimit(Limit);
  ASSERT_TRUE(Writer.NewPack(Pack));
  for (const TSource& S : Sources)
    for (const int Kind : KindsOf(S))
      ASSERT_TRUE(Writer.AddFile(EntryName(S, Kind), "C:\\" + S.Name, Kind, !S.KeepLarger)) << S.Name;
  ASSERT_TRUE(Writer.EndPack());
}

TEST_F(PackMemoryEncode, SameBytesInMemoryAsThroughATemporaryFile) {
  const size_t L = OxMemoryEncodeLimit;
  // Around the limit, and noise whose encoded form is kept although larger:
  // in memory it grows past the limit.
  const std::vector<TSource> Sources = {
      {"one", Words(1, 1), false, true},
      {"short", Words(777, 2), false, true},
      {"noise", NoiseBytes(20000, 1), false, true},
      {"kept", NoiseBytes(20000, 2), true, true},
      {"blocks", Words(100000, 3), false, true},
      {"below", Words(L - 1, 4), false, false},
      {"at", Words(L, 5), false, false},
      {"above", Words(L + 1, 6), false, false},
      {"noiseat", NoiseBytes(L, 3), true, false},
      {"large", Words(L + 70000, 7), false, false},
  };
  for (const TSource& S : Sources) WriteFile("C:\\" + S.Name, S.Data);

  WritePack("C:\\file.pak", Sources, 0);
  EXPECT_EQ(TempFiles(), 0);
  WritePack("C:\\memory.pak", Sources, OxMemoryEncodeLimit);
  const Bytes Pack = ReadFile("C:\\memory.pak");
  EXPECT_TRUE(ReadFile("C:\\file.pak") == Pack);

  // What was to be compressed was (1 byte never is), and reads back.
  ParsePack(Pack);
  TOxPack Reader;
  ASSERT_TRUE(Reader.LoadPack("C:\\memory.pak"));
  for (const TSource& S : Sources) {
    const bool Shrinks = S.Name != "one" && S.Name != "noise";
    for (const int Kind : KindsOf(S)) {
      if (Kind == ckNon || Kind == ckNot) continue;
      const int Index = Reader.CheckFileName(EntryName(S, Kind));
      ASSERT_GE(Index, 0) << S.Name << Kind;
      EXPECT_EQ(Reader.GetFileComp(Index), Shrinks ? (Kind == ckQuorrel ? ckQuorrel : ckBrenvik) : ckNon)
          << S.Name << Kind;
      std::unique_ptr<TMemoryStream> Content(Reader.OxMakeStream(EntryName(S, Kind)));
      ASSERT_TRUE(Content) << S.Name << Kind;
      EXPECT_TRUE(Bytes(Content->Memory(), Content->Memory() + Content->Size()) == S.Data) << S.Name << Kind;
    }
  }
}

// A writer keeps its encoders, and the block sorter's buffers, from entry to
// entry: each stream must still come out as a fresh encoder makes it, also
// after blocks that send the sorter down its rare paths.
TEST_F(PackMemoryEncode, KeptEncodersGiveTheBytesOfFreshOnes) {
  std::vector<Bytes> Inputs = {Words(70000, 8), Bytes(40000, 0), NoiseBytes(33000, 4), Bytes(1, 'x')};
  for (const size_t Period : {1, 2, 7, 300, 8192}) {
    Bytes B = NoiseBytes(Period, uint32_t(Period));
    while (B.size() < 65536) B.push_back(B[B.size() - Period]);
    B[B.size() / 3] ^= 0x40;
    Inputs.push_back(B);
  }
  Inputs.push_back(TextBytes(5000));
  Inputs.push_back(Words(5000, 9));
  TCodecEncoders Kept;
  for (int Codec = 0; Codec <= 3; ++Codec)
    for (size_t I = 0; I < Inputs.size(); ++I) {
      const Bytes& In = Inputs[I];
      auto Encode = [&](auto&& Run) {
        size_t Pos = 0;
        Bytes Out;
        auto Read = [&](unsigned char* Buffer, int Count) {
          std::copy_n(In.begin() + std::ptrdiff_t(Pos), Count, Buffer);
          Pos += size_t(Count);
          return true;
        };
        auto Write = [&](unsigned char* Buffer, int Count) {
          Out.insert(Out.end(), Buffer, Buffer + Count);
          return true;
        };
        int OutSize = 0;
        EXPECT_EQ(Run(int(In.size()), TCodecIOCallBack::Of(Read), TCodecIOCallBack::Of(Write), OutSize), In.size() > 1);
        return Out;
      };
      const Bytes Fresh = Encode([&](int Size, TCodecIOCallBack R, TCodecIOCallBack W, int& OutSize) {
        return CodecEncode(Codec, Size, R, W, {}, OutSize);
      });
      const Bytes Again = Encode([&](int Size, TCodecIOCallBack R, TCodecIOCallBack W, int& OutSize) {
        return Kept.Encode(Codec, Size, R, W, {}, OutSize);
      });
      EXPECT_TRUE(Fresh == Again) << "codec " << Codec << ", input " << I;
    }
}

}  // namespace
