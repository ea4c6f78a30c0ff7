/*
 * Fixes the rules for folder macros in script paths and for the backslashes around them. The
 * functions work on strings, so the tests are tables of input and expected output. The delimiter
 * helpers and ExpandMacro are used together: the helpers run on the path while it still holds its
 * macro.
 */
#include "Instfunc.h"

#include <gtest/gtest.h>

namespace {

// Entries not set here stay empty, which the case with FAVORITES relies on.
TFolderTable SampleTable() {
  TFolderTable Table;
  Table.InstallDir = "C:\\Game\\";
  Table.System[sfProgramFiles] = "C:\\Program Files\\";
  Table.System[sfDesktop] = "C:\\Users\\u\\Desktop\\";
  Table.System[sfWindows] = "C:\\Windows\\";
  Table.System[sfSystem] = "C:\\Windows\\System32\\";
  Table.System[sfCommonAppData] = "C:\\ProgramData\\";
  return Table;
}

struct TCase {
  const char* Input;
  const char* Expected;
};

// A known name, in any letter case, gives its folder; an unknown one gives nothing, so
// "<NOSUCH>\Tools" becomes "\Tools". The result is not expanded again, and a macro that is not at
// the start is plain text.
TEST(ExpandMacro, ExpandsOnlyAWellFormedLeadingMacro) {
  const TFolderTable Table = SampleTable();
  const TCase Cases[] = {
      {"", ""},
      {"<INSTALLDIR>Data\\", "C:\\Game\\Data\\"},
      {"<installdir>Data\\", "C:\\Game\\Data\\"},
      {"<InstallDir>Data\\", "C:\\Game\\Data\\"},
      {"<PROGRAMFILES>Tools", "C:\\Program Files\\Tools"},
      {"<PROGRAMFILES>\\Tools", "C:\\Program Files\\\\Tools"},
      {"<COMMON_APPDATA>x", "C:\\ProgramData\\x"},
      {"<SYSTEM>", "C:\\Windows\\System32\\"},
      {"<>Tools", "<>Tools"},
      {"<DESKTOP", "<DESKTOP"},
      {"Tools<DESKTOP>", "Tools<DESKTOP>"},
      {"C:\\Tools", "C:\\Tools"},
      {"<NOSUCH>\\Tools", "\\Tools"},
      {"<WINDOWS><SYSTEM>", "C:\\Windows\\<SYSTEM>"},
      {"<X>", ""},
      // An entry the system could not name leaves a relative path.
      {"<FAVORITES>Links", "Links"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(Table.ExpandMacro(C.Input), C.Expected) << C.Input;
}

TEST(ExpandMacro, EveryNameAddressesItsOwnEntry) {
  TFolderTable Table{"Install\\", {}};
  // Each entry holds its own index, as in "3\", so two swapped names would show. MacroNames is one
  // ahead of System because the install folder is not a system folder.
  for (int I = 0; I < SystemFolderCount; ++I) Table.System[I] = std::to_string(I) + "\\";
  EXPECT_EQ(Table.ExpandMacro("<INSTALLDIR>"), "Install\\");
  for (int I = 0; I < SystemFolderCount; ++I) {
    EXPECT_EQ(Table.ExpandMacro(std::string("<") + MacroNames[I + 1] + ">"), std::to_string(I) + "\\")
        << MacroNames[I + 1];
  }
}

// The folder already ends in a backslash, so the one after the macro has to go before expansion.
TEST(ExpandMacro, AddLastDelimiterFirstAvoidsADoubledBackslash) {
  const TFolderTable Table = SampleTable();
  EXPECT_EQ(AddLastDelimiter("<PROGRAMFILES>\\Tools"), "<PROGRAMFILES>Tools\\");
  EXPECT_EQ(Table.ExpandMacro(AddLastDelimiter("<PROGRAMFILES>\\Tools")), "C:\\Program Files\\Tools\\");
}

// Removes one backslash after a leading macro, and only if more text follows it.
TEST(PathDelimiters, CutMacroDelimiter) {
  const TCase Cases[] = {
      {"", ""},
      {"<INSTALLDIR>\\", "<INSTALLDIR>\\"},
      {"<INSTALLDIR>\\a", "<INSTALLDIR>a"},
      {"<INSTALLDIR>a\\b", "<INSTALLDIR>a\\b"},
      {"<INSTALLDIR>\\\\a", "<INSTALLDIR>\\a"},
      {"C:\\<X>\\a", "C:\\<X>\\a"},
      {"<INSTALLDIR\\a", "<INSTALLDIR\\a"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(CutMacroDelimiter(C.Input), C.Expected) << C.Input;
}

// Removes one backslash at most. A drive root keeps its own, since "C:" means something else than
// "C:\".
TEST(PathDelimiters, CutLastDelimiter) {
  const TCase Cases[] = {
      {"", ""},
      {"C:\\Tools\\", "C:\\Tools"},
      {"C:\\Tools", "C:\\Tools"},
      {"C:\\", "C:\\"},
      {"\\", ""},
      {"<INSTALLDIR>\\Sub\\", "<INSTALLDIR>Sub"},
      {"<INSTALLDIR>\\", "<INSTALLDIR>"},
      {"Tools\\\\", "Tools\\"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(CutLastDelimiter(C.Input), C.Expected) << C.Input;
}

// Text ending in a macro gets no backslash, because the folder brings one.
TEST(PathDelimiters, AddLastDelimiter) {
  const TCase Cases[] = {
      {"", ""},
      {"C:\\Tools", "C:\\Tools\\"},
      {"C:\\Tools\\", "C:\\Tools\\"},
      {"<INSTALLDIR>", "<INSTALLDIR>"},
      {"<INSTALLDIR>\\Sub", "<INSTALLDIR>Sub\\"},
      {"<INSTALLDIR>\\", "<INSTALLDIR>\\"},
      // UTF-8 text: the trailing byte test never splits a character.
      {"C:\\ゲーム", "C:\\ゲーム\\"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(AddLastDelimiter(C.Input), C.Expected) << C.Input;
}

}  // namespace
