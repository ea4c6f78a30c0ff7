// The command-line frame every subcommand shares: help, version, exit codes
// and where each kind of text goes.

#include "ToolRunner.h"

#include <gtest/gtest.h>

namespace {

const char* const Commands[] = {"create", "add",  "list", "extract", "verify",
                                "delete", "copy", "cat",  "compress", "decompress"};

TEST(OxpackCommandLine, VersionAndHelpGoToStdoutWithExitZero) {
  TToolResult version = RunTool({"--version"});
  EXPECT_EQ(version.Exit, 0);
  EXPECT_EQ(version.Out.rfind("oxpack ", 0), 0u) << version.Out;
  EXPECT_EQ(version.Err, "");

  TToolResult help = RunTool({"--help"});
  EXPECT_EQ(help.Exit, 0);
  EXPECT_EQ(help.Err, "");
  for (const char* command : Commands) EXPECT_NE(help.Out.find(std::string("  ") + command + " "), std::string::npos) << command;
}

TEST(OxpackCommandLine, EverySubcommandHasHelp) {
  for (const char* command : Commands) {
    for (const char* flag : {"--help", "-h"}) {
      TToolResult result = RunTool({command, flag});
      EXPECT_EQ(result.Exit, 0) << command;
      EXPECT_EQ(result.Out.rfind(std::string("Usage: oxpack ") + command + " ", 0), 0u) << result.Out;
      EXPECT_EQ(result.Err, "") << command;
    }
  }
}

struct TUsageCase {
  std::vector<std::string> Args;
  const char* Message;  // part of the one stderr line
};

TEST(OxpackCommandLine, BadUsageIsOneLineOnStderrWithExitTwo) {
  const TUsageCase cases[] = {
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
  for (const auto& c : cases) {
    TToolResult result = RunTool(c.Args);
    std::string shown = c.Args.empty() ? "(none)" : c.Args[0];
    EXPECT_EQ(result.Exit, 2) << shown << " " << result.Err;
    EXPECT_EQ(result.Out, "") << shown;
    EXPECT_NE(result.Err.find(c.Message), std::string::npos) << result.Err;
    EXPECT_EQ(result.Err.find('\n'), result.Err.size() - 1) << "one line: " << result.Err;
  }
}

TEST(OxpackCommandLine, DoubleDashEndsOptions) {
  TTempDir dir;
  // Without "--" the name would be taken for an unknown option.
  TToolResult result = RunTool({"list", "--", dir / "-odd.pak"});
  EXPECT_EQ(result.Exit, 1) << result.Err;
  EXPECT_NE(result.Err.find("-odd.pak"), std::string::npos) << result.Err;
}

}  // namespace
