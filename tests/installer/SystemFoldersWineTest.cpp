// The folder table filled from the real shell (Wine).

#include <gtest/gtest.h>

#include "Instfunc.h"

namespace {

TEST(SystemFoldersWine, EveryFolderIsNamedAndEndsWithABackslash) {
  TSystemFolders Folders;
  GetSystemFolders(Folders, 0);
  for (int I = 0; I < SystemFolderCount; ++I) {
    // The macro names run one ahead of the folders, hence the + 1.
    SCOPED_TRACE(MacroNames[I + 1]);
    // Ends the test on a short path, since the checks below index into it. A bare drive root such
    // as "C:\" has three characters and fails.
    ASSERT_GE(Folders[I].size(), 4u);
    EXPECT_EQ(Folders[I][1], ':');
    EXPECT_EQ(Folders[I].back(), '\\');
    EXPECT_NE(Folders[I].substr(Folders[I].size() - 2), "\\\\");
  }
  EXPECT_NE(Folders[sfSystem], Folders[sfWindows] + "System\\") << "the shell names the system folder itself";
  EXPECT_EQ(Folders[sfSystem].rfind(Folders[sfWindows], 0), 0u);

  TFolderTable Table;
  Table.InitFolders(0, "<PROGRAMFILES>Game");
  EXPECT_EQ(Table.InstallDir, Folders[sfProgramFiles] + "Game\\");
}

}  // namespace
