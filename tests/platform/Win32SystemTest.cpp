// The registry, resources, version and folders of the real Windows (Wine).

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Registry.h"
#include "ResourceStream.h"
#include "os/Shell.h"

namespace {

// Relative to the root key a new TRegistry starts with, since the tests that use it set no other.
const char* const TestKey = "Software\\ZovetriaTests\\Registry";

TEST(Win32Registry, ValuesWrittenAreReadBack) {
  // A fresh value each run, so a value left by an earlier run cannot pass.
  const std::string Text = "C:\\ゲーム\\" + std::to_string(std::random_device{}());
  {
    // The inner block destroys this object before the values are read, so the checks below go
    // through a second TRegistry and cannot be met by state kept in the first.
    TRegistry Registry;
    ASSERT_TRUE(Registry.OpenKey(TestKey, true));
    Registry.WriteString("InstallDir", Text);
    Registry.WriteInteger("NoModify", 1);
  }
  TRegistry Registry;
  ASSERT_TRUE(Registry.KeyExists(TestKey));
  ASSERT_TRUE(Registry.OpenKey(TestKey, false));
  // Written as InstallDir and read in lower case: value names are matched without regard to case.
  EXPECT_EQ(Registry.ReadString("installdir"), Text);
  EXPECT_EQ(Registry.ReadString("NoModify"), "") << "an integer is no string";
  EXPECT_EQ(Registry.ReadString("Missing"), "");
}

// The key is asked for again after the failed open, because an open that created it would still
// have to be noticed. No test may ever write this key. With no key open, a write must throw and
// not be lost silently.
TEST(Win32Registry, AKeyIsTestedAndOpenedWithoutBeingCreated) {
  const std::string Key = "Software\\ZovetriaTests\\NeverCreated";
  TRegistry Registry;
  EXPECT_FALSE(Registry.KeyExists(Key));
  EXPECT_FALSE(Registry.OpenKey(Key, false));
  EXPECT_FALSE(Registry.KeyExists(Key));
  EXPECT_THROW(Registry.WriteString("x", "y"), ERegistryException);
}

TEST(Win32Registry, ReadsTheSystemsOwnValues) {
  TRegistry Registry;
  Registry.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(Registry.OpenKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", false));
  EXPECT_NE(Registry.ReadString("ProgramFilesDir"), "");
}

TEST(Win32Resources, TheCompiledInPackDataIsRead) {
  TResourceStream Stream("PACKDATA");
  const std::vector<uint8_t> Expected = {'O', 'X', 'P', 'A', 'C', 'K', 0x01, 0x02, 0xFE, 0xFF};
  // The size is asserted first, so the read below asks for exactly the bytes the resource has.
  ASSERT_EQ(Stream.Size(), int64_t(Expected.size()));
  std::vector<uint8_t> Bytes(Expected.size());
  Stream.ReadBuffer(Bytes.data(), int64_t(Bytes.size()));
  EXPECT_EQ(Bytes, Expected);
  EXPECT_THROW(TResourceStream("NOSUCHDATA"), EResNotFound);
}

TEST(Win32System, VersionLibrariesAndFolders) {
  const os::TOsVersion Version = os::GetOsVersion();
  EXPECT_EQ(Version.Platform, os::opNt);
  EXPECT_GE(Version.Major, 5u);

  const os::TLibraryHandle Shell = os::LibraryLoad("shell32.dll");
  ASSERT_NE(Shell, 0);
  // The address is valid only while shell32.dll stays loaded, so CallFolderPath has to run before
  // LibraryFree.
  void* FolderPath = os::LibraryFunction(Shell, os::FolderPathFunctionName);
  ASSERT_NE(FolderPath, nullptr);
  EXPECT_EQ(os::LibraryFunction(Shell, "NoSuchFunction"), nullptr);
  std::string Windows;
  EXPECT_TRUE(os::CallFolderPath(FolderPath, 0, 36 /* CSIDL_WINDOWS */, Windows));
  os::LibraryFree(Shell);
  EXPECT_EQ(os::LibraryLoad("nosuchlibrary.dll"), 0);

  EXPECT_EQ(Windows, os::WindowsFolder());
  std::string Special;
  // The same folder number, 36, by a second route: both calls and WindowsFolder must agree.
  EXPECT_TRUE(os::GetSpecialFolderPath(0, 36, Special));
  EXPECT_EQ(Special, Windows);
  const std::string Temp = os::TempFolder();
  ASSERT_FALSE(Temp.empty());
  // Callers can append a file name directly only if the folder ends in a backslash.
  EXPECT_EQ(Temp.back(), '\\');
}

}  // namespace
