// The command-line frame every subcommand shares: help, version, exit codes
// and where each kind of text goes.

#include "ToolRunner.h"

#include <gtest/gtest.h>

namespace {

// Both help tests walk this list, so a new subcommand is checked only once its name is added here.
const char* const Commands[] = {"create", "add",  "list", "extract",  "verify",
                                "delete", "copy", "cat",  "compress", "decompress"};

TEST(OxpackCommandLine, VersionAndHelpGoToStdoutWithExitZero) {
  TToolResult Version = RunTool({"--version"});
  EXPECT_EQ(Version.Exit, 0);
  EXPECT_EQ(Version.Out, std::string("oxpack ") + OX_PROJECT_VERSION + "\n");
  EXPECT_EQ(Version.Err, "");

  TToolResult Help = RunTool({"--help"});
  EXPECT_EQ(Help.Exit, 0);
  EXPECT_EQ(Help.Err, "");
  // The spaces around the name make it match as a whole word: "  compress " is not found inside "
  // decompress ".
  for (const char* Command : Commands)
    EXPECT_NE(Help.Out.find(std::string("  ") + Command + " "), std::string::npos) << Command;
}

TEST(OxpackCommandLine, EverySubcommandHasHelp) {
  for (const char* Command : Commands) {
    for (const char* Flag : {"--help", "-h"}) {
      TToolResult Result = RunTool({Command, Flag});
      EXPECT_EQ(Result.Exit, 0) << Command;
      // rfind with position 0 looks at the start alone, so the usage line must come first.
      EXPECT_EQ(Result.Out.rfind(std::string("Usage: oxpack ") + Command + " ", 0), 0u) << Result.Out;
      EXPECT_EQ(Result.Err, "") << Command;
    }
  }
}

struct TUsageCase {
  std::vector<std::string> Args;
  const char* Message;  // part of the one stderr line
};

TEST(OxpackCommandLine, BadUsageIsOneLineOnStderrWithExitTwo) {
  // The first case has no arguments at all. The named files are not created here, since the
  // expected messages concern the arguments alone. 2147483648 is 2^31, one more than a signed
  // 32-bit number holds.
  const TUsageCase Cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"list"}, "missing operands"},
      {{"list", "a.pak", "b.pak"}, "too many operands"},
      {{"list", "--bogus", "a.pak"}, "unknown option '--bogus'"},
      {{"list", "--json=yes", "a.pak"}, "takes no value"},
      {{"create", "a.pak"}, "missing operands"},
      {{"create", "a.pak", "-m"}, "needs a value"},
      {{"create", "a.pak", "-m", "zip", "f"}, "unknown method 'zip'"},
      {{"create", "a.pak", "=f"}, "empty name"},
      {{"create", "a.pak", "name="}, "empty path"},
      {{"cat", "a.pak"}, "missing operands"},
      {{"copy", "a.pak", "b.pak"}, "missing operands"},
      {{"compress", "in", "out"}, "--codec N is required"},
      {{"compress", "--codec", "4", "in", "out"}, "--codec must be"},
      {{"compress", "--codec", "-1", "in", "out"}, "--codec must be"},
      {{"decompress", "--codec", "1", "in", "out"}, "--size SIZE is required"},
      {{"decompress", "--codec", "1", "--size", "12x", "in", "out"}, "--size must be a number"},
      {{"decompress", "--codec", "1", "--size", "2147483648", "in", "out"}, "--size must be a number"},
  };
  for (const auto& C : Cases) {
    TToolResult Result = RunTool(C.Args);
    // The case without arguments has no Args[0] to show.
    std::string Shown = C.Args.empty() ? "(none)" : C.Args[0];
    EXPECT_EQ(Result.Exit, 2) << Shown << " " << Result.Err;
    EXPECT_EQ(Result.Out, "") << Shown;
    EXPECT_NE(Result.Err.find(C.Message), std::string::npos) << Result.Err;
    // Err must end with its first newline, so a usage text after the message would fail. The find
    // above rules out an empty Err, for which both sides here would be npos.
    EXPECT_EQ(Result.Err.find('\n'), Result.Err.size() - 1) << "one line: " << Result.Err;
  }
}

TEST(OxpackCommandLine, DoubleDashEndsOptions) {
  TTempDir Dir;
  // Without "--" the name would be taken for an unknown option.
  TToolResult Result = RunTool({"list", "--", Dir / "-odd.pak"});
  // The pack does not exist, so the run fails with 1, the exit code of a failed operation, and not
  // with the 2 of bad usage.
  EXPECT_EQ(Result.Exit, 1) << Result.Err;
  EXPECT_NE(Result.Err.find("-odd.pak"), std::string::npos) << Result.Err;
}

}  // namespace
