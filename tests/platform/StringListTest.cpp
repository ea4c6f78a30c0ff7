/*
 * Checks how TStringList splits a stream into lines, and how it adds, deletes and guards its
 * entries by index.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Streams.h"
#include "StringList.h"

namespace {

// Loads Text from byte From on and returns the lines. The entry added beforehand must vanish,
// which shows in every case that loading replaces the list.
std::vector<std::string> Lines(const std::string& Text, int64_t From = 0) {
  TMemoryStream Stream;
  Stream.WriteBuffer(Text.data(), int64_t(Text.size()));
  Stream.SetPosition(From);
  TStringList List;
  List.Add("left over");
  List.LoadFromStream(Stream);
  std::vector<std::string> Result;
  for (int I = 0; I < List.Count(); ++I) Result.push_back(List[I]);
  return Result;
}

TEST(StringList, LinesEndAtCrLfOrCrLf) {
  using L = std::vector<std::string>;
  EXPECT_EQ(Lines(""), L{});
  EXPECT_EQ(Lines("one"), L{"one"});
  // A final line end closes the last line and starts no empty one after it.
  EXPECT_EQ(Lines("one\r\ntwo\r\n"), (L{"one", "two"}));
  EXPECT_EQ(Lines("a\rb\nc\r\nd"), (L{"a", "b", "c", "d"}));
  EXPECT_EQ(Lines("\r\n"), L{""});
  EXPECT_EQ(Lines("a\n\nb"), (L{"a", "", "b"}));
  EXPECT_EQ(Lines("a\n\r\nb"), (L{"a", "", "b"}));
  EXPECT_EQ(Lines("a\r\rb\r"), (L{"a", "", "b"}));
  // Only CR followed by LF is one line end; the reverse order is two, with an empty line between.
  EXPECT_EQ(Lines("a\n\rb"), (L{"a", "", "b"}));
  // Bytes stay as they are: Shift-JIS "ソ" ends in 0x5C, "\0" stays inside a line.
  EXPECT_EQ(Lines(std::string("\x83\x5C\r\nx\0y", 7)), (L{"\x83\x5C", std::string("x\0y", 3)}));
  // "skip" and its CR LF take six bytes, so loading starts at the stream's position, not at 0.
  EXPECT_EQ(Lines("skip\r\nkeep", 6), L{"keep"});
}

TEST(StringList, AddDeleteAndIndexChecks) {
  TStringList List;
  EXPECT_EQ(List.Add("a"), 0);
  EXPECT_EQ(List.Add("b"), 1);
  EXPECT_EQ(List.Add("c"), 2);
  List.Delete(0);
  ASSERT_EQ(List.Count(), 2);
  EXPECT_EQ(List[0], "b");
  EXPECT_EQ(List[1], "c");
  // The index operator gives a reference, so an entry can be changed in place.
  List[1] += "z";
  EXPECT_EQ(List[1], "cz");
  EXPECT_THROW(List[2], EStringListError);
  EXPECT_THROW(List[-1], EStringListError);
  EXPECT_THROW(List.Delete(2), EStringListError);
  const TStringList& Const = List;
  EXPECT_THROW(Const[5], EStringListError);
}

}  // namespace
