// compress and decompress: raw codec streams through the command line.

#include "TestData.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

namespace {

TEST(OxpackCodecCommands, EveryCodecRoundTrips) {
  TTempDir dir;
  for (const auto& [name, data] : RoundTripInputs()) {
    if (data.size() < 16) continue;  // a few bytes may not fit twice their size; see below
    WriteFile(dir / "in", data);
    for (int codec = 0; codec <= 3; ++codec) {
      std::string label = name + " codec " + std::to_string(codec);
      TToolResult packed = RunTool({"compress", "--codec", std::to_string(codec), dir / "in", dir / "z"});
      // Each pass overwrites z and out, which is why the exit codes are asserted: after a failed
      // compress the next step would read the stream of the pass before.
      ASSERT_EQ(packed.Exit, 0) << label << ": " << packed.Err;
      // A successful run without a terminal prints nothing on either stream.
      EXPECT_EQ(packed.Out + packed.Err, "") << label;
      TToolResult unpacked =
          RunTool({"decompress", "--codec", std::to_string(codec), "--size", std::to_string(data.size()), dir / "z", dir / "out"});
      ASSERT_EQ(unpacked.Exit, 0) << label << ": " << unpacked.Err;
      EXPECT_EQ(ReadFile(dir / "out"), data) << label;
    }
  }
}

// Packs with codec 2 and unpacks with codec 3; the same bytes must come back although the two
// numbers differ.
TEST(OxpackCodecCommands, OneBrenvikDecoderReadsAllThreeEncoders) {
  TTempDir dir;
  std::string data = TextData(50000);
  WriteFile(dir / "in", data);
  ASSERT_EQ(RunTool({"compress", "--codec", "2", dir / "in", dir / "z"}).Exit, 0);
  TToolResult result = RunTool({"decompress", "--codec", "3", "--size", "50000", dir / "z", dir / "out"});
  ASSERT_EQ(result.Exit, 0) << result.Err;
  EXPECT_EQ(ReadFile(dir / "out"), data);
}

// The first compress calls make the good streams that the failing cases below start from: z from
// codec 1, z0 from codec 0. Each case then runs over an existing out file, which must keep its
// content.
TEST(OxpackCodecCommands, FailuresSayWhyAndLeaveNoOutput) {
  TTempDir dir;
  std::string data = TextData(20000);
  WriteFile(dir / "in", data);
  WriteFile(dir / "empty", "");
  ASSERT_EQ(RunTool({"compress", "--codec", "1", dir / "in", dir / "z"}).Exit, 0);
  ASSERT_EQ(RunTool({"compress", "--codec", "0", dir / "in", dir / "z0"}).Exit, 0);
  std::string stream = ReadFile(dir / "z");
  std::string damaged = stream;
  // XOR with a nonzero value changes the byte whatever it was, so the stream surely differs from
  // the good one.
  damaged[damaged.size() / 2] ^= 0x55;
  WriteFile(dir / "damaged", damaged);
  WriteFile(dir / "short", stream.substr(0, stream.size() / 2));

  struct TCase {
    std::vector<std::string> Args;
    const char* Message;
  };
  // Sizes are set against the true 20000 bytes: 19999 is one too few, the smallest overrun, and 1
  // is far too few. The codec 0 case with z feeds a codec 1 stream to the wrong decoder.
  const TCase cases[] = {
      {{"compress", "--codec", "1", dir / "missing", dir / "out"}, "cannot open"},
      {{"compress", "--codec", "1", dir / "empty", dir / "out"}, "is empty"},
      {{"decompress", "--codec", "1", "--size", "20000", dir / "damaged", dir / "out"}, "is not a codec 1 stream"},
      {{"decompress", "--codec", "1", "--size", "20000", dir / "short", dir / "out"}, "is not a codec 1 stream"},
      {{"decompress", "--codec", "0", "--size", "20000", dir / "z", dir / "out"}, "is not a codec 0 stream"},
      {{"decompress", "--codec", "1", "--size", "0", dir / "z", dir / "out"}, "--size 0"},
      // Found by a fault campaign: the first SIZE bytes were written and the exit was 0.
      {{"decompress", "--codec", "1", "--size", "19999", dir / "z", dir / "out"}, "decodes to more than 19999 bytes"},
      {{"decompress", "--codec", "0", "--size", "1", dir / "z0", dir / "out"}, "decodes to more than 1 bytes"},
      {{"compress", "--codec", "1", dir / "in", dir / "no-such-folder/out"}, "cannot create"},
  };
  for (const auto& c : cases) {
    // Written anew for each case, so that one case's damage cannot carry over into the next.
    WriteFile(dir / "out", "earlier content");
    TToolResult result = RunTool(c.Args);
    EXPECT_EQ(result.Exit, 1) << c.Message << ": " << result.Err;
    EXPECT_NE(result.Err.find(c.Message), std::string::npos) << result.Err;
    // The first newline must be the last character, which means exactly one line. An empty Err
    // would pass here, since npos equals 0 - 1, and is caught by the message check before it.
    EXPECT_EQ(result.Err.find('\n'), result.Err.size() - 1) << result.Err;
    EXPECT_EQ(ReadFile(dir / "out"), "earlier content") << c.Message;
  }
  // The full listing also shows that no temporary file was left behind.
  EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"damaged", "empty", "in", "out", "short", "z", "z0"}));
}

// Found by a fault campaign: compress IN IN replaced the input with its stream.
TEST(OxpackCodecCommands, TheInputIsNeverTheOutput) {
  TTempDir dir;
  WriteFile(dir / "in", TextData(5000));
  ASSERT_EQ(RunTool({"compress", "--codec", "1", dir / "in", dir / "z"}).Exit, 0);
  // Reaches the same file by another path, so comparing the path texts would not notice it.
  std::filesystem::create_symlink(dir / "in", dir / "link");
  const std::vector<std::string> cases[] = {
      {"compress", "--codec", "1", dir / "in", dir / "in"},
      {"compress", "--codec", "1", dir / "in", dir / "link"},
      {"decompress", "--codec", "1", "--size", "5000", dir / "z", dir / "z"},
  };
  for (const auto& args : cases) {
    TToolResult result = RunTool(args);
    EXPECT_EQ(result.Exit, 1) << args[0];
    EXPECT_NE(result.Err.find("is the input file itself"), std::string::npos) << result.Err;
  }
  // Compares with a second TextData(5000), so the generator must give the same text for the same
  // size.
  EXPECT_EQ(ReadFile(dir / "in"), TextData(5000));
  EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"in", "link", "z"}));
}

TEST(OxpackCodecCommands, AStreamOverTwiceTheInputIsRefused) {
  TTempDir dir;
  WriteFile(dir / "in", "x");
  // One byte cannot become a block stream of at most two bytes.
  TToolResult result = RunTool({"compress", "--codec", "1", dir / "in", dir / "out"});
  EXPECT_EQ(result.Exit, 1);
  EXPECT_NE(result.Err.find("would exceed twice the input"), std::string::npos) << result.Err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

TEST(OxpackCodecCommands, ProgressShowsOnATerminalOnly) {
  TTempDir dir;
  WriteFile(dir / "in", TextData(300000));
  TToolResult onTerminal = RunToolOnTerminal({"compress", "--codec", "1", dir / "in", dir / "z1"});
  EXPECT_EQ(onTerminal.Exit, 0) << onTerminal.Err;
  EXPECT_NE(onTerminal.Err.find("100%"), std::string::npos) << onTerminal.Err;

  TToolResult piped = RunTool({"compress", "--codec", "1", dir / "in", dir / "z2"});
  EXPECT_EQ(piped.Exit, 0);
  EXPECT_EQ(piped.Err, "");
  // Showing progress must not change the stream that is written.
  EXPECT_EQ(ReadFile(dir / "z1"), ReadFile(dir / "z2"));
}

}  // namespace
