// Which folders the uninstaller takes for a product's install folder, and
// which it never removes.

#include "Folderguard.h"

#include <gtest/gtest.h>

namespace {

// Fixed paths keep the results independent of the machine the tests run on. Each ends in a
// backslash, and the system folder lies inside the Windows folder.
TSystemFolders Table() {
  TSystemFolders Folders;
  Folders[sfProgramFiles] = "C:\\Program Files\\";
  Folders[sfDesktop] = "C:\\Users\\Hanako\\Desktop\\";
  Folders[sfMyDocument] = "C:\\Users\\Hanako\\Documents\\";
  Folders[sfCommonAppData] = "C:\\ProgramData\\";
  Folders[sfWindows] = "C:\\Windows\\";
  Folders[sfSystem] = "C:\\Windows\\System32\\";
  return Folders;
}

TEST(Folderguard, InstallFolders) {
  // A listed folder is refused, and so is one that holds a listed folder, while a folder below one
  // is accepted: Program Files itself is not, Vendor\App in it is. Windows is the exception,
  // refused at any depth. Letter case makes no difference. The path with two ".." steps would
  // resolve to C:\Windows\, but is refused for its form.
  const struct {
    const char* Dir;
    TFolderCheck Check;
  } Cases[] = {
      {"C:\\Program Files\\Vendor\\App\\", fcAccepted},
      {"D:\\Games\\App\\", fcAccepted},
      {"C:\\Users\\Hanako\\Documents\\App\\", fcAccepted},
      {"C:\\Program Files\\アプリ\\", fcAccepted},
      {"C:\\", fcDriveRoot},
      {"d:\\", fcDriveRoot},
      {"C:\\Windows\\", fcSystemFolder},
      {"c:\\windows\\", fcSystemFolder},
      {"C:\\Program Files\\", fcSystemFolder},
      {"C:\\ProgramData\\", fcSystemFolder},
      {"C:\\Users\\Hanako\\", fcSystemFolder},  // holds the desktop
      {"C:\\Users\\", fcSystemFolder},
      {"C:\\Windows\\System32\\drivers\\", fcSystemFolder},
      {"C:\\WINDOWS\\App\\", fcSystemFolder},
      {"App\\", fcMalformed},
      {"\\\\server\\share\\App\\", fcMalformed},
      {"C:App\\", fcMalformed},
      {"C:\\Program Files\\App\\..\\..\\Windows\\", fcMalformed},
      {"C:\\Program Files\\.\\App\\", fcMalformed},
      {"C:\\Program Files\\\\App\\", fcMalformed},
      {"C:/Program Files/App/", fcMalformed},
      {"C:\\App?\\", fcMalformed},
      {"C:\\App\\Other:Stream\\", fcMalformed},
      {"C:\\Program Files\\App", fcMalformed},  // callers add the backslash
      {"", fcMalformed},
  };
  for (const auto& C : Cases) EXPECT_EQ(CheckInstallFolder(C.Dir, Table()), C.Check) << C.Dir;
}

TEST(Folderguard, FoldersThatStayEvenWhenEmpty) {
  const struct {
    const char* Dir;
    bool System;
  } Cases[] = {
      {"C:\\", true},
      {"E:", true},
      {"C:\\Users\\Hanako\\Desktop", true},
      {"C:\\Users\\Hanako\\Desktop\\", true},
      {"c:\\users", true},
      {"C:\\Users\\Hanako\\Desktop\\Links", false},
      {"C:\\Program Files\\Vendor", false},
      {"C:\\Windows\\Vendor", true},  // the Windows folder's contents are the system's
  };
  for (const auto& C : Cases) EXPECT_EQ(IsSystemFolder(C.Dir, Table()), C.System) << C.Dir;
}

}  // namespace
