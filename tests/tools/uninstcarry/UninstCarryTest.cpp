// Carrying a product's script in its uninstaller: the pack lands where the
// installer's self-extracting stream reads it back, carrying again replaces
// it, and a file that cannot carry one is refused; the tool writes the
// result whole or not at all.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "PeImage.h"
#include "PeResource.h"
#include "Sfxstream.h"
#include "TestFolder.h"
#include "UninstCarry.h"

namespace {

using TBytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector and no failure here, so callers must notice
// it themselves, as the first test does with its check for an empty program.
TBytes ReadBytes(const std::string& Path) {
  std::ifstream In(std::filesystem::u8path(Path), std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(In), {});
}

// The stream is a temporary, closed at the end of the statement, so the bytes are on disk before a
// tool is started on them. A failed write is not reported.
void WriteBytes(const std::string& Path, const TBytes& Bytes) {
  std::ofstream(std::filesystem::u8path(Path), std::ios::binary)
      .write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
}

TBytes Text(const std::string& Text) { return TBytes(Text.begin(), Text.end()); }

// Where the installer's stream finds the carried pack.
int64_t PayloadOffset(const TBytes& File) {
  return ExecutableImageEnd([&](int64_t Offset, void* Buffer, size_t Count) {
    // A range that passes the end is refused whole, never copied in part. The sign is tested first
    // because a negative Offset cast to size_t would become a huge number, and adding Count could
    // wrap it back into range.
    if (Offset < 0 || size_t(Offset) + Count > File.size()) return false;
    std::memcpy(Buffer, File.data() + Offset, Count);
    return true;
  });
}

TEST(UninstCarry, ThePackFollowsTheImageAndCarryingAgainReplacesIt) {
  const TBytes Program = ReadBytes(UNINSTCARRY_PROGRAM);
  ASSERT_FALSE(Program.empty());
  TBytes Once, Twice;
  std::string Error;
  ASSERT_TRUE(CarryScript(Program, Text("first script pack"), Once, Error)) << Error;
  // The pack must start exactly where the program's file ended, with no padding between.
  ASSERT_EQ(PayloadOffset(Once), int64_t(Program.size()));
  // The image is kept but for its checksum, which now counts the pack too.
  TPeHeaders Headers;
  ASSERT_TRUE(ReadPeHeaders(Program, Headers, Error));
  // The headers read from Program serve both copies, as the carried file begins with the same
  // image and so has its checksum field at the same offset. Zeroing that field in both leaves any
  // other changed byte to fail the comparison.
  TBytes Image(Once.begin(), Once.begin() + std::ptrdiff_t(Program.size())), Original = Program;
  for (TBytes* Bytes : {&Image, &Original}) PePut32(*Bytes, Headers.CheckSumOffset(), 0);
  EXPECT_TRUE(Image == Original);
  EXPECT_EQ(TBytes(Once.begin() + std::ptrdiff_t(Program.size()), Once.end()), Text("first script pack"));

  // Carrying starts from Once, which already holds the 17 bytes of the first pack. Replacing them
  // gives Program.size() + 6, the length of "second"; appending after them would give
  // Program.size() + 23.
  ASSERT_TRUE(CarryScript(Once, Text("second"), Twice, Error)) << Error;
  EXPECT_EQ(Twice.size(), Program.size() + 6);
  EXPECT_EQ(TBytes(Twice.begin() + std::ptrdiff_t(Program.size()), Twice.end()), Text("second"));
  // The checksum covers what is appended: doing it again changes nothing.
  TBytes Again = Twice;
  ASSERT_TRUE(PeUpdateChecksum(Again, Error));
  EXPECT_EQ(Again, Twice);
}

TEST(UninstCarry, RefusesWhatCannotCarryAScript) {
  const TBytes Program = ReadBytes(UNINSTCARRY_PROGRAM);
  TPeHeaders Headers;
  std::string Error;
  ASSERT_TRUE(ReadPeHeaders(Program, Headers, Error));
  // Sixteen zero bytes stand in for a signature, and the certificate directory entry is pointed at
  // them: first their file offset, which is the old size, then their length. No valid signature is
  // needed for the refusal.
  TBytes Signed = Program;
  Signed.resize(Signed.size() + 16);
  PePut32(Signed, Headers.DirectoryEntryOffset(PeDirectoryCertificate), uint32_t(Program.size()));
  PePut32(Signed, Headers.DirectoryEntryOffset(PeDirectoryCertificate) + 4, 16);
  const struct {
    const char* Name;
    TBytes Uninstaller;
    TBytes Pack;
    const char* Error;
  } Cases[] = {
      {"no program", Text("MZ but no more"), Text("pack"), "the uninstaller is no Windows program: "},
      {"a signed program", Signed, Text("pack"),
       "the uninstaller is signed: carry the script first, then sign the result"},
      {"an empty pack", Program, {}, "the script pack is empty"},
  };
  for (const auto& C : Cases) {
    TBytes Out;
    // Cleared so that a message left by the case before cannot satisfy this one.
    Error.clear();
    EXPECT_FALSE(CarryScript(C.Uninstaller, C.Pack, Out, Error)) << C.Name;
    // rfind from position 0 can match only at the start, so C.Error is a required beginning. The
    // first case needs this, as its message goes on with a reason after the colon.
    EXPECT_EQ(Error.rfind(C.Error, 0), 0u) << C.Name << ": " << Error;
  }
}

// The command goes through the shell, so Arguments must bring its own quotes around paths.
// WEXITSTATUS takes the exit code out of the status that system returns.
int Tool(const std::string& Arguments) {
  const std::string Command = std::string("\"") + UNINSTCARRY_TOOL + "\" " + Arguments + " >/dev/null 2>&1";
  return WEXITSTATUS(std::system(Command.c_str()));
}

TEST(UninstCarry, TheToolWritesTheWholeProgramOrNothing) {
  TTestFolder Dir;
  WriteBytes(Dir / "Script.pak", Text("script pack"));
  WriteBytes(Dir / "NoProgram.exe", Text("not a program"));
  const std::string Program = UNINSTCARRY_PROGRAM;
  EXPECT_EQ(Tool("\"" + Program + "\" \"" + (Dir / "Script.pak") + "\" \"" + (Dir / "Uninst.exe") + "\""), 0);
  TBytes Expected, Out = ReadBytes(Dir / "Uninst.exe");
  std::string Error;
  // The expected file comes from calling CarryScript directly on the same inputs, so the tool must
  // add nothing of its own.
  ASSERT_TRUE(CarryScript(ReadBytes(Program), Text("script pack"), Expected, Error));
  EXPECT_TRUE(Out == Expected);

  EXPECT_EQ(Tool("\"" + (Dir / "NoProgram.exe") + "\" \"" + (Dir / "Script.pak") + "\" \"" + (Dir / "Bad.exe") + "\""),
            1);
  EXPECT_EQ(Tool("\"" + Program + "\" \"" + (Dir / "Missing.pak") + "\" \"" + (Dir / "Bad.exe") + "\""), 1);
  EXPECT_EQ(Tool("only one"), 2);
  EXPECT_EQ(Tool("--help"), 0);
  // Both failing runs above were given Bad.exe as their output, so checking once after them covers
  // the bad program and the missing pack.
  EXPECT_FALSE(std::filesystem::exists(Dir / "Bad.exe"));
  EXPECT_FALSE(std::filesystem::exists(Dir / "Bad.exe.part"));
}

}  // namespace
