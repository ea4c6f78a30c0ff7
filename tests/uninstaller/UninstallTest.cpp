// The uninstaller on the simulated Windows, after a real installation run:
// what it removes and what it leaves, the reasons it gives, when it refuses
// to start, the question, its window, the silent run with its log, and the
// update that leaves two versions' files to remove.

#include <gtest/gtest.h>

#include "Application.h"
#include "Installu.h"
#include "Registry.h"
#include "UninstExit.h"
#include "UninstallFixture.h"
#include "Uninstf.h"
#include "os/Files.h"
#include "sim/Sim.h"
#include "sim/SimGui.h"
#include "sim/SimProcess.h"
#include "sim/SimSystem.h"

namespace {

using TLines = std::vector<std::string>;

const std::string DemoEntry = UninstallKey("DEMO");
const std::string Question = "デモをアンインストールしますか？";
const std::string Caption = "デモ アンインストーラー";

// The lines of a file, without their CR LF.
TLines LinesOf(const std::string& Text) {
  // Text after the last CR LF is left out: "a\r\nb" gives just "a", so a log line without its line
  // end would be missed by the tests.
  TLines Lines;
  size_t Start = 0;
  for (size_t End; (End = Text.find("\r\n", Start)) != std::string::npos; Start = End + 2)
    Lines.push_back(Text.substr(Start, End - Start));
  return Lines;
}

// Compares whole lines, so a line for "Sub\Deep" does not stand in for one for "Sub".
bool Contains(const TLines& Lines, const std::string& Line) {
  return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

TEST_F(UninstallTest, InstallThenUninstallLeavesTheMachineAsItWas) {
  Install();
  ASSERT_TRUE(Exists(Uninstaller));
  // Made after Install() took Before, so the folder turns up in the difference below along with
  // the log.
  CreateSimFolder("C:\\Logs");
  // With /S no question is asked, so no answer has to be set beforehand as in the runs with a
  // window.
  EXPECT_EQ(Uninstall({"/S", "/LOG=C:\\Logs\\Demo.log"}), ueRemoved);
  EXPECT_TRUE(sim::MessageBoxes().empty()) << "a silent run shows nothing";
  // The uninstaller and its folders wait for the copy in the temporary folder.
  EXPECT_TRUE(Exists(Uninstaller));
  ASSERT_TRUE(RunCopy());
  // 101 is the handle from OpenOwnProcessForWait, through which the copy waits for the uninstaller
  // to end. After /FINISH come the folders left to remove, the inner one first because a folder
  // must be empty before it can go, and then the log the copy continues.
  const std::string Copy = "\"C:\\Temp\\QMX1.tmp\" 101 \"" + Uninstaller +
                           "\" /FINISH \"C:\\Program Files\\Zovetria\\Demo\" \"C:\\Program Files\\Zovetria\" "
                           "\"/LOG=C:\\Logs\\Demo.log\"";
  // Both runs are in this list, as RunCopy() works in the same simulated process. The order
  // matters: both mutexes are looked for before the uninstaller creates its own, and it releases
  // that one only after the copy has been started.
  EXPECT_EQ(sim::ProcessCalls(),
            (TLines{"OpenNamedMutex ZOVETRIAUNINSTALL_DEMO -> 0", "OpenNamedMutex ZOVETRIAINSTALL_DEMO -> 0",
                    "CreateNamedMutex ZOVETRIAUNINSTALL_DEMO -> 100",
                    // The copy that deletes the uninstaller once this process has ended,
                    "CreateTempFile C:\\Temp\\ QMX -> C:\\Temp\\QMX1.tmp",
                    "CopyFileOver " + Uninstaller + " C:\\Temp\\QMX1.tmp", "OpenOwnProcessForWait -> 101",
                    "StartProcess " + Copy, "CloseKernelHandle 101", "DeleteAtRestart C:\\Temp\\QMX1.tmp",
                    "ReleaseNamedMutex 100",
                    // and the copy, which waits for that first.
                    "WaitForHandle 101", "CloseKernelHandle 101", "SetCurrentFolder C:\\Temp\\"}));
  // What a restart deletes, and the log, are all that is new.
  TLines After = Machine();
  // Difference() covers the registry too, so the lack of "registry" lines here shows that every
  // key and value of the product is gone and those of others are still there.
  EXPECT_EQ(Difference(Before, After), (TLines{"+ C/Logs/", "+ C/Logs/Demo.log", "+ C/Temp/QMX1.tmp"}));

  const TLines Log = LinesOf(Read("C:\\Logs\\Demo.log"));
  ASSERT_FALSE(Log.empty());
  EXPECT_TRUE(Contains(Log, "「デモ」をアンインストールします。インストール先：" + InstallDir));
  EXPECT_TRUE(Contains(Log, "終了コード: 0"));
  for (const char* File : {"Demo.exe", "Readme.txt", "Sub\\Sub.dat", "Sub\\Deep\\Deep.txt", "Links\\Readme.lnk",
                           "Sub\\Deep", "Sub", "Links"})
    EXPECT_TRUE(Contains(Log, "削除: " + InstallDir + File)) << File;
  for (const char* Line : {"削除: C:\\Users\\Hanako\\Desktop\\Demo.lnk", "削除: HKCU\\Software\\Zovetria\\Demo: Folder",
                           "削除: HKLM\\SOFTWARE\\Zovetria\\Demo: InstallDir", "削除: HKLM\\SOFTWARE\\Zovetria",
                           "削除: HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DEMO"})
    EXPECT_TRUE(Contains(Log, Line)) << Line;
  EXPECT_FALSE(Contains(Log, "削除: HKCU\\Software\\Zovetria\\Demo: Never")) << "a slot that writes nothing";
  // The copy's lines come last.
  EXPECT_EQ(TLines(Log.end() - 3, Log.end()), (TLines{"削除: " + Uninstaller, "削除: C:\\Program Files\\Zovetria\\Demo",
                                                      "削除: C:\\Program Files\\Zovetria"}));
}

TEST_F(UninstallTest, FilesTheUserMadeStayWithTheirFolders) {
  Install();
  // One file at the top of the install folder and one two levels down: the second has to hold not
  // only Deep but also Sub above it, while Links, with nothing of the user's in it, goes.
  WriteSimFile(InstallDir + "Notes.txt", "mine");
  WriteSimFile(InstallDir + "Sub\\Deep\\Save.dat", "mine too");
  int Code = -1;
  std::string Text, Stayed;
  // Set before the run, because the question comes up inside Uninstall().
  sim::AnswerMessageBox(idYes);
  Code = Uninstall({}, [&](TUninstallForm& Form) {
    EXPECT_EQ(Form.Page(), upFinished);
    Text = Form.MessageMemo->Text();
    // A hidden memo reads as empty, so the comparison below also checks that the memo is on show.
    Stayed = Form.StayedMemo->Visible() ? Form.StayedMemo->Text() : "";
    EXPECT_TRUE(Form.FinishButton->Enabled());
  });
  // Only the user's files are in the way, so the product still counts as uninstalled: its registry
  // entries go and the copy is started, unlike with ueProductStays.
  EXPECT_EQ(Code, ueUserFilesStay);
  EXPECT_EQ(Text,
            "アンインストールが完了しました。\n\n以下のものは削除せずに残しました。\n"
            "「完了」をクリックして、アンインストーラーを終了して下さい。");
  const std::string Reason = "\n  インストール後に作成されたファイルがあるため残しました。\n";
  // Inner folders come before outer ones, as they are removed. The parent "Zovetria" stays too, as
  // the difference below shows, but gets no line of its own here.
  EXPECT_EQ(Stayed, InstallDir + "Sub\\Deep" + Reason + InstallDir + "Sub" + Reason +
                        "C:\\Program Files\\Zovetria\\Demo" + Reason);
  ASSERT_TRUE(RunCopy());
  EXPECT_EQ(Difference(Before, Machine()),
            (TLines{"+ C/Program Files/Zovetria/", "+ C/Program Files/Zovetria/Demo/",
                    "+ C/Program Files/Zovetria/Demo/Notes.txt", "+ C/Program Files/Zovetria/Demo/Sub/",
                    "+ C/Program Files/Zovetria/Demo/Sub/Deep/", "+ C/Program Files/Zovetria/Demo/Sub/Deep/Save.dat",
                    "+ C/Temp/QMX1.tmp"}));
}

TEST_F(UninstallTest, AFileInUseOrReadOnlyStaysAndKeepsTheProductRegisteredUntilTheNextTry) {
  Install();
  // Two obstacles with two different reasons: Sub.dat is held open by a program, Readme.txt is
  // read-only. Each must be named with its own reason.
  sim::SetFileInUse(InstallDir + "Sub\\Sub.dat", true);
  sim::SetFileReadOnly(InstallDir + "Readme.txt", true);
  ASSERT_TRUE(os::FileDelete(InstallDir + "Sub\\Deep\\Deep.txt"));  // gone before: nothing to say
  CreateSimFolder("C:\\Logs");
  std::string Text, Stayed;
  sim::AnswerMessageBox(idYes);
  EXPECT_EQ(Uninstall({"/LOG=C:\\Logs\\Demo.log"},
                      [&](TUninstallForm& Form) {
                        Text = Form.MessageMemo->Text();
                        Stayed = Form.StayedMemo->Text();
                      }),
            ueProductStays);
  EXPECT_EQ(Text,
            "アンインストールを完了できませんでした。\n\n以下のものを削除できませんでした。"
            "原因を取り除いてから、もう一度アンインストールして下さい。\n"
            "「完了」をクリックして、アンインストーラーを終了して下さい。");
  const std::string Left = "\n  削除できなかったファイルがあるため残しました。\n";
  // Files first, then the folders they keep. Sub stays for Sub.dat and Demo for both files; Deep
  // is not listed, since its only file was gone and the folder could be removed. The reason
  // differs from the one given for files the user made.
  EXPECT_EQ(Stayed, InstallDir + "Readme.txt\n  読み取り専用のため削除しませんでした。\n" + InstallDir +
                        "Sub\\Sub.dat\n  使用中のため削除できませんでした。\n" + InstallDir + "Sub" + Left +
                        "C:\\Program Files\\Zovetria\\Demo" + Left);
  const TLines Log = LinesOf(Read("C:\\Logs\\Demo.log"));
  // A file already gone is logged as missing, but it neither appears in the window nor counts as a
  // failure.
  EXPECT_TRUE(Contains(Log, "なし: " + InstallDir + "Sub\\Deep\\Deep.txt"));
  EXPECT_TRUE(Contains(Log, "残存: " + InstallDir + "Sub\\Sub.dat（使用中のため削除できませんでした。）"));
  // Shortcuts and custom values went; what lets it be uninstalled again stayed.
  EXPECT_FALSE(Exists("C:\\Users\\Hanako\\Desktop\\Demo.lnk"));
  EXPECT_FALSE(sim::RegistryString(os::rrCurrentUser, "Software\\Zovetria\\Demo", "Folder"));
  // These two values are what the next try needs: the command that starts the uninstaller and the
  // folder it works on.
  EXPECT_EQ(sim::RegistryString(os::rrLocalMachine, DemoEntry, "UninstallString"), Uninstaller);
  EXPECT_EQ(sim::RegistryString(os::rrLocalMachine, "SOFTWARE\\Zovetria\\Demo", "InstallDir"), InstallDir);
  EXPECT_TRUE(Exists(Uninstaller));
  EXPECT_TRUE(CopiesStarted.empty()) << "the uninstaller stays for the next try";

  // Once the program has let go and the attribute is off, a second run removes the rest.
  sim::SetFileInUse(InstallDir + "Sub\\Sub.dat", false);
  sim::SetFileReadOnly(InstallDir + "Readme.txt", false);
  // No /LOG this time: the Demo.log in the difference below is the one the first run wrote.
  EXPECT_EQ(Uninstall({"/S"}), ueRemoved);
  ASSERT_TRUE(RunCopy());
  // Compared with the state before the installation, not with that after the first try, so the two
  // runs together must have removed everything. The copy is QMX1, the first temporary file made,
  // as the first try started none.
  EXPECT_EQ(Difference(Before, Machine()), (TLines{"+ C/Logs/", "+ C/Logs/Demo.log", "+ C/Temp/QMX1.tmp"}));
}

TEST_F(UninstallTest, RefusesWithAClearMessageAndRemovesNothing) {
  const std::string Hint = "\nレジストリが壊れている可能性があります。";
  // Break spoils one thing on a fresh installation; Text is the whole message that must follow.
  const struct {
    const char* Name;
    std::function<void()> Break;
    std::string Text;
  } Cases[] = {
      {"a damaged script",
       [this] {
         std::string Program = Read(Uninstaller);
         // Flipping a bit changes the byte whatever it was and keeps the file's length, so only
         // its contents can give the damage away.
         Program[Program.size() / 2] ^= 0x20;
         WriteSimFile(Uninstaller, Program);
       },
       "アンインストールできません。\n\nアンインストール情報が壊れています。"},
      {"a damaged pack table",
       [this] {
         std::string Program = Read(Uninstaller);
         Program[Program.size() - 40] ^= 0x20;  // a name byte after its end: the entry reads back whole
         WriteSimFile(Uninstaller, Program);
       },
       "アンインストールできません。\n\nアンインストール情報が壊れています。"},
      {"no script", [this] { WriteSimFile(Uninstaller, ""); },
       "アンインストールできません。\n\nアンインストール情報が見つかりません。"},
      {"the Windows folder",
       [] { sim::SetRegistryString(os::rrLocalMachine, "SOFTWARE\\Zovetria\\Demo", "InstallDir", "c:\\windows"); },
       "アンインストールできません。\n\nインストール先「c:\\windows\\」はシステムのフォルダです。" + Hint},
      {"inside the Windows folder",
       [] {
         // A folder at any depth below Windows is refused, whereas of Program Files only the
         // folder itself is, as products are installed below it.
         sim::SetRegistryString(os::rrLocalMachine, "SOFTWARE\\Zovetria\\Demo", "InstallDir", "C:\\Windows\\Demo\\");
       },
       "アンインストールできません。\n\nインストール先「C:\\Windows\\Demo\\」はシステムのフォルダです。" + Hint},
      {"Program Files itself",
       [] {
         sim::SetRegistryString(os::rrLocalMachine, "SOFTWARE\\Zovetria\\Demo", "InstallDir", "C:\\Program Files\\");
       },
       "アンインストールできません。\n\nインストール先「C:\\Program Files\\」はシステムのフォルダです。" + Hint},
      {"a drive root",
       [] { sim::SetRegistryString(os::rrLocalMachine, "SOFTWARE\\Zovetria\\Demo", "InstallDir", "C:\\"); },
       "アンインストールできません。\n\nインストール先「C:\\」はドライブのルートです。" + Hint},
      {"a climb out",
       [this] {
         // The three ".." take away Demo, Zovetria and Program Files, which leads to C:\Windows\.
         // The message calls the path invalid rather than a system folder, so the climb itself is
         // what is refused.
         sim::SetRegistryString(os::rrLocalMachine, "SOFTWARE\\Zovetria\\Demo", "InstallDir",
                                InstallDir + "..\\..\\..\\Windows\\");
       },
       "アンインストールできません。\n\nインストール先「" + InstallDir + "..\\..\\..\\Windows\\」が不正です。" + Hint},
      {"another product's folder",
       [] {
         // Neither a system folder nor a root, and well formed: it is refused only because the
         // running Uninst.exe is not in it. Otherwise a wrong registry value would turn the
         // removal on another product.
         sim::SetRegistryString(os::rrLocalMachine, "SOFTWARE\\Zovetria\\Demo", "InstallDir",
                                "C:\\Program Files\\Other\\");
       },
       "アンインストールできません。\n\nインストール先「C:\\Program Files\\Other\\」は、"
       "このアンインストーラーのあるフォルダではありません。" +
           Hint},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The test framework has called SetUp() before the first case and calls TearDown() after the
    // last, so each round begins with TearDown() to keep the calls in pairs. Each case thus has a
    // machine and a message list of its own.
    TearDown();
    SetUp();
    Install();
    C.Break();
    // Taken after Break(), so that the damage itself is no difference.
    const TLines Installed = Machine();
    EXPECT_EQ(Uninstall({}), ueNotRemoved);
    // An ASSERT_, since the next line reads the first box and there must be one.
    ASSERT_EQ(Boxes(), TLines{C.Text});
    EXPECT_EQ(sim::MessageBoxes()[0].Flags, unsigned(mbOk | mbIconError));
    EXPECT_TRUE(Difference(Installed, Machine()).empty());
    EXPECT_TRUE(CopiesStarted.empty());
    // Without a window nothing shows; the exit code says it.
    EXPECT_EQ(Uninstall({"/S"}), ueNotRemoved);
    // Still the one box of the first run: the silent one added none.
    EXPECT_EQ(Boxes().size(), 1u);
  }
}

TEST_F(UninstallTest, OneUninstallerPerProductAndNoneWhileItsInstallerRuns) {
  Install();
  const TLines Installed = Machine();
  // Stands for another uninstaller of the same product that is already running.
  sim::HoldMutexElsewhere("ZOVETRIAUNINSTALL_DEMO");
  EXPECT_EQ(Uninstall({}), ueBusy);
  EXPECT_TRUE(sim::MessageBoxes().empty()) << "the other one is on the screen";
  // Drops the first mutex, so that the second refusal can come only from the installer's.
  sim::ResetProcess();
  sim::HoldMutexElsewhere("ZOVETRIAINSTALL_DEMO");
  EXPECT_EQ(Uninstall({}), ueBusy);
  // The exit code is the same as before, but this time there is a message, because the user has to
  // close the installer.
  EXPECT_EQ(Boxes(), TLines{"「デモ」のインストーラーが実行中です。\nインストーラーを終了してから、もう一度アンインスト"
                            "ールして下さい。"});
  // Compared once at the end, which covers both refused runs.
  EXPECT_TRUE(Difference(Installed, Machine()).empty());
}

TEST_F(UninstallTest, TheQuestionComesFirstAndNoKeepsEverything) {
  Install();
  const TLines Installed = Machine();
  // The answer No must end the run before the form is created; FormShown would turn true if
  // RunForm were reached.
  sim::AnswerMessageBox(idNo);
  bool FormShown = false;
  EXPECT_EQ(Uninstall({}, [&](TUninstallForm&) { FormShown = true; }), ueCancelled);
  EXPECT_FALSE(FormShown);
  ASSERT_EQ(Boxes(), TLines{Question});
  EXPECT_EQ(sim::MessageBoxes()[0].Caption, Caption);
  EXPECT_EQ(sim::MessageBoxes()[0].Flags, unsigned(mbYesNo | mbIconQuestion));
  EXPECT_TRUE(Difference(Installed, Machine()).empty());
  // A cancelled run must let go of its mutex as well, or the next try would find the product busy.
  EXPECT_EQ(sim::ProcessCalls().back(), "ReleaseNamedMutex 100");

  // The same installation is used again, which works only because No left everything in place.
  sim::AnswerMessageBox(idYes);
  std::string Text;
  EXPECT_EQ(Uninstall({},
                      [&](TUninstallForm& Form) {
                        EXPECT_EQ(Form.Caption(), Caption);
                        // RunForm is called after the removal, so the form is seen in its final
                        // state: the bar full, its panel hidden again and no list of things that
                        // stayed.
                        EXPECT_EQ(Form.ProgressBar->Position(), 100);
                        EXPECT_FALSE(Form.ProgressPanel->Visible());
                        EXPECT_FALSE(Form.StayedMemo->Visible());
                        Text = Form.MessageMemo->Text();
                        // Starts as false, so that true can only come from the handler.
                        bool CanClose = false;
                        Form.FormCloseQuery(&Form, CanClose);
                        EXPECT_TRUE(CanClose) << "closing is refused only while removing";
                      }),
            ueRemoved);
  // The third line break ends an empty line: in the other results the sentence about what stayed
  // stands there.
  EXPECT_EQ(Text, "アンインストールが完了しました。\n\n\n「完了」をクリックして、アンインストーラーを終了して下さい。");
}

TEST_F(UninstallTest, AnUnusableCommandLineOrLogRemovesNothing) {
  Install();
  const TLines Installed = Machine();
  // No answer is set for any of these runs: they must end before the question is asked.
  EXPECT_EQ(Uninstall({"/Q"}), ueNotRemoved);
  EXPECT_EQ(Boxes(), TLines{"「/Q」は使用できないオプションです。\n\n使用できるオプション：/S、/LOG=ファイル名"});
  EXPECT_EQ(Uninstall({"/LOG=C:\\No such folder\\Demo.log"}), ueNotRemoved);
  EXPECT_EQ(Boxes().back(), "ログファイル「C:\\No such folder\\Demo.log」を作成できません。");
  // The options are written in small letters here and still count: /s keeps the run silent, and
  // /log leads to the same refusal as above.
  EXPECT_EQ(Uninstall({"/s", "/log=C:\\No such folder\\Demo.log"}), ueNotRemoved);
  // The two boxes are those for /Q and for the log with a window; neither a question nor a message
  // from the silent run is among them.
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_TRUE(Difference(Installed, Machine()).empty());
}

TEST_F(UninstallTest, AnUpdateKeepsTheOlderScriptSoTheFilesOfBothVersionsGo) {
  // Version 1.0 has Old.txt, version 2.0 New.txt instead. (A size in a
  // file record has two digits at least.)
  const std::vector<TProductFile> Version1 = {{"Demo.exe", "<INSTALLDIR>Demo.exe", "MZ version one"},
                                              {"Old.txt", "<INSTALLDIR>Sub\\Old.txt", "an old text file"}};
  const std::vector<TProductFile> Version2 = {{"Demo.exe", "<INSTALLDIR>Demo.exe", "MZ version two"},
                                              {"New.txt", "<INSTALLDIR>New\\New.txt", "a new text file"}};
  // Replaces the sample files from SetUp(), and has to come before Install(), which packs the
  // script.
  UseFiles(Version1);
  PutSelfExtractPack(Version1);
  Install();
  // The state before version 1.0. The last comparison goes back to it, so that the files of both
  // versions have to be gone.
  const TLines Clean = Before;

  // Entries 6 and 7 of the header are the version, "1" and "0" so far; this makes it 2.0, as the
  // question below shows.
  Header[6] = "2";
  UseFiles(Version2);
  // Must be in Records before Script() is called below, since that copies them into the new pack.
  Records.insert(Records.begin() + 1, "D:<INSTALLDIR>New\\");
  PutSelfExtractPack(Version2);
  sim::SetModuleFileName("C:\\Setup\\Setup.exe");
  MainEntries = {{"Uninst.exe", MakePack({{"Setup.dat", Script()}})}};
  Start();
  // False although version 1.0 is found: the user is asked about an update instead, and the folder
  // of the old version becomes UpdateDir.
  EXPECT_FALSE(InstData->RunExistingUninstaller(true));
  EXPECT_EQ(Boxes().back(), "「デモ」のバージョン1.0がインストールされています。\nバージョン2.0に更新しますか？");
  EXPECT_EQ(InstData->UpdateDir, InstallDir);
  // The form from Start() was made before UpdateDir was set, so it is replaced by one created
  // afterwards. Install() cannot be used here, as it goes straight from Start() to the
  // installation.
  delete InstallForm;
  Application->CreateForm(InstallForm);
  InstallForm->Show();
  InstallForm->StartInstall();
  sim::RunIdle();
  ASSERT_EQ(Page(), "インストールが完了しました。" + FinishLines);
  EXPECT_EQ(Read(InstallDir + "Demo.exe"), "MZ version two");
  EXPECT_TRUE(Exists(InstallDir + "New\\New.txt"));
  // The update leaves the old version's file in place. Version 2.0's script does not name it, so
  // the older script, kept beside the new one, is needed to remove it.
  EXPECT_TRUE(Exists(InstallDir + "Sub\\Old.txt"));
  EXPECT_TRUE(Exists(InstallDir + "Uninst1.pak"));
  delete InstallForm;
  InstallForm = nullptr;
  delete InstData;
  InstData = nullptr;

  EXPECT_EQ(Uninstall({"/S"}), ueRemoved);
  ASSERT_TRUE(RunCopy());
  // Old.txt, New.txt, their folders and Uninst1.pak are all gone: had only the script of version
  // 2.0 been used, Old.txt would still hold Sub and the folders above it.
  EXPECT_EQ(Difference(Clean, Machine()), (TLines{"+ C/Temp/QMX1.tmp"}));
}

}  // namespace
