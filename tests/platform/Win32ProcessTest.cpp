// The process seam of the real Windows backend: named mutexes, temporary
// files and copies, as the installer's start-up uses them.

#include <gtest/gtest.h>

#include "TestFolder.h"

#include <filesystem>
#include <random>
#include <string>

#include "os/FileCopy.h"
#include "os/Files.h"
#include "os/Process.h"

namespace {

// Appends a random number to Prefix, so a mutex or file left by another run or a parallel one is
// very unlikely to have the same name.
std::string UniqueName(const std::string& Prefix) { return Prefix + std::to_string(std::random_device{}()); }

// Path is UTF-8, hence u8path. file_size throws when the file is missing, so a test that asks for
// a size also shows that the file is there.
int64_t FileSize(const std::string& Path) {
  return int64_t(std::filesystem::file_size(std::filesystem::u8path(Path)));
}

TEST(Win32Process, ANamedMutexCanBeOpenedOnlyWhileItExists) {
  const std::string Name = UniqueName("ZOVETRIAINSTALL_テスト");
  EXPECT_EQ(os::OpenNamedMutex(Name), 0);
  const os::TKernelHandle Created = os::CreateNamedMutex(Name);
  ASSERT_NE(Created, 0);
  const os::TKernelHandle Opened = os::OpenNamedMutex(Name);
  EXPECT_NE(Opened, 0);
  // Created is still open, so closing this second handle must not end the mutex; the open after
  // the release below relies on that.
  os::CloseKernelHandle(Opened);
  // Releasing a mutex nobody owns leaves it in place; closing the last handle ends it.
  os::ReleaseNamedMutex(Created);
  const os::TKernelHandle AfterRelease = os::OpenNamedMutex(Name);
  EXPECT_NE(AfterRelease, 0);
  os::CloseKernelHandle(AfterRelease);
  os::CloseKernelHandle(Created);
  EXPECT_EQ(os::OpenNamedMutex(Name), 0);
}

TEST(Win32Process, TheTemporaryCopyIsANewFileThatTakesTheExecutable) {
  const std::string Self = os::ModuleFileName();
  ASSERT_NE(os::GetPathAttributes(Self), os::InvalidFileAttributes) << Self;

  TTestFolder Temp;
  const std::string Folder = Temp.Path() + "\\";
  const std::string First = os::CreateTempFile(Folder, "QMX");
  const std::string Second = os::CreateTempFile(Folder, "QMX");
  // rfind with position 0 can match only at the start, which makes this a starts-with test.
  ASSERT_EQ(First.rfind(Folder + "QMX", 0), 0u) << First;
  EXPECT_NE(First, Second);
  EXPECT_EQ(FileSize(First), 0);

  // First exists already, as the line above has read its size, so the copy has to replace a file
  // and not merely create one.
  EXPECT_TRUE(os::CopyFileOver(Self, First));
  EXPECT_EQ(FileSize(First), FileSize(Self));
  EXPECT_FALSE(os::CopyFileOver(Folder + UniqueName("missing"), Second));
}

TEST(Win32Process, AHandleToTheOwnProcessCanBeHad) {
  const os::TKernelHandle Self = os::OpenOwnProcessForWait();
  EXPECT_NE(Self, 0);
  os::CloseKernelHandle(Self);
}

}  // namespace
