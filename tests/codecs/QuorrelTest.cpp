/*
 * Checks the Quorrel match index, encoder and decoder against streams written out by hand and
 * against slow reference versions kept here. Most inputs go through EncodeBytes and DecodeBytes,
 * which run a fresh coder over in-memory callbacks and keep its result, output and callback
 * counts. BuildStream turns tokens into expected bytes, while ReferenceEncode and ReferenceDecode
 * work out the expected bytes or callback log for longer data. A stream is a row of groups of up
 * to 32 tokens, each behind a four-byte flag word. It holds no output length, so the tests must
 * hand the decoder the size.
 */
#include "Oxquorrel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "IdentityCases.h"

namespace {

// What one encoder run left behind. Stream is filled even when Ok is false, which the output limit
// tests rely on to see what was delivered before the failure.
struct TEncoded {
  bool Ok = false;
  TBytes Stream;
  int OutSize = 0;
  std::vector<int> ReadCounts;
  std::vector<int> WriteCounts;
  std::vector<int> Percents;
};

TEncoded EncodeBytes(const TBytes& In, int Limit) {
  TMemorySource Source(In);
  TMemorySink Sink;
  TProgressLog Progress;
  TQuorrelEncode Encoder;
  TEncoded R;
  R.Ok = Encoder.Encode(static_cast<int>(In.size()), Limit, Source.CallBack(), Sink.CallBack(), Progress.CallBack());
  R.Stream = Sink.Data;
  R.OutSize = Encoder.OutSize();
  R.ReadCounts = Source.Counts;
  R.WriteCounts = Sink.Counts;
  R.Percents = Progress.Percents;
  return R;
}

// The 16 spare bytes are for very short inputs: one byte takes 5 in the stream, four of flags and
// the literal, which is more than twice its size.
TEncoded EncodeBytes(const TBytes& In) { return EncodeBytes(In, static_cast<int>(2 * In.size() + 16)); }

struct TDecoded {
  bool Ok = false;
  TBytes Out;
  std::vector<int> ReadCounts;
  std::vector<int> WriteCounts;
  std::vector<int> Percents;
};

// OutputSize has to come from the caller and decides where decoding ends. Out keeps whatever was
// written before a failure, so tests can check that a bad stream never delivers too much.
TDecoded DecodeBytes(const TBytes& Stream, int OutputSize) {
  TMemorySource Source(Stream);
  TMemorySink Sink;
  TProgressLog Progress;
  TQuorrelDecode Decoder;
  TDecoded R;
  R.Ok = Decoder.Decode(static_cast<int>(Stream.size()), OutputSize, Source.CallBack(), Sink.CallBack(),
                        Progress.CallBack());
  R.Out = Sink.Data;
  R.ReadCounts = Source.Counts;
  R.WriteCounts = Sink.Counts;
  R.Percents = Progress.Percents;
  return R;
}

// A token as it stands in the stream: a literal byte, or a match's token
// byte and extra bytes written out by hand from the code tables.
struct TToken {
  // Only sets the token's flag bit. Bytes go into the stream unchanged, so a test can also write
  // tokens that the encoder would not choose.
  bool Match;
  TBytes Bytes;
};

// The high four bits of the token byte give the length and the low four the distance. M({0x23}) is
// length 2 + 1 = 3 at distance 3 + 1 = 4. Nothing is checked here, so damaged tokens can be built
// as well.
TToken M(TBytes Bytes) { return {true, std::move(Bytes)}; }

void AddLiterals(std::vector<TToken>& Tokens, const TBytes& Bytes) {
  for (uint8_t B : Bytes) Tokens.push_back({false, {B}});
}

// Groups tokens by 32 behind little-endian flag words.
TBytes BuildStream(const std::vector<TToken>& Tokens) {
  TBytes Out;
  // A full last group is not followed by another flag word: 32 literals make 36 bytes, 33 make 41.
  // No tokens at all make an empty stream.
  for (size_t G = 0; G < Tokens.size(); G += 32) {
    uint32_t Flags = 0;
    const size_t End = std::min(Tokens.size(), G + 32);
    // The first token of a group has bit 31, the next bit 30. A literal followed by a match gives
    // 0x40000000, stored as 00 00 00 40.
    for (size_t K = G; K < End; ++K)
      if (Tokens[K].Match) Flags |= 0x80000000u >> (K - G);
    for (int I = 0; I < 4; ++I) Out.push_back(static_cast<uint8_t>(Flags >> (8 * I)));
    for (size_t K = G; K < End; ++K) Out.insert(Out.end(), Tokens[K].Bytes.begin(), Tokens[K].Bytes.end());
  }
  return Out;
}

TBytes Bytes(const std::string& S) { return TBytes(S.begin(), S.end()); }

// The two-byte prefix as a number with the first byte lowest, as the index's Newest takes it: "ab"
// gives 0x6261. At + 1 must lie inside B.
uint16_t KeyAt(const TBytes& B, size_t At) { return static_cast<uint16_t>(B[At] | B[At + 1] << 8); }

// Up to 256 bytes hold no value twice, so the encoder finds no match in them and each byte stays a
// literal.
TBytes Iota(int Count) {
  TBytes B(Count);
  std::iota(B.begin(), B.end(), 0);
  return B;
}

// When B repeats nothing within itself, the second half becomes one match whose length and
// distance both equal B's size, which lets a test choose the two codes by size alone.
TBytes Twice(const TBytes& B) {
  TBytes R = B;
  R.insert(R.end(), B.begin(), B.end());
  return R;
}

TBytes Concat(std::initializer_list<TBytes> Parts) {
  TBytes R;
  for (const TBytes& P : Parts) R.insert(R.end(), P.begin(), P.end());
  return R;
}

// A plain transcription of the compression rules over the whole input at
// once (no window, no chunks, no shortcuts): the encoder must produce the
// same bytes. The ring of 1,535 index nodes always holds exactly the last
// 1,535 positions, so the candidates are those positions, newest first.
TBytes ReferenceEncode(const TBytes& In, bool StopPastGoodMatch = true) {
  TBytes Out;
  const int Size = static_cast<int>(In.size());
  if (Size == 0) return Out;
  size_t FlagAt = 0;
  uint32_t Flags = 0;
  int Count = 0;
  // The flags of a group are known only after its last token, so four bytes are reserved first and
  // CloseGroup fills them in at FlagAt.
  auto OpenGroup = [&] {
    FlagAt = Out.size();
    Out.insert(Out.end(), 4, 0);
    Flags = 0;
    Count = 0;
  };
  auto CloseGroup = [&] {
    for (int I = 0; I < 4; ++I) Out[FlagAt + I] = static_cast<uint8_t>(Flags >> (8 * I));
  };
  OpenGroup();
  for (int P = 0; P < Size;) {
    int Best = 0, BestDistance = 0;
    // A match ends at the end of the input or at 8,192 bytes. With one byte left no match is
    // possible, since the shortest is 2, and that byte becomes a literal.
    const int Limit = std::min(Size - P, 8192);
    if (Limit >= 2) {
      for (int Q = P - 1; Q >= std::max(0, P - 1535); --Q) {
        if (In[Q] != In[P] || In[Q + 1] != In[P + 1]) continue;
        // The comparison may run past P into the bytes being coded, so a match can be longer than
        // its distance. This is how a run of one byte becomes a single match at distance 1.
        int N = 2;
        while (N < Limit && In[Q + N] == In[P + N]) ++N;
        // Only a strictly longer candidate replaces the best. As the walk goes from near to far,
        // equal lengths keep the shorter distance.
        if (N > Best) {
          Best = N;
          BestDistance = P - Q;
        }
        // The test comes after the candidate has been recorded, so the match that ends the walk is
        // itself used, even if an older position would have matched further.
        if (StopPastGoodMatch && N > 1024) break;
      }
    }
    if (Best == 0) {
      Out.push_back(In[P]);
      ++P;
    } else {
      Flags |= 0x80000000u >> Count;
      // Lengths 2 to 14 fit in the token as codes 1 to 13. Lengths 15 to 255 take code 14 and one
      // extra byte, and 256 to 8,192 take code 15 and two, low byte first.
      const int L = Best <= 14 ? Best - 1 : Best <= 255 ? 14 : 15;
      // Distances 1 to 10 are codes 0 to 9. Beyond that the code holds the multiple of 256 and an
      // extra byte the rest: 1,535 = 5 * 256 + 255 gives code 15 and byte 255, the farthest the
      // format can reach.
      const int D = BestDistance <= 10 ? BestDistance - 1 : 10 + BestDistance / 256;
      Out.push_back(static_cast<uint8_t>(L * 16 + D));
      if (L == 14) Out.push_back(static_cast<uint8_t>(Best));
      if (L == 15) {
        Out.push_back(static_cast<uint8_t>(Best & 255));
        Out.push_back(static_cast<uint8_t>(Best >> 8));
      }
      if (D >= 10) Out.push_back(static_cast<uint8_t>(BestDistance & 255));
      P += Best;
    }
    // A new group is opened only while input remains. Otherwise an input of exactly 32 tokens
    // would end in an empty flag word.
    if (++Count == 32 && P < Size) {
      CloseGroup();
      OpenGroup();
    }
  }
  CloseGroup();
  return Out;
}

// Long copies of earlier data from random distances within reach, one
// random byte after each: many positions have several long candidates, and
// often the newest stops past 1,024 bytes while an older one runs longer.
TBytes OverlappingCopies(size_t Size, uint64_t Seed) {
  TRandom R(Seed);
  TBytes B = RandomBytes(2000, Seed);
  while (B.size() < Size) {
    const size_t Distance = 1 + R.Below(1535), Length = 500 + R.Below(2500);
    // The index follows the growing vector, so a copy longer than its distance repeats bytes that
    // it has just written itself.
    for (size_t I = 0; I < Length; ++I) B.push_back(B[B.size() - Distance]);
    B.push_back(static_cast<uint8_t>(R.Next()));
  }
  B.resize(Size);
  return B;
}

// ---- Match index ----

// The positions of Bytes's hash chain, newest first.
std::vector<int> Chain(const TQuorrelHash& Hash, const unsigned char* Bytes) {
  std::vector<int> Positions;
  for (int Q = Hash.First(Bytes); Q != TQuorrelHash::None; Q = Hash.Next(Q)) Positions.push_back(Q);
  return Positions;
}

// Newest looks up a two-byte prefix, while First and Next walk the positions sharing three bytes.
// The last "ab", at 12, has fewer than four bytes left and is never inserted, which is why 8 stays
// the newest.
TEST(QuorrelHash, KeepsTheNewestOfEachPrefixAndChainsNewestFirst) {
  TQuorrelHash Hash;
  ASSERT_TRUE(Hash.Allocate());
  const TBytes Data = Bytes("abcXabcYabdZab");
  EXPECT_EQ(Hash.Newest(KeyAt(Data, 0)), TQuorrelHash::None);
  EXPECT_TRUE(Chain(Hash, Data.data()).empty());
  // Insert reads four bytes.
  for (int P = 0; P + 3 < static_cast<int>(Data.size()); ++P) Hash.Insert(Data.data() + P, P);
  // "ab" was filed at 0, 4 and 8: the newest counts.
  EXPECT_EQ(Hash.Newest(KeyAt(Data, 0)), 8);
  // "abc" at 0 and 4, newest first; "abd" at 8 only (a hash shared by
  // chance would add others, which the finder checks).
  EXPECT_EQ(Chain(Hash, Data.data()), (std::vector<int>{4, 0}));
  EXPECT_EQ(Chain(Hash, Data.data() + 8), (std::vector<int>{8}));
  // Clearing has to empty both lookups, the newest position by prefix and the chains, or positions
  // of earlier data would turn up as candidates.
  Hash.Clear();
  EXPECT_EQ(Hash.Newest(KeyAt(Data, 0)), TQuorrelHash::None);
  EXPECT_TRUE(Chain(Hash, Data.data()).empty());
}

// ---- Exact streams ----

struct TExactCase {
  const char* Name;
  TBytes Input;
  std::vector<TToken> Tokens;
};

// Each case sits on an edge of the code tables or of the 32-token group, with its tokens worked
// out by hand, so it does not depend on ReferenceEncode being right.
std::vector<TExactCase> ExactCases() {
  std::vector<TExactCase> Cases;
  auto Literals = [](const TBytes& B) {
    std::vector<TToken> T;
    AddLiterals(T, B);
    return T;
  };
  // Takes the tokens by value and returns the longer list, so a case can be written as its
  // literals followed by its matches.
  auto Then = [](std::vector<TToken> T, std::initializer_list<TToken> More) {
    T.insert(T.end(), More);
    return T;
  };
  Cases.push_back({"two bytes", Bytes("ab"), Literals(Bytes("ab"))});
  // The first byte of a run is a literal, the rest one match at distance 1.
  Cases.push_back({"run", TBytes(20, 'a'), Then(Literals(Bytes("a")), {M({0xE0, 19})})});
  // The match stops at 8,192 = 0x2000, written as code 15 with bytes 00 20. The 5 bytes left over
  // become a second match, length code 4 at distance 1, which is 0x40.
  Cases.push_back({"run split at the longest match", TBytes(1 + 8192 + 5, 'a'),
                   Then(Literals(Bytes("a")), {M({0xF0, 0x00, 0x20}), M({0x40})})});
  Cases.push_back({"exactly 32 tokens", Iota(32), Literals(Iota(32))});
  Cases.push_back({"33 tokens", Iota(33), Literals(Iota(33))});
  Cases.push_back({"33rd token a match", Concat({Iota(32), Iota(2)}), Then(Literals(Iota(32)), {M({0x1A, 32})})});
  // Lengths 14 and 15 lie on either side of the first extra length byte: 0xDA holds code 13 for
  // length 14, and 0xEA needs the byte 15 after it. Both distances are above 10 and take a byte of
  // their own, which stands last.
  Cases.push_back({"length 14", Twice(Iota(14)), Then(Literals(Iota(14)), {M({0xDA, 14})})});
  Cases.push_back({"length 15", Twice(Iota(15)), Then(Literals(Iota(15)), {M({0xEA, 15, 15})})});
  Cases.push_back({"length 255", Twice(Iota(255)), Then(Literals(Iota(255)), {M({0xEA, 255, 255})})});
  // Length 256 is the first to need two bytes, 00 01. Distance 256 is code 10 + 1 with a low byte
  // of 0, so the token byte is 0xFB.
  Cases.push_back({"length and distance 256", Twice(Iota(256)), Then(Literals(Iota(256)), {M({0xFB, 0, 1, 0})})});
  Cases.push_back({"distance 10", Twice(Iota(10)), Then(Literals(Iota(10)), {M({0x99})})});
  Cases.push_back({"distance 11", Twice(Iota(11)), Then(Literals(Iota(11)), {M({0xAA, 11})})});
  // Two candidates of length 3: the nearer one is kept.
  {
    // At the last "abc" the candidates lie 4 and 8 bytes back. Distance 4 gives 0x23; taking the
    // farther one would give 0x27.
    std::vector<TToken> T = Literals(Bytes("abc1"));
    T.push_back(M({0x23}));
    AddLiterals(T, Bytes("2"));
    T.push_back(M({0x23}));
    AddLiterals(T, Bytes("Z"));
    Cases.push_back({"tie keeps the nearer", Bytes("abc1abc2abcZ"), T});
  }
  // A farther candidate wins only by being longer.
  {
    // The final "abcd" matches 3 bytes at distance 4 but 4 bytes at distance 9. The longer one
    // wins as 0x38, length code 3 and distance code 8.
    std::vector<TToken> T = Literals(Bytes("abcd1"));
    T.push_back(M({0x24}));
    AddLiterals(T, Bytes("2"));
    T.push_back(M({0x38}));
    Cases.push_back({"longer farther candidate", Bytes("abcd1abc2abcd"), T});
  }
  return Cases;
}

TEST(QuorrelEncode, ProducesTheExactStream) {
  for (const TExactCase& C : ExactCases()) {
    SCOPED_TRACE(C.Name);
    const TBytes Expected = BuildStream(C.Tokens);
    const TEncoded E = EncodeBytes(C.Input);
    ASSERT_TRUE(E.Ok);
    EXPECT_EQ(E.Stream, Expected);
    EXPECT_EQ(E.OutSize, static_cast<int>(Expected.size()));
    // The decoder is given the stream built by hand, not the encoder's output, so a mistake shared
    // by both coders cannot hide.
    const TDecoded D = DecodeBytes(Expected, static_cast<int>(C.Input.size()));
    ASSERT_TRUE(D.Ok);
    EXPECT_EQ(D.Out, C.Input);
  }
}

// These bytes are written out in full, without BuildStream, so they also check the flag order and
// byte order that the helper assumes.
TEST(QuorrelEncode, RawBytesOfSmallStreams) {
  EXPECT_EQ(EncodeBytes(Bytes("a")).Stream, (TBytes{0, 0, 0, 0, 'a'}));
  EXPECT_EQ(EncodeBytes(TBytes(20, 'a')).Stream, (TBytes{0, 0, 0, 0x40, 'a', 0xE0, 19}));
  // The second group's flag word describes its single match by bit 31.
  const TBytes S = EncodeBytes(Concat({Iota(32), Iota(2)})).Stream;
  ASSERT_EQ(S.size(), 4u + 32 + 4 + 2);
  EXPECT_EQ(TBytes(S.begin() + 36, S.end()), (TBytes{0, 0, 0, 0x80, 0x1A, 32}));
}

TEST(QuorrelEncode, ReachesBackExactly1535Bytes) {
  // Each byte of the second copy has its twin exactly 1,535 bytes back. One byte less of reach
  // would lose the match altogether.
  const TBytes Block = RandomBytes(1535, 7);
  const TBytes S = EncodeBytes(Twice(Block)).Stream;
  // Length 1,535 (L 15, 0x05FF) at distance 1,535 (D 15, low byte 0xFF).
  ASSERT_GE(S.size(), 4u);
  EXPECT_EQ(TBytes(S.end() - 4, S.end()), (TBytes{0xFF, 0xFF, 0x05, 0xFF}));
}

// The sizes take the encoder past its first read of 32,768 bytes, so its window has to move while
// matches still reach back over the seam. The length 32,769 leaves a single byte for the second
// read.
TEST(QuorrelEncode, MatchesTheReferenceOnVariedData) {
  const struct {
    const char* Name;
    TBytes Data;
  } Cases[] = {
      {"text", TextBytes(120000, 1)},
      {"records", RecordBytes(70000, 2)},
      {"random", RandomBytes(40000, 3)},
      {"runs", RunBytes(150000, 4)},
      {"overlapping copies", OverlappingCopies(60000, 2)},
      {"text past one slide", TextBytes(32769, 6)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TEncoded E = EncodeBytes(C.Data);
    ASSERT_TRUE(E.Ok);
    // Compared as one truth value, so that a failure does not print two long byte vectors.
    EXPECT_TRUE(E.Stream == ReferenceEncode(C.Data));
  }
}

TEST(QuorrelEncode, MatchesTheReferenceOnSmallAlphabets) {
  // Few symbols make long buckets, many ties and matches of every length.
  TRandom R(71);
  for (int Case = 0; Case < 300; ++Case) {
    const uint32_t Symbols = 1 + R.Below(4);
    // The text may come out empty. Both encoders then give no bytes, not even a flag word.
    TBytes Data(R.Below(3000));
    for (auto& B : Data) B = static_cast<uint8_t>('a' + R.Below(Symbols));
    SCOPED_TRACE(Case);
    const TEncoded E = EncodeBytes(Data);
    ASSERT_TRUE(E.Ok);
    ASSERT_TRUE(E.Stream == ReferenceEncode(Data));
  }
}

// Zeros with a byte from a few others here and there, as in the data of an
// executable: the chain of three zeros is long and the best match short, so
// the finder moves on to the chains of rarer bytes further along.
TBytes SparseBytes(size_t Size, uint64_t Seed, uint32_t OneIn) {
  TRandom R(Seed);
  TBytes B(Size);
  // On average one byte in OneIn is not zero, with a value from 1 to 5. A larger OneIn means
  // longer stretches of zeros and longer chains.
  for (auto& X : B) X = R.Below(OneIn) == 0 ? static_cast<uint8_t>(1 + R.Below(5)) : 0;
  return B;
}

// Runs of zeros of any length up to 300, between one to four other bytes.
TBytes ZeroRunBytes(size_t Size, uint64_t Seed) {
  TRandom R(Seed);
  TBytes B;
  while (B.size() < Size) {
    B.insert(B.end(), R.Below(300), 0);
    for (uint32_t N = 1 + R.Below(4); N > 0; --N) B.push_back(static_cast<uint8_t>(1 + R.Below(3)));
  }
  B.resize(Size);
  return B;
}

// The reference compares all positions within reach and uses no index, so a candidate that the
// encoder's chains wrongly pass over shows up as a different stream.
TEST(QuorrelEncode, MatchesTheReferenceOnLongChains) {
  std::vector<std::pair<std::string, TBytes>> Cases = {
      {"sparse 1 in 8", SparseBytes(40000, 1, 8)},
      {"sparse 1 in 40", SparseBytes(40000, 2, 40)},
      {"zero runs", ZeroRunBytes(40000, 3)},
  };
  // Candidates of a later chain may lie before the first byte, where the
  // window holds zeros: short inputs of zeros and two other bytes.
  TRandom R(5);
  for (int Case = 0; Case < 200; ++Case) {
    TBytes Data(20 + R.Below(400));
    // About a quarter of the bytes are 1 or 2 and the rest zero, so many searches happen close to
    // the start of the data.
    for (auto& B : Data) B = static_cast<uint8_t>(R.Below(4) == 0 ? 1 + R.Below(2) : 0);
    Cases.push_back({"short " + std::to_string(Case), Data});
  }
  // Short periods make long chains of equal bytes (every period is pinned by
  // the digests of the identity test).
  for (int P : SampledPeriods())
    if (P <= 256) Cases.push_back({"period " + std::to_string(P), PeriodicBlock(P, 20000, true)});
  for (const auto& [Name, Data] : Cases) {
    SCOPED_TRACE(Name);
    const TEncoded E = EncodeBytes(Data);
    ASSERT_TRUE(E.Ok);
    ASSERT_TRUE(E.Stream == ReferenceEncode(Data));
  }
}

TEST(QuorrelEncode, WalkStopsPastAGoodMatch) {
  // The data makes the stop rule matter: without it the stream differs.
  const TBytes Data = OverlappingCopies(60000, 2);
  const TBytes Stream = EncodeBytes(Data).Stream;
  EXPECT_TRUE(Stream == ReferenceEncode(Data, true));
  EXPECT_FALSE(Stream == ReferenceEncode(Data, false));
}

// ---- Output limit ----

TEST(QuorrelEncode, FailsPastTheOutputLimit) {
  const struct {
    TBytes Input;
    int Limit;
    bool Ok;
  } Cases[] = {
      {Bytes("a"), 4, false},   {Bytes("a"), 5, true},    {Bytes("a"), 2, false}, {Bytes("ab"), 4, false},
      {Bytes("abc"), 6, false}, {Bytes("abcd"), 8, true}, {Iota(32), 35, false},  {Iota(32), 36, true},
      {Iota(33), 40, false},    {Iota(33), 41, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Input.size()) + " bytes, limit " + std::to_string(C.Limit));
    EXPECT_EQ(EncodeBytes(C.Input, C.Limit).Ok, C.Ok);
  }
}

TEST(QuorrelEncode, StopsDeliveringOnceTheLimitIsPassed) {
  const TBytes Data = RandomBytes(60000, 11);
  const TBytes Full = EncodeBytes(Data).Stream;
  const TEncoded E = EncodeBytes(Data, 20000);
  EXPECT_FALSE(E.Ok);
  // The closed groups flushed before stay delivered, nothing past the limit.
  EXPECT_FALSE(E.Stream.empty());
  EXPECT_LE(E.Stream.size(), 20000u);
  // The limit must not influence which tokens are chosen: what was delivered is the beginning of
  // the unlimited stream. The comparison reads as many bytes of Full as E.Stream holds, so Full
  // has to be at least that long.
  EXPECT_TRUE(std::equal(E.Stream.begin(), E.Stream.end(), Full.begin()));
}

// ---- Round trips and chunk sizes ----

TEST(QuorrelCodec, RoundTripsVariedData) {
  std::vector<std::pair<std::string, TBytes>> Cases;
  // The sizes stand on and just past the 16,384-byte chunk and the 32,768-byte first read, where
  // an error in moving the window would show.
  for (size_t Size : {1u, 2u, 3u, 100u, 16384u, 32768u, 32769u, 50001u, 300000u}) {
    Cases.push_back({"text " + std::to_string(Size), TextBytes(Size, Size)});
    Cases.push_back({"random " + std::to_string(Size), RandomBytes(Size, Size)});
  }
  Cases.push_back({"records", RecordBytes(200000, 8)});
  Cases.push_back({"runs", RunBytes(400000, 9)});
  Cases.push_back({"one byte repeated", TBytes(100000, 0)});
  Cases.push_back(
      {"mixed", Concat({TextBytes(40000, 1), RandomBytes(20000, 2), RunBytes(50000, 3), RecordBytes(30000, 4)})});
  for (const auto& [Name, Data] : Cases) {
    SCOPED_TRACE(Name);
    const int Size = static_cast<int>(Data.size());
    // A generous limit: very short inputs cannot fit in twice their size.
    const TEncoded E = EncodeBytes(Data, 2 * Size + 16);
    ASSERT_TRUE(E.Ok);
    ASSERT_EQ(E.OutSize, static_cast<int>(E.Stream.size()));
    const TDecoded D = DecodeBytes(E.Stream, Size);
    ASSERT_TRUE(D.Ok);
    ASSERT_TRUE(D.Out == Data);

    // Reads: a first one of up to 32,768 bytes, then chunks of 16,384, all of the input.
    ASSERT_FALSE(E.ReadCounts.empty());
    EXPECT_EQ(E.ReadCounts[0], std::min(Size, 32768));
    // Reads between the first and the last must be whole chunks; only the last may be shorter.
    for (size_t I = 1; I < E.ReadCounts.size(); ++I) {
      if (I + 1 < E.ReadCounts.size()) {
        EXPECT_EQ(E.ReadCounts[I], 16384);
      }
      EXPECT_LE(E.ReadCounts[I], 16384);
    }
    EXPECT_EQ(std::accumulate(E.ReadCounts.begin(), E.ReadCounts.end(), 0), Size);
    // A write of zero bytes is not allowed, so a sink never has to deal with an empty delivery.
    for (int Count : E.WriteCounts) EXPECT_GT(Count, 0);
    // The decoder has no larger first read, so here the rule for whole chunks starts at index 0.
    for (size_t I = 0; I < D.ReadCounts.size(); ++I) {
      if (I + 1 < D.ReadCounts.size()) {
        EXPECT_EQ(D.ReadCounts[I], 16384);
      }
      EXPECT_LE(D.ReadCounts[I], 16384);
    }
    EXPECT_EQ(std::accumulate(D.ReadCounts.begin(), D.ReadCounts.end(), 0), static_cast<int>(E.Stream.size()));
    // Writes keep history back: each is at least the history size, except the last.
    for (size_t I = 0; I + 1 < D.WriteCounts.size(); ++I) EXPECT_GT(D.WriteCounts[I], 16384);

    ASSERT_FALSE(E.Percents.empty());
    EXPECT_EQ(E.Percents.back(), 100);
    ASSERT_FALSE(D.Percents.empty());
    EXPECT_EQ(D.Percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(E.Percents.begin(), E.Percents.end()));
    EXPECT_TRUE(std::is_sorted(D.Percents.begin(), D.Percents.end()));
  }
}

TEST(QuorrelEncode, ReadsInTheChunkSizesOfTheWindow) {
  // 32,768 + 4 * 16,384 = 98,304, which leaves 1,696 of the 100,000 bytes for the last read.
  EXPECT_EQ(EncodeBytes(TextBytes(100000, 3)).ReadCounts, (std::vector<int>{32768, 16384, 16384, 16384, 16384, 1696}));
}

// ---- Decoder: the forms of the code tables and damaged streams ----

struct TDecodeCase {
  const char* Name;
  TBytes Stream;
  // The size asked of the decoder, which may be less than the tokens would produce; the output is
  // then cut there.
  int OutputSize;
  bool Ok;
  TBytes Expected;  // when Ok
};

std::vector<TDecodeCase> DecodeCases() {
  const TBytes R1535 = RandomBytes(1535, 21);
  // 1,535 literals are the least history that makes the longest distance valid. The match then
  // copies the first three bytes of the data.
  std::vector<TToken> Reach;
  AddLiterals(Reach, R1535);
  Reach.push_back(M({0x2F, 0xFF}));  // length 3, distance 1,535

  std::vector<TToken> Junk = {{false, {'a'}}};
  TBytes WithSurplus = BuildStream(Junk);
  // The one expected byte is complete before these nine are looked at, so they are never parsed as
  // a token or flag word.
  WithSurplus.insert(WithSurplus.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9});

  const TBytes A = Bytes("a");
  // Several valid forms here are ones the encoder never writes: a length of 3 through code 14 or
  // 15, distance 1 as code 10 with byte 1, a length of 0, or one above 8,192. The first case adds
  // up to 1 + 3 + 3 + 3 = 10 bytes. The refused cases point before the first byte produced, use
  // distance 0, or run out of input inside a flag word, inside a token or between tokens.
  return {
      {"length through codes 14 and 15 and distance through code 10",
       BuildStream({{false, A}, M({0xE0, 3}), M({0xF0, 3, 0}), M({0x2A, 1})}), 10, true, TBytes(10, 'a')},
      {"length 0 copies nothing", BuildStream({{false, A}, M({0xE0, 0}), {false, Bytes("b")}}), 2, true, Bytes("ab")},
      {"distance code 15 reaches 1535 back", BuildStream(Reach), 1538, true,
       Concat({R1535, TBytes(R1535.begin(), R1535.begin() + 3)})},
      {"length 65535", BuildStream({{false, A}, M({0xF0, 0xFF, 0xFF})}), 65536, true, TBytes(65536, 'a')},
      {"length 65535 cut at the expected size", BuildStream({{false, A}, M({0xF0, 0xFF, 0xFF})}), 40000, true,
       TBytes(40000, 'a')},
      {"last match past the expected size", BuildStream({{false, A}, M({0xE0, 19})}), 10, true, TBytes(10, 'a')},
      {"surplus bytes are ignored", WithSurplus, 1, true, A},
      {"distance before the first byte", BuildStream({M({0x00})}), 1, false, {}},
      {"distance one past the bytes produced",
       BuildStream({{false, A}, {false, A}, {false, A}, M({0x23})}),
       6,
       false,
       {}},
      {"longest distance with little history", BuildStream({{false, A}, M({0x2F, 0xFF})}), 4, false, {}},
      {"distance 0 through code 10 would copy unwritten bytes", BuildStream({{false, A}, M({0x1A, 0})}), 3, false, {}},
      {"ends inside the flag word", {0, 0}, 1, false, {}},
      {"ends before a length byte", {0, 0, 0, 0x80, 0xE0}, 5, false, {}},
      {"ends before a distance byte", {0, 0, 0, 0x40, 'a', 0x1A}, 5, false, {}},
      {"ends before the output is complete", BuildStream({{false, A}}), 2, false, {}},
      {"ends right after a full group",
       BuildStream([] {
         // These 32 literals use up the group, so the 33rd byte asked for would need another flag
         // word, and the stream has none.
         std::vector<TToken> T;
         AddLiterals(T, Iota(32));
         return T;
       }()),
       33,
       false,
       {}},
  };
}

TEST(QuorrelDecode, AcceptsEveryFormAndRejectsDamage) {
  for (const TDecodeCase& C : DecodeCases()) {
    SCOPED_TRACE(C.Name);
    const TDecoded D = DecodeBytes(C.Stream, C.OutputSize);
    EXPECT_EQ(D.Ok, C.Ok);
    if (C.Ok) {
      EXPECT_TRUE(D.Out == C.Expected);
    }
    // This holds for refused streams too: whatever was written before the error stays within the
    // size asked for.
    EXPECT_LE(D.Out.size(), static_cast<size_t>(C.OutputSize));
  }
}

// Matches longer than the free buffer are copied in pieces that grow with
// what they have repeated: every period, across flushes, must give the bytes
// of a copy one byte at a time.
TEST(QuorrelDecode, LongMatchesRepeatAsAByteCopyWould) {
  // As many literals as the longest distance tested, so all the matches below start inside data
  // already produced.
  const TBytes History = RandomBytes(1535, 31);
  for (int Distance : {1, 2, 3, 7, 8, 15, 16, 17, 100, 1024, 1535}) {
    for (int Length : {20000, 34000, 65535}) {
      SCOPED_TRACE(testing::Message() << "distance " << Distance << ", length " << Length);
      std::vector<TToken> Tokens;
      AddLiterals(Tokens, History);
      // The length goes through code 15, low byte first: 20,000 = 0x4E20 gives 0x20, then 0x4E.
      const uint8_t Low = static_cast<uint8_t>(Length), High = static_cast<uint8_t>(Length >> 8);
      if (Distance <= 10) {
        Tokens.push_back(M({static_cast<uint8_t>(0xF0 + Distance - 1), Low, High}));
      } else {
        // The cast keeps only the distance's low byte. 1,024 = 4 * 256 gives code 14, so the token
        // is 0xFE and its distance byte 0.
        Tokens.push_back(
            M({static_cast<uint8_t>(0xF0 + 10 + Distance / 256), Low, High, static_cast<uint8_t>(Distance)}));
      }
      TBytes Expected = History;
      // One byte at a time, so a distance shorter than the length reads back bytes that this same
      // loop added. This defines what the faster copy must produce.
      for (int I = 0; I < Length; ++I) Expected.push_back(Expected[Expected.size() - Distance]);
      const TDecoded D = DecodeBytes(BuildStream(Tokens), static_cast<int>(Expected.size()));
      ASSERT_TRUE(D.Ok);
      ASSERT_TRUE(D.Out == Expected);
    }
  }
}

TEST(QuorrelDecode, EveryTruncationFails) {
  const TBytes Data = Concat({TextBytes(3000, 5), RunBytes(2000, 6)});
  const TBytes Stream = EncodeBytes(Data).Stream;
  // Losing only the last byte must fail as well: the encoder writes nothing after its last token,
  // so that byte is needed to complete the output.
  for (size_t Keep = 1; Keep < Stream.size(); ++Keep) {
    const TDecoded D = DecodeBytes(TBytes(Stream.begin(), Stream.begin() + Keep), static_cast<int>(Data.size()));
    ASSERT_FALSE(D.Ok) << Keep;
  }
}

TEST(QuorrelDecode, SurvivesEveryBitFlip) {
  // The second stream runs past the first 1,535 bytes, where the decoder
  // takes whole steps without a check per token.
  const TBytes Inputs[] = {Concat({TextBytes(500, 12), RunBytes(300, 13), RandomBytes(60, 14)}),
                           Concat({RecordBytes(2000, 15), TextBytes(2500, 16), RunBytes(1000, 17)})};
  for (const TBytes& Data : Inputs) {
    const TBytes Stream = EncodeBytes(Data).Stream;
    const int Size = static_cast<int>(Data.size());
    int Failed = 0;
    for (size_t Bit = 0; Bit < Stream.size() * 8; ++Bit) {
      // A fresh copy for each bit, so that exactly one bit is wrong at a time.
      TBytes Damaged = Stream;
      Damaged[Bit / 8] ^= static_cast<uint8_t>(1u << (Bit % 8));
      const TDecoded D = DecodeBytes(Damaged, Size);
      // A flipped literal still decodes, to a wrong byte, and the format has no checksum to notice
      // it. Success therefore promises only the right size, not the right content.
      if (D.Ok) {
        ASSERT_EQ(D.Out.size(), Data.size()) << Bit;
      } else {
        ++Failed;
      }
      ASSERT_LE(D.Out.size(), Data.size()) << Bit;
    }
    // Flipping a flag bit near the end or a distance code must break some streams.
    EXPECT_GT(Failed, 0);
  }
}

// The decoder as its rules are written: one token at a time, every event
// checked after every token. It logs its callbacks (reads, writes and
// progress, with their counts) and returns the bytes it wrote.
TBytes ReferenceDecode(const TBytes& Stream, int OutputSize, std::vector<std::string>& Log) {
  const int InSize = static_cast<int>(Stream.size());
  // Refill runs with fewer than 256 unread bytes and adds at most 16,384, so In has room for both.
  // Buffer holds 1,536 bytes of history first. After that come at most 16,384 waiting bytes and
  // one match of up to 65,535, which fit in the rest.
  TBytes In(16640 + 4), Buffer(1536 + 32768 + 65536), Out;
  // InPos, OutPos, Fetched and Flushed count from the start of the whole streams, while InAt and
  // OutAt are places in the buffers and move back whenever those are shifted.
  int InPos = 0, InAt = 0, Fetched = 0, OutPos = 0, OutAt = 1536, Flushed = 0, Counter = 0;
  uint32_t Flags = 0, Mask = 0;
  bool Done = false;
  auto Refill = [&] {
    // The unread bytes move to the front before new ones are appended behind them, because a token
    // may straddle two reads.
    std::copy(In.begin() + InAt, In.begin() + InAt + (Fetched - InPos), In.begin());
    const int Base = InPos;
    InAt = 0;
    if (Fetched < InSize) {
      const int Count = std::min(InSize - Fetched, 16384);
      std::copy(Stream.begin() + Fetched, Stream.begin() + Fetched + Count, In.begin() + (Fetched - Base));
      Log.push_back("read " + std::to_string(Count));
      Fetched += Count;
    }
  };
  auto Flush = [&] {
    const int Pending = OutPos - Flushed;
    // Fewer than 1,536 waiting bytes are held back unless the output is complete.
    if (Pending < 1536 && !Done) return;
    Out.insert(Out.end(), Buffer.begin() + 1536, Buffer.begin() + 1536 + Pending);
    Log.push_back("write " + std::to_string(Pending));
    if (Done) return;
    // The last 1,536 bytes become the history before the new write position, so the longest
    // distance, 1,535, still finds its source after the flush.
    std::copy(Buffer.begin() + OutAt - 1536, Buffer.begin() + OutAt, Buffer.begin());
    Flushed = OutPos;
    OutAt = 1536;
  };
  // Percent of the input consumed, not of the output produced. The product is 64-bit because InPos
  // * 100 would overflow an int above some 21 million bytes.
  auto Progress = [&] { Log.push_back("progress " + std::to_string(int64_t{InPos} * 100 / InSize)); };
  auto Next = [&] {
    ++InPos;
    return In[InAt++];
  };
  Refill();
  for (;;) {
    if (Counter == 0) {
      Flags = 0;
      for (int I = 0; I < 4; ++I) Flags |= uint32_t{Next()} << (8 * I);
      Mask = 0x80000000u;
    }
    if (Flags & Mask) {
      const int Token = Next(), L = Token >> 4, D = Token & 15;
      int Length = L + 1;
      if (L == 14) Length = Next();
      if (L == 15) Length = Next() | Next() << 8;
      const int Distance = D < 10 ? D + 1 : (D - 10) * 256 + Next();
      // A plain byte loop, since source and target overlap whenever the distance is shorter than
      // the length, and the copied bytes must then repeat.
      for (int I = 0; I < Length; ++I, ++OutAt) Buffer[OutAt] = Buffer[OutAt - Distance];
      OutPos += Length;
    } else {
      Buffer[OutAt++] = Next();
      ++OutPos;
    }
    if (Counter >= 31) {
      Counter = 0;
    } else {
      ++Counter;
      Mask >>= 1;
    }
    // Tested before the end of the input, because the last token normally uses up the final input
    // byte as well. Setting OutPos back to OutputSize cuts a match that runs past the end.
    if (OutPos >= OutputSize) {
      OutPos = OutputSize;
      Done = true;
      Flush();
      Progress();
      return Out;
    }
    // Input was read past its end with the output still incomplete. Done stays false, so this
    // flush delivers only if at least 1,536 bytes are waiting.
    if (InPos > InSize) {
      Flush();
      return Out;
    }
    // A token with a new flag word in front takes at most 4 + 4 = 8 bytes, so keeping 256 unread
    // while more can be fetched means that none is cut off by the buffer's end.
    if (Fetched < InPos + 256 && Fetched < InSize) {
      Refill();
      Progress();
    }
    // Runs after each token, so one long match can take a single write far beyond 16,384 bytes.
    if (OutPos - Flushed > 16384) Flush();
  }
}

TEST(QuorrelDecode, CallsBackAsTheTokenByTokenRules) {
  // Repeats of every short period make matches that repeat their last bytes.
  TBytes ShortPeriods;
  for (int Period = 1; Period <= 9; ++Period) {
    const TBytes Pattern = RandomBytes(Period, Period);
    for (int I = 0; I < 12000; ++I) ShortPeriods.push_back(Pattern[I % Period]);
  }
  const struct {
    const char* Name;
    TBytes Data;
  } Cases[] = {
      {"text", TextBytes(300000, 31)},
      {"records", RecordBytes(200000, 32)},
      {"runs", RunBytes(400000, 33)},
      {"random", RandomBytes(70000, 34)},
      {"short periods", ShortPeriods},
      {"mixed", Concat({TextBytes(50000, 35), RandomBytes(20000, 36), RecordBytes(40000, 37), RunBytes(60000, 38)})},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TBytes Stream = EncodeBytes(C.Data).Stream;
    const int Size = static_cast<int>(C.Data.size());
    std::vector<std::string> Expected;
    // The reference must reproduce the data itself before its log is taken as the expected one.
    ASSERT_TRUE(ReferenceDecode(Stream, Size, Expected) == C.Data);

    // The three callbacks share one log, so the comparison covers their order among each other as
    // well as their counts.
    std::vector<std::string> Log;
    TBytes Out;
    size_t At = 0;
    auto Read = [&](unsigned char* Buffer, int Count) {
      Log.push_back("read " + std::to_string(Count));
      std::copy(Stream.begin() + At, Stream.begin() + At + Count, Buffer);
      At += Count;
      return true;
    };
    auto Write = [&](unsigned char* Buffer, int Count) {
      Log.push_back("write " + std::to_string(Count));
      Out.insert(Out.end(), Buffer, Buffer + Count);
      return true;
    };
    auto Progress = [&](int Percent) { Log.push_back("progress " + std::to_string(Percent)); };
    TQuorrelDecode Decoder;
    ASSERT_TRUE(Decoder.Decode(static_cast<int>(Stream.size()), Size, TCodecIOCallBack::Of(Read),
                               TCodecIOCallBack::Of(Write), TCodecProgressCallBack::Of(Progress)));
    EXPECT_TRUE(Out == C.Data);
    EXPECT_EQ(Log, Expected);
  }
}

// ---- Contract ----

TEST(QuorrelContract, EmptyInputCallsNothing) {
  TQuorrelEncode Encoder;
  TQuorrelDecode Decoder;
  // Size 0 succeeds with empty callbacks and a limit of 0, so neither coder may need its callbacks
  // or write a flag word here.
  EXPECT_TRUE(Encoder.Encode(0, 0, {}, {}, {}));
  EXPECT_TRUE(Decoder.Decode(0, 0, {}, {}, {}));
  EXPECT_EQ(Encoder.OutSize(), 0);
  // OutSize keeps the last stream's size.
  TMemorySource Source(Bytes("a"));
  TMemorySink Sink;
  ASSERT_TRUE(Encoder.Encode(1, 8, Source.CallBack(), Sink.CallBack(), {}));
  EXPECT_TRUE(Encoder.Encode(0, 0, {}, {}, {}));
  // Five bytes from the earlier call: four of flags and the literal. The empty call succeeded
  // without setting the size to 0.
  EXPECT_EQ(Encoder.OutSize(), 5);
}

TEST(QuorrelContract, FailingCallbacksFailTheCallAndLeaveTheObjectReusable) {
  const TBytes Data = TextBytes(70000, 31);
  const TBytes Stream = EncodeBytes(Data).Stream;
  const int Size = static_cast<int>(Data.size());
  const struct {
    const char* Name;
    // Number of the callback call that fails, counted from 0; -1 lets all of them succeed.
    int ReadFailAt;
    int WriteFailAt;
  } Cases[] = {{"first read", 0, -1}, {"later read", 1, -1}, {"first write", -1, 0}, {"later write", -1, 1}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TQuorrelEncode Encoder;
    TQuorrelDecode Decoder;
    {
      TMemorySource Source(Data);
      TMemorySink Sink;
      Source.FailAtCall = C.ReadFailAt;
      Sink.FailAtCall = C.WriteFailAt;
      EXPECT_FALSE(Encoder.Encode(Size, 2 * Size, Source.CallBack(), Sink.CallBack(), {}));
      // When the first read fails there is nothing to code, so not one write may have happened.
      if (C.ReadFailAt == 0) {
        EXPECT_TRUE(Sink.Counts.empty());
      }
    }
    {
      TMemorySource Source(Stream);
      TMemorySink Sink;
      Source.FailAtCall = C.ReadFailAt;
      Sink.FailAtCall = C.WriteFailAt;
      EXPECT_FALSE(Decoder.Decode(static_cast<int>(Stream.size()), Size, Source.CallBack(), Sink.CallBack(), {}));
      if (C.ReadFailAt == 0) {
        EXPECT_TRUE(Sink.Counts.empty());
      }
    }
    // The same objects work normally afterwards.
    TMemorySource Source(Data);
    TMemorySink Sink;
    // These objects have just failed in the middle of a call. Comparing with the output of a fresh
    // encoder shows that no window, index or flag state of the failed run is left in them.
    ASSERT_TRUE(Encoder.Encode(Size, 2 * Size, Source.CallBack(), Sink.CallBack(), {}));
    EXPECT_TRUE(Sink.Data == Stream);
    TMemorySource Compressed(Stream);
    TMemorySink Plain;
    ASSERT_TRUE(Decoder.Decode(static_cast<int>(Stream.size()), Size, Compressed.CallBack(), Plain.CallBack(), {}));
    EXPECT_TRUE(Plain.Data == Data);
  }
}

TEST(QuorrelContract, RefusesANestedCall) {
  const TBytes Data = TextBytes(50000, 41);
  const TBytes Stream = EncodeBytes(Data).Stream;
  const int Size = static_cast<int>(Data.size());

  TQuorrelEncode Encoder;
  TMemorySource Source(Data);
  TMemorySink Sink;
  int Nested = 0;
  auto WriteAndReenter = [&](unsigned char* Buffer, int Count) {
    TMemorySource Other(Data);
    TMemorySink OtherSink;
    // The object is still busy with the outer call and must refuse at once, without touching the
    // state the outer call is using.
    if (!Encoder.Encode(Size, 2 * Size, Other.CallBack(), OtherSink.CallBack(), {})) ++Nested;
    // The real write still goes ahead, so the outer call can finish and its stream can be
    // compared.
    return Sink.Write(Buffer, Count);
  };
  EXPECT_TRUE(Encoder.Encode(Size, 2 * Size, Source.CallBack(), TCodecIOCallBack::Of(WriteAndReenter), {}));
  // One refusal for each write: the object stays busy through the whole outer call, not just
  // during its first callback.
  EXPECT_EQ(Nested, static_cast<int>(Sink.Counts.size()));
  EXPECT_TRUE(Sink.Data == Stream);

  TQuorrelDecode Decoder;
  TMemorySource Compressed(Stream);
  TMemorySink Plain;
  Nested = 0;
  // Here the way back in is the read callback, which runs while the input buffer is being filled;
  // the encoder was entered from its write callback.
  auto ReadAndReenter = [&](unsigned char* Buffer, int Count) {
    TMemorySource Other(Stream);
    TMemorySink OtherSink;
    if (!Decoder.Decode(static_cast<int>(Stream.size()), Size, Other.CallBack(), OtherSink.CallBack(), {})) ++Nested;
    return Compressed.Read(Buffer, Count);
  };
  EXPECT_TRUE(Decoder.Decode(static_cast<int>(Stream.size()), Size, TCodecIOCallBack::Of(ReadAndReenter),
                             Plain.CallBack(), {}));
  EXPECT_EQ(Nested, static_cast<int>(Compressed.Counts.size()));
  EXPECT_TRUE(Plain.Data == Data);
}

// 100 must come exactly once, as the last report. A decoder run with three reads reports after the
// second and the third and once at the end, three reports in all.
TEST(QuorrelContract, ProgressRunsUpTo100) {
  const TBytes Data = TextBytes(200000, 51);
  const TEncoded E = EncodeBytes(Data);
  const TDecoded D = DecodeBytes(E.Stream, static_cast<int>(Data.size()));
  for (const auto* Percents : {&E.Percents, &D.Percents}) {
    ASSERT_GT(Percents->size(), 2u);
    EXPECT_GE(Percents->front(), 0);
    EXPECT_TRUE(std::is_sorted(Percents->begin(), Percents->end()));
    EXPECT_EQ(Percents->back(), 100);
    EXPECT_EQ(std::count(Percents->begin(), Percents->end(), 100), 1);
  }
  // The decoder reports after each refill but the first, and once at the end.
  EXPECT_EQ(D.Percents.size(), D.ReadCounts.size());
}

}  // namespace
