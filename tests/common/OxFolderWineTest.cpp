// The shell folder helper over the real shell (Wine).

#include <gtest/gtest.h>

#include <process.h>
#include <chrono>
#include <cstring>
#include <thread>

#include "DesktopDriver.h"
#include "OxFolder.h"
#include "WindowDriver.h"
#include "os/Process.h"

namespace {

// Converts between paths and shell item ID lists, binds folders and works the folder-browse
// dialog. Lists come from the shell, and the test that gets one releases it through Free, which
// uses Folder's allocator; a list given to SetFolder belongs to Folder from then on and must not
// be freed by the test. COM is initialised around each test body. The dialog test needs a second
// thread because its call blocks until the dialog closes.
constexpr int CSIDL_DESKTOP = 0;
constexpr int CSIDL_DRIVES = 17;

class OxFolderTest : public testing::Test {
 protected:
  void SetUp() override { ComReady = os::InitializeCom(); }
  // Each successful COM initialisation needs one matching uninitialise; a failed one needs none.
  void TearDown() override {
    if (ComReady) os::UninitializeCom();
  }

  os::TItemIdList* Special(int Csidl) { return os::ShellGetSpecialFolderLocation(0, Csidl); }
  void Free(os::TItemIdList* List) { os::ShellFree(Folder.Allocator(), List); }

  bool ComReady = false;
  TOxFolder Folder{0};
};

TEST_F(OxFolderTest, PathsBecomeItemIdListsAndBack) {
  EXPECT_EQ(Folder.PathToIDList(""), nullptr);
  EXPECT_EQ(Folder.PathToIDList("Q:\\no\\such\\folder\\here"), nullptr);

  os::TItemIdList* Windows = Folder.PathToIDList("C:\\windows");
  ASSERT_NE(Windows, nullptr);
  EXPECT_EQ(Folder.IDListToPath(Windows, true), "C:\\windows");
  EXPECT_EQ(Folder.IDListToPath(Windows, false), "C:\\windows");
  EXPECT_FALSE(Folder.IsDesktop(Windows));
  Free(Windows);
}

TEST_F(OxFolderTest, TheDesktopIsNullOrItsOwnList) {
  EXPECT_TRUE(Folder.IsDesktop(nullptr));
  os::TItemIdList* Desktop = Special(CSIDL_DESKTOP);
  ASSERT_NE(Desktop, nullptr);
  EXPECT_TRUE(Folder.IsDesktop(Desktop));
  Free(Desktop);
}

TEST_F(OxFolderTest, TheComputerFolderHasADisplayNameButNoPath) {
  os::TItemIdList* Computer = Special(CSIDL_DRIVES);
  ASSERT_NE(Computer, nullptr);
  EXPECT_EQ(Folder.IDListToPath(Computer, true), "");
  const std::string Name = Folder.IDListToPath(Computer, false);
  EXPECT_FALSE(Name.empty());
  // The shell's parsing name for a virtual folder like this one begins with "::{", so another
  // first character shows that the display name came back.
  EXPECT_NE(Name[0], ':');
  Free(Computer);
}

TEST_F(OxFolderTest, SetFolderTakesOverEachListAndBindsTheDesktopForNull) {
  EXPECT_TRUE(Folder.SetFolder(Folder.PathToIDList("C:\\windows")));
  EXPECT_TRUE(Folder.SetFolder(Special(CSIDL_DRIVES)));  // frees the first list
  EXPECT_TRUE(Folder.SetFolder(Special(CSIDL_DESKTOP)));
  EXPECT_TRUE(Folder.SetFolder(nullptr));
  EXPECT_TRUE(Folder.SetFolder(Folder.PathToIDList("C:\\windows")));
}

// Inline text lies in the TStrRet itself, so no list is passed; its 10 bytes are nine characters
// and the null. The List literal is split because C is a hex digit, and "\x00C" would be read as
// one escape.
TEST_F(OxFolderTest, InlineAndOffsetDisplayNamesAreRead) {
  os::TStrRet Inline{};
  Inline.uType = os::STRRET_CSTR;
  std::memcpy(Inline.cStr, "C:\\Inline", 10);
  EXPECT_EQ(Folder.StrRetToString(nullptr, Inline), "C:\\Inline");

  // An item ID list whose text starts 4 bytes in.
  const char List[] =
      "\x0A\x00\x31\x00"
      "C:\\Offset";
  os::TStrRet Offset{};
  Offset.uType = os::STRRET_OFFSET;
  Offset.uOffset = 4;
  EXPECT_EQ(Folder.StrRetToString(reinterpret_cast<const os::TItemIdList*>(List), Offset), "C:\\Offset");
}

// Waits for the folder-browse dialog and presses one of its buttons, as a
// user would, from a second thread while the test's thread is in the dialog.
class TDialogAnswer {
 public:
  explicit TDialogAnswer(int ButtonId)
      : FThread([ButtonId] {
          // 200 tries, 50 ms apart, wait about ten seconds for the dialog.
          for (int Try = 0; Try < 200; ++Try) {
            // Only this program's dialog: other tests share the display.
            for (driver::TWindow Dialog : driver::TopWindows("#32770")) {
              if (driver::ProcessIdOf(Dialog) != static_cast<unsigned long>(_getpid())) continue;
              // A dialog may be found before its button exists; a null result just leads to
              // another try.
              if (driver::TWindow Button = driver::FindControlWindow(Dialog, ButtonId)) {
                driver::Click(Button);
                return;
              }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }) {}
  // Joining here holds the enclosing block open until the thread is done, so the two answers never
  // overlap.
  ~TDialogAnswer() { FThread.join(); }

 private:
  std::thread FThread;
};

constexpr int IDOK = 1, IDCANCEL = 2;

TEST_F(OxFolderTest, TheBrowseDialogOpensOnTheInitialSelection) {
  os::TItemIdList* Computer = Special(CSIDL_DRIVES);
  os::TItemIdList* Initial = Folder.PathToIDList("C:\\windows");
  ASSERT_NE(Initial, nullptr);
  os::TItemIdList* Chosen;
  {
    TDialogAnswer Answer(IDOK);
    Chosen = Folder.BrowseForFolder("ﾌｫﾙﾀﾞ選択", Initial, Computer, 16 /* BIF_EDITBOX */);
  }
  ASSERT_NE(Chosen, nullptr);
  EXPECT_EQ(Folder.IDListToPath(Chosen, true), "C:\\windows");
  Free(Chosen);

  {
    TDialogAnswer Answer(IDCANCEL);
    EXPECT_EQ(Folder.BrowseForFolder("ﾌｫﾙﾀﾞ選択", Initial, Computer, 16), nullptr);
  }
  // BrowseForFolder leaves both lists with the caller: they served two dialogs and are released
  // here.
  Free(Initial);
  Free(Computer);
}

}  // namespace
