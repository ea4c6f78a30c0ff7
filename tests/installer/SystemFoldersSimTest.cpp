/*
 * Checks how GetSystemFolders fills its table of folders on a simulated Windows, and how
 * TFolderTable::InitFolders builds the install folder from that table. A test first scripts the
 * simulation (version, shell folders, libraries, registry), then calls Fill, which runs the lookup
 * and hands back the table. The scripted paths name their source, so an expected value shows which
 * source answered. The simulated system is shared state, which is why SetUp resets it before a
 * test begins.
 */
#include <gtest/gtest.h>

#include "Instfunc.h"
#include "Registry.h"
#include "sim/SimSystem.h"

namespace {

// The shell's folder numbers (CSIDL values). ScriptFullShell builds them into its paths, so
// "C:\special16" can only be the answer for Desktop.
constexpr int Programs = 2, Personal = 5, Favorites = 6, Startup = 7, StartMenu = 11, Desktop = 16,
              CommonStartMenu = 22, CommonPrograms = 23, CommonStartup = 24, CommonDesktop = 25, AppData = 26,
              LocalAppData = 28, CommonFavorites = 31, CommonAppData = 35, Windows = 36, System = 37,
              ProgramFiles = 38;

const char* const CurrentVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

class SystemFoldersTest : public testing::Test {
protected:
  void SetUp() override { sim::ResetSystem(); }

  // A shell that names every folder, the names telling where each came from.
  static void ScriptFullShell() {
    // The scripted paths have no trailing backslash: 26 gives "C:\special26", and the table must
    // hold "C:\special26\".
    for (int Csidl : {Programs, Personal, Favorites, Startup, StartMenu, Desktop, CommonStartMenu, CommonPrograms,
                      CommonStartup, CommonDesktop, AppData, LocalAppData, CommonFavorites, CommonAppData, Windows,
                      System, ProgramFiles})
      sim::SetSpecialFolder(Csidl, "C:\\special" + std::to_string(Csidl));
    // Both libraries offer the same function but answer with their own name, so the path tells
    // which of the two was asked.
    for (const char* Library : {"shell32.dll", "shfolder.dll"}) {
      sim::AddLibrary(Library, {os::FolderPathFunctionName});
      for (int Csidl : {ProgramFiles, Personal, Windows, System})
        sim::SetFolderPath(Library, Csidl, std::string("C:\\") + Library + "-" + std::to_string(Csidl));
    }
    // No test expects this path; it would turn up if the system call were used although the shell
    // had an answer.
    sim::SetWindowsFolder("C:\\WINDIR");
  }

  static TSystemFolders Fill() {
    TSystemFolders Folders;
    // A text no source gives: an entry the lookup skipped would show as "stale", which differs
    // from the empty string of a folder not found.
    Folders.fill("stale");
    GetSystemFolders(Folders, 0);
    EXPECT_EQ(sim::LoadedLibraries(), 0) << "the folder-path library is released";
    EXPECT_EQ(sim::OpenRegistryKeys(), 0);
    return Folders;
  }
};

TEST_F(SystemFoldersTest, NtFiveAndLaterTakesEveryFolderFromTheShell) {
  ScriptFullShell();
  sim::SetOsVersion({os::opNt, 5, 0});
  const TSystemFolders F = Fill();
  // Program files, documents, Windows and system carry the library's name: the folder-path
  // function wins over the special folders scripted for the same numbers.
  const TSystemFolders Expected = {
      "C:\\shell32.dll-38\\", "C:\\special16\\", "C:\\special11\\", "C:\\special2\\", "C:\\special7\\",
      "C:\\shell32.dll-5\\",  "C:\\special6\\",  "C:\\special26\\", "C:\\special28\\", "C:\\special25\\",
      "C:\\special22\\",      "C:\\special23\\", "C:\\special24\\", "C:\\special31\\", "C:\\special35\\",
      "C:\\shell32.dll-36\\", "C:\\shell32.dll-37\\",
  };
  EXPECT_EQ(F, Expected);
}

TEST_F(SystemFoldersTest, NineXCopiesTheUserFoldersIntoTheCommonOnes) {
  ScriptFullShell();
  sim::SetOsVersion({os::opWindows9x, 4, 90});  // Me: the new shell
  const TSystemFolders F = Fill();
  EXPECT_EQ(F[sfProgramFiles], "C:\\shell32.dll-38\\");
  EXPECT_EQ(F[sfAppData], "C:\\special26\\");
  // The shell has an answer of its own here, "C:\special25", so a match with "C:\special16\"
  // proves the copy.
  EXPECT_EQ(F[sfCommonDesktop], F[sfDesktop]);
  EXPECT_EQ(F[sfCommonStartMenu], F[sfStartMenu]);
  EXPECT_EQ(F[sfCommonPrograms], F[sfPrograms]);
  EXPECT_EQ(F[sfCommonStartup], F[sfStartup]);
  EXPECT_EQ(F[sfCommonFavorites], F[sfFavorites]);
  EXPECT_EQ(F[sfCommonAppData], F[sfAppData]);
}

TEST_F(SystemFoldersTest, WithoutTheNewShellTheFolderPathComesFromShfolder) {
  ScriptFullShell();
  // Windows 98 and NT 4.0. The function in shell32.dll is scripted here too, yet must not be the
  // one used. NT 4.0 comes last and stays set for the check after the loop.
  for (os::TOsVersion Old : {os::TOsVersion{os::opWindows9x, 4, 10}, os::TOsVersion{os::opNt, 4, 0}}) {
    sim::SetOsVersion(Old);
    const TSystemFolders F = Fill();
    EXPECT_EQ(F[sfProgramFiles], "C:\\shfolder.dll-38\\");
    EXPECT_EQ(F[sfMyDocument], "C:\\shfolder.dll-5\\");
    // Empty although the shell is scripted to name folders 26, 28 and 35: these versions do not
    // get application data folders.
    EXPECT_EQ(F[sfAppData], "");
    EXPECT_EQ(F[sfLocalAppData], "");
    EXPECT_EQ(F[sfCommonAppData], "");
  }
  // NT 4 still has the all-users folders of its own, apart from application data.
  EXPECT_EQ(Fill()[sfCommonDesktop], "C:\\special25\\");
}

TEST_F(SystemFoldersTest, WithoutTheFolderPathFunctionTheShellAndTheSystemAnswer) {
  sim::AddLibrary("shell32.dll", {});  // loads, but lacks the function
  sim::SetSpecialFolder(ProgramFiles, "C:\\Program Files");
  sim::SetSpecialFolder(Personal, "C:\\Docs");
  sim::SetWindowsFolder("C:\\WINDOWS");
  const TSystemFolders F = Fill();
  EXPECT_EQ(F[sfProgramFiles], "C:\\Program Files\\");
  EXPECT_EQ(F[sfMyDocument], "C:\\Docs\\");
  EXPECT_EQ(F[sfWindows], "C:\\WINDOWS\\");
  // Nothing is scripted for the system folder, so it is made from the Windows folder plus
  // "System\".
  EXPECT_EQ(F[sfSystem], "C:\\WINDOWS\\System\\");
  // A folder nobody names stays empty and does not become a lone backslash.
  EXPECT_EQ(F[sfDesktop], "");
}

TEST_F(SystemFoldersTest, ProgramFilesFallsBackToTheRegistry) {
  sim::SetRegistryString(HKEY_LOCAL_MACHINE, CurrentVersionKey, "ProgramFilesDir", "D:\\Apps");
  EXPECT_EQ(Fill()[sfProgramFiles], "D:\\Apps\\");
  // The lookup never creates the key it reads.
  sim::ResetSystem();
  EXPECT_EQ(Fill()[sfProgramFiles], "");
  TRegistry Registry;
  Registry.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(Registry.KeyExists(CurrentVersionKey));
}

TEST_F(SystemFoldersTest, AFailingSystemLookupFollowsTheWindowsFolder) {
  sim::AddLibrary("shell32.dll", {os::FolderPathFunctionName});
  sim::SetFolderPath("shell32.dll", Windows, "C:\\Win");
  const TSystemFolders F = Fill();
  EXPECT_EQ(F[sfWindows], "C:\\Win\\");
  EXPECT_EQ(F[sfSystem], "C:\\Win\\System\\");
}

TEST_F(SystemFoldersTest, InitFoldersExpandsTheDefaultFolder) {
  // This path already ends with a backslash, and the table must not add a second one.
  sim::SetSpecialFolder(ProgramFiles, "C:\\Program Files\\");
  TFolderTable Table;
  Table.InstallDir = "C:\\Earlier\\";
  Table.InitFolders(0, "<programfiles>Game");
  EXPECT_EQ(Table.InstallDir, "C:\\Program Files\\Game\\");
  EXPECT_EQ(Table.System[sfProgramFiles], "C:\\Program Files\\");
  // "<INSTALLDIR>" expands against the still empty entry.
  Table.InitFolders(0, "<INSTALLDIR>Game");
  // The entry held "C:\Program Files\Game\" from the call before, so "Game\" shows that the old
  // value does not leak into the expansion.
  EXPECT_EQ(Table.InstallDir, "Game\\");
}

}  // namespace
