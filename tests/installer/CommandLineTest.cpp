// The command line of the installer programs: options sorted from the
// positional arguments, and arguments quoted for passing on.

#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds argument lists to TCommandLine and QuoteArgument and compares the sorted result, the error
// and the text for passing on. The second member of a spec says whether the option takes a value:
// S refuses one, D and LOG need one that is not empty. Parse goes on sorting after an error, so an
// object is still worth reading when it returned false.
const std::vector<TOptionSpec> Known = {{"S", false}, {"D", true}, {"LOG", true}};

TEST(CommandLine, OptionsInAnyCaseAndPositionalArgumentsInTheirOrder) {
  TCommandLine Line;
  ASSERT_TRUE(Line.Parse({"77", "/s", "D:\\Setup.exe", "/Log=C:\\a=b.log", "", "/d=C:\\My Apps\\"}, Known));
  EXPECT_TRUE(Line.Has("S"));
  EXPECT_EQ(Line.Value("S"), "");
  EXPECT_EQ(Line.Value("D"), "C:\\My Apps\\");
  EXPECT_EQ(Line.Value("LOG"), "C:\\a=b.log") << "the first \"=\" ends the name";
  // The empty argument counts as positional and keeps its place.
  EXPECT_EQ(Line.Positional(), (std::vector<std::string>{"77", "D:\\Setup.exe", ""}));
  EXPECT_EQ(Line.OptionText(), "/s /Log=C:\\a=b.log /d=C:\\My Apps\\");
  // The closing backslash of the folder is doubled, or it would escape the quote after it.
  EXPECT_EQ(Line.QuotedOptions(), "\"/s\" \"/Log=C:\\a=b.log\" \"/d=C:\\My Apps\\\\\"");
  EXPECT_TRUE(Line.Error().empty());

  TCommandLine None;
  ASSERT_TRUE(None.Parse({}, Known));
  EXPECT_FALSE(None.Has("S"));
  EXPECT_EQ(None.QuotedOptions(), "");
}

TEST(CommandLine, TheFirstArgumentNotUnderstoodIsNamedAndTheRestStillSorted) {
  const std::vector<std::vector<std::string>> Wrong = {
      {"/X"}, {"/S=1"}, {"/D"}, {"/D="}, {"/LOG"}, {"/"}, {"/=x"}, {"/S", "/s"}, {"/D=a", "/D=a"},
  };
  // The wrong argument is the last in each list, hence back(). A repeated option is refused even
  // with the same value.
  for (const std::vector<std::string>& Arguments : Wrong) {
    TCommandLine Line;
    EXPECT_FALSE(Line.Parse(Arguments, Known)) << Arguments.back();
    EXPECT_EQ(Line.Error(), Arguments.back());
  }
  TCommandLine Line;
  EXPECT_FALSE(Line.Parse({"/Q", "/S", "/R"}, Known));
  EXPECT_EQ(Line.Error(), "/Q");
  EXPECT_TRUE(Line.Has("S")) << "so a silent run stays silent about the error";
}

// In a\"b the backslash is doubled and the quote gets one of its own, three in all, while those in
// C:\Program Files\App stay single.
TEST(QuoteArgument, BackslashesAreDoubledOnlyBeforeAQuote) {
  const std::vector<std::pair<std::string, std::string>> Cases = {
      {"", "\"\""},
      {"/S", "\"/S\""},
      {"C:\\Program Files\\App", "\"C:\\Program Files\\App\""},
      {"C:\\App\\", "\"C:\\App\\\\\""},
      {"\\\\server\\share\\\\", "\"\\\\server\\share\\\\\\\\\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"日本語\\", "\"日本語\\\\\""},
  };
  for (const auto& [Argument, Quoted] : Cases) EXPECT_EQ(QuoteArgument(Argument), Quoted) << Argument;
}

}  // namespace
