// oxpack under faults, as an unlucky user meets them: Ctrl-C or a kill in
// the middle of a command, a full disk, files past the 2 GiB a pack holds, a
// folder where a file belongs. In every case the command fails with a line
// that says what happened, and nothing is lost: every file is as it was, and
// no temporary file stays beside them or in the temporary folder.

#include "TestData.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Every file and folder below Dir, by relative name, with the files' bytes.
std::map<std::string, std::string> Snapshot(const fs::path& Dir) {
  std::map<std::string, std::string> Files;
  for (const auto& Entry : fs::recursive_directory_iterator(Dir)) {
    const std::string Name = fs::relative(Entry.path(), Dir).string();
    Files[Name] = Entry.is_regular_file() ? ReadFile(Entry.path()) : "<folder>";
  }
  return Files;
}

// The names that changed from Before to After, appeared or went; "" when
// none did. Within the folder MayAppear (one the command makes) only whole
// files of the same name as one before may be.
std::string Changes(const std::map<std::string, std::string>& Before, const std::map<std::string, std::string>& After,
                    const std::string& MayAppear) {
  std::string Changed;
  for (const auto& [Name, Bytes] : After) {
    const fs::path Path(Name);
    if (!MayAppear.empty() && Name == MayAppear) continue;
    if (!MayAppear.empty() && Path.parent_path() == MayAppear) {
      const auto Original = Before.find(Path.filename().string());
      if (Original == Before.end() || Original->second != Bytes) Changed += " " + Name;
      continue;
    }
    const auto Was = Before.find(Name);
    if (Was == Before.end() || Was->second != Bytes) Changed += " " + Name;
  }
  for (const auto& Entry : Before)
    if (After.count(Entry.first) == 0) Changed += " " + Entry.first + " (gone)";
  return Changed;
}

// "%NAME" is NAME in the case's folder, "#NAME" in the folder of the files
// too large to copy for each case.
std::vector<std::string> Expand(const std::vector<std::string>& Args, const fs::path& Dir, const fs::path& Huge) {
  std::vector<std::string> Expanded;
  for (const std::string& Arg : Args) {
    const size_t At = Arg.find_first_of("%#");
    Expanded.push_back(At == std::string::npos
                           ? Arg
                           : Arg.substr(0, At) + ((Arg[At] == '%' ? Dir : Huge) / Arg.substr(At + 1)).string());
  }
  return Expanded;
}

struct TFaultCase {
  const char* What;
  std::vector<std::string> Args;
  long FileSizeLimit;     // 0: no full disk
  int Signal;             // 0: none
  const char* Watch;      // where the signal waits for the temporary file, in the case's folder
  const char* Message;    // in what the tool says
  const char* MayAppear;  // a folder the command makes before it fails, or ""
};

TEST(OxpackFaults, NothingIsLostAndEachFailureSaysWhatHappened) {
  // Each case starts from a copy of this folder: a pack of two files stored
  // plain (so copying it takes a while), two other packs, a folder and an
  // empty temporary folder.
  TTempDir Template;
  WriteFile(Template / "text.txt", TextData(3000000));
  WriteFile(Template / "big.bin", RandomData(5000000, 3));
  WriteFile(Template / "small.txt", "small");
  fs::create_directory(Template / "d");
  fs::create_directory(Template / "tmp");
  ASSERT_EQ(RunTool({"create", "-m", "store", Template / "p.pak", Template / "text.txt", Template / "big.bin"}).Exit,
            0);
  ASSERT_EQ(RunTool({"create", Template / "r.pak", Template / "small.txt"}).Exit, 0);
  // Many entries to extract: whenever the signal comes, one is still ahead.
  std::vector<std::string> Many = {"create", "-m", "store", Template / "e.pak"};
  for (int I = 0; I < 8; ++I) {
    WriteFile(Template / ("e" + std::to_string(I)), RandomData(1000000, unsigned(I)));
    Many.push_back(Template / ("e" + std::to_string(I)));
  }
  ASSERT_EQ(RunTool(Many).Exit, 0);
  // Past the 2 GiB of a pack together, holes that take no disk.
  TTempDir Huge;
  for (const char* Name : {"h1", "h2"}) {
    WriteFile(Huge / Name, "");
    fs::resize_file(Huge / Name, 1500000000);
  }
  // Within a pack's sizes, yet its LZ stream could pass them.
  WriteFile(Huge / "h3", "");
  fs::resize_file(Huge / "h3", 2000000000);

  const TFaultCase Cases[] = {
      {"Ctrl-C during create", {"create", "%q.pak", "%text.txt", "%big.bin"}, 0, SIGINT, "", "interrupted", ""},
      {"kill during add", {"add", "%p.pak", "more.txt=%text.txt"}, 0, SIGTERM, "", "interrupted", ""},
      {"Ctrl-C during delete", {"delete", "%p.pak", "text.txt"}, 0, SIGINT, "", "interrupted", ""},
      {"Ctrl-C during copy to a new pack", {"copy", "%q.pak", "%p.pak", "big.bin"}, 0, SIGINT, "", "interrupted", ""},
      {"hang-up during copy", {"copy", "%r.pak", "%p.pak", "big.bin"}, 0, SIGHUP, "", "interrupted", ""},
      {"Ctrl-C during extract", {"extract", "%e.pak", "-C", "%out"}, 0, SIGINT, "out", "interrupted", "out"},
      {"Ctrl-C during compress", {"compress", "--codec", "1", "%big.bin", "%z"}, 0, SIGINT, "", "interrupted", ""},
      {"full disk: create", {"create", "%q.pak", "%big.bin"}, 1 << 20, 0, "", "File too large", ""},
      {"full disk: create stored",
       {"create", "-m", "store", "%q.pak", "%big.bin"},
       1 << 20,
       0,
       "",
       "cannot add " /* the file */,
       ""},
      {"full disk: add", {"add", "%p.pak", "%small.txt"}, 1 << 20, 0, "", "cannot write a working copy of ", ""},
      {"full disk: extract", {"extract", "%p.pak", "-C", "%out"}, 1 << 20, 0, "", "File too large", "out"},
      {"full disk: compress", {"compress", "--codec", "0", "%big.bin", "%z"}, 1 << 20, 0, "", "File too large", ""},
      {"past 2 GiB: create", {"create", "%q.pak", "#h1", "#h2"}, 0, 0, "", "split them over several packs", ""},
      {"past 2 GiB: add", {"add", "%p.pak", "#h1", "#h2"}, 0, 0, "", "split them over several packs", ""},
      {"past 2 GiB: compress", {"compress", "--codec", "0", "#h3", "%z"}, 0, 0, "",
       "its codec 0 stream could pass the 2147483647 bytes", ""},
      {"folder as an entry", {"create", "%q.pak", "%d"}, 0, 0, "", "d is a folder, not a file", ""},
      {"folder as an entry to add", {"add", "%p.pak", "n=%d"}, 0, 0, "", "d is a folder, not a file", ""},
      {"folder as the pack", {"add", "%d", "%small.txt"}, 0, 0, "", "d is a folder, not a file", ""},
      {"folder as the source pack", {"copy", "%q.pak", "%d", "x"}, 0, 0, "", "d is a folder, not a file", ""},
      {"folder as the input", {"compress", "--codec", "1", "%d", "%z"}, 0, 0, "", "d is a folder, not a file", ""},
      {"folder as the output",
       {"compress", "--codec", "1", "%text.txt", "%d"},
       0,
       0,
       "",
       "d is a folder, not a file",
       ""},
  };
  for (const TFaultCase& C : Cases) {
    SCOPED_TRACE(C.What);
    std::unique_ptr<TTempDir> Dir;
    std::map<std::string, std::string> Before;
    TToolResult Result;
    // A tool that ended well before the signal reached it (a fast machine,
    // a busy watcher) shows nothing of the case: it runs again on a fresh copy.
    for (int Try = 0; Try < 5; ++Try) {
      Dir = std::make_unique<TTempDir>();
      fs::copy(Template.Path(), Dir->Path(), fs::copy_options::recursive);
      Before = Snapshot(Dir->Path());
      TToolFault Fault;
      Fault.FileSizeLimit = C.FileSizeLimit;
      Fault.Signal = C.Signal;
      Fault.Watch = Dir->Path() / C.Watch;
      Fault.TempFolder = Dir->Path() / "tmp";
      if (C.Signal != 0) fs::create_directories(Fault.Watch);
      Result = RunToolWithFault(Expand(C.Args, Dir->Path(), Huge.Path()), Fault);
      if (C.Signal == 0 || Result.Signal != 0 || Result.Exit != 0) break;
    }

    if (C.Signal != 0) {
      EXPECT_EQ(Result.Signal, C.Signal) << Result.Err;
    } else {
      EXPECT_EQ(Result.Exit, 1) << Result.Err;
    }
    EXPECT_NE(Result.Err.find(C.Message), std::string::npos) << Result.Err;
    for (const char* Misleading : {"cannot read", "Input/output error", "damaged"})
      EXPECT_EQ(Result.Err.find(Misleading), std::string::npos) << Result.Err;
    EXPECT_EQ(Changes(Before, Snapshot(Dir->Path()), C.MayAppear), "");
  }
}

// Found by a fault campaign: a pack its owner made read-only was called
// damaged by add. (Permissions do not hold for root, which writes anyway.)
TEST(OxpackFaults, AReadOnlyPackIsCalledReadOnly) {
  TTempDir Dir;
  WriteFile(Dir / "a.txt", "a");
  ASSERT_EQ(RunTool({"create", Dir / "p.pak", Dir / "a.txt"}).Exit, 0);
  fs::permissions(Dir / "p.pak", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (access((Dir / "p.pak").c_str(), W_OK) == 0) GTEST_SKIP() << "running as root: a read-only file is writable";
  const std::string Pack = ReadFile(Dir / "p.pak");
  TToolResult Result = RunTool({"add", Dir / "p.pak", "b.txt=" + Dir / "a.txt"});
  EXPECT_EQ(Result.Exit, 1);
  EXPECT_NE(Result.Err.find("cannot write " + Dir / "p.pak" + ": Permission denied"), std::string::npos) << Result.Err;
  EXPECT_EQ(ReadFile(Dir / "p.pak"), Pack);
  fs::permissions(Dir / "p.pak", fs::perms::none);
  Result = RunTool({"list", Dir / "p.pak"});
  EXPECT_NE(Result.Err.find("cannot read " + Dir / "p.pak" + ": Permission denied"), std::string::npos) << Result.Err;
  EXPECT_EQ(ListDir(Dir.Path()), (std::vector<std::string>{"a.txt", "p.pak"}));
}

}  // namespace
