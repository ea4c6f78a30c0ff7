// The encoders' bytes stay what they were before the fast paths: every
// stream and transform of IdentityCases.h must match its recorded digest, and
// every stream must decode back to its input.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "IdentityCases.h"
#include "InducedSort.h"
#include "ReferenceSuffixSort.h"

namespace {

struct TRecorded {
  size_t Length = 0;
  uint64_t Digest = 0;
};

std::map<std::string, TRecorded> ReadDigests() {
  std::map<std::string, TRecorded> Digests;
  std::ifstream File(OX_IDENTITY_DIGESTS);
  std::string Line;
  while (std::getline(File, Line)) {
    if (Line.empty() || Line[0] == '#') continue;
    std::istringstream Fields(Line);
    std::string Name;
    TRecorded R;
    Fields >> Name >> R.Length >> std::hex >> R.Digest;
    Digests[Name] = R;
  }
  return Digests;
}

const std::map<std::string, TRecorded>& Recorded() {
  static const std::map<std::string, TRecorded> Digests = ReadDigests();
  return Digests;
}

// Each case against its digest, and no recorded case of the group left out.
void ExpectRecorded(const std::vector<TIdentityCase>& Cases, const std::string& Group) {
  ASSERT_FALSE(Recorded().empty()) << "no digests in " << OX_IDENTITY_DIGESTS;
  size_t InGroup = 0;
  for (const auto& [Name, R] : Recorded())
    if (Name.find(Group) != std::string::npos) ++InGroup;
  size_t Checked = 0;
  for (const TIdentityCase& C : Cases) {
    const auto It = Recorded().find(C.Name);
    if (It == Recorded().end()) {
      ADD_FAILURE() << C.Name << ": no recorded digest";
      continue;
    }
    if (C.Name.find(Group) != std::string::npos) ++Checked;
    EXPECT_EQ(C.Output.size(), It->second.Length) << C.Name;
    EXPECT_EQ(Fnv1a(C.Output), It->second.Digest) << C.Name;
  }
  EXPECT_EQ(Checked, InGroup) << "recorded cases of " << Group << " not computed";
}

TBytes DecodedStream(const TIdentityCase& C) {
  TMemorySource Source(C.Output);
  TMemorySink Sink;
  const int Size = static_cast<int>(C.Input.size());
  const int Packed = static_cast<int>(C.Output.size());
  const bool Ok = C.Name.rfind("quorrel/", 0) == 0
                      ? TQuorrelDecode().Decode(Packed, Size, Source.CallBack(), Sink.CallBack(), {})
                      : TBrenvikDecode().Decode(Packed, Size, Source.CallBack(), Sink.CallBack(), {});
  if (!Ok) Sink.Data.clear();
  return Sink.Data;
}

void ExpectStreamsRoundTrip(const std::vector<TIdentityCase>& Cases) {
  for (const TIdentityCase& C : Cases) {
    if (C.Output.empty()) continue;  // refused: too short for the limit of twice its size
    EXPECT_TRUE(DecodedStream(C) == C.Input) << C.Name;
  }
}

TEST(CodecIdentity, TransformsOfHardBlocks) {
  const std::vector<TIdentityCase> Cases = TransformCases();
  ExpectRecorded(Cases, "transform/");
  TBWTDecode Decoder;
  ASSERT_TRUE(Decoder.CreateBuffer());
  for (const TIdentityCase& C : Cases) {
    TBytes Block(C.Input.size());
    ASSERT_TRUE(Decoder.Decode(C.Output.data(), Block.data(), static_cast<int>(C.Output.size()))) << C.Name;
    EXPECT_TRUE(Block == C.Input) << C.Name;
  }
}

TEST(CodecIdentity, StreamsOfHardData) {
  const std::vector<TIdentityCase> Cases = AdversarialStreamCases();
  ExpectRecorded(Cases, "/hard-");
  ExpectStreamsRoundTrip(Cases);
}

TEST(CodecIdentity, QuorrelStreamsOfEveryPeriod) {
  const std::vector<TIdentityCase> Cases = QuorrelPeriodCases();
  ExpectRecorded(Cases, "quorrel/period-");
  ExpectStreamsRoundTrip(Cases);
}

bool CorpusUnpacked() {
  const std::filesystem::path Folder = OX_CODEC_CORPUS;
  return std::filesystem::exists(Folder / "book1") && std::filesystem::exists(Folder / "alice29.txt");
}

std::string CorpusMissing() {
  return std::string("the Calgary and Canterbury corpus is not unpacked in ") + OX_CODEC_CORPUS +
         ": the build unpacks " + OX_CORPUS_ARCHIVES +
         "/calgary.tar.gz and cantrbry.tar.gz (set OX_CORPUS_DIR to their folder)";
}

// The corpus is read from the shared folder beside the repository, which a
// checkout elsewhere may not have: then the test says it was skipped, and
// the hard blocks above still pin every stage's bytes.
TEST(CodecIdentity, StreamsOfTheCorpus) {
  if (!CorpusUnpacked()) GTEST_SKIP() << CorpusMissing();
  const std::vector<TIdentityCase> Cases = CorpusStreamCases(OX_CODEC_CORPUS);
  ExpectRecorded(Cases, "/corpus-");
  ExpectStreamsRoundTrip(Cases);
}

// The block sort's suffix sort, the induced sort, against a sort by prefix
// doubling, on the hard blocks and every 32 KB block of the corpus: the
// same suffix arrays. (The digests above hold the transforms of the sort
// it replaced.)
void ExpectSameSuffixArrays(TInducedSort& Sorter, const std::string& Name, const unsigned char* Block, int Length) {
  std::vector<int32_t> Order(Length);
  ASSERT_TRUE(Sorter.Sort(Block, Length, Order.data())) << Name;
  EXPECT_TRUE(Order == ReferenceSuffixArray(Block, Length)) << Name;
}

TEST(CodecIdentity, SuffixArraysOfHardBlocks) {
  TInducedSort Sorter;
  ASSERT_TRUE(Sorter.CreateBuffer());
  for (const auto& [Name, Block] : HardBlocks())
    ExpectSameSuffixArrays(Sorter, Name, Block.data(), static_cast<int>(Block.size()));
}

TEST(CodecIdentity, SuffixArraysOfTheCorpus) {
  if (!CorpusUnpacked()) GTEST_SKIP() << CorpusMissing();
  TInducedSort Sorter;
  ASSERT_TRUE(Sorter.CreateBuffer());
  for (const auto& File : CorpusFiles(OX_CODEC_CORPUS)) {
    const TBytes Data = ReadWholeFile(File);
    for (size_t At = 0; At < Data.size(); At += 32768) {
      const int Length = static_cast<int>(std::min<size_t>(32768, Data.size() - At));
      ExpectSameSuffixArrays(Sorter, File.filename().string() + "@" + std::to_string(At), Data.data() + At, Length);
    }
  }
}

}  // namespace
