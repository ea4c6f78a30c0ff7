// Every error a publisher can make, as one table: each names the key or the
// file and its line, and leaves nothing in the output folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Project.h"
#include "QvFixture.h"

namespace {

namespace fs = std::filesystem;

// Takes two lines. The line numbers expected in Cases count on that.
const char* const OneFile = "[[files]]\nsource = \"app.exe\"\n";

// Joins Count copies of Text and puts the number of the copy, from 1, in place of each '#':
// Repeat("V#,", 2) gives "V1,V2,". The table uses it to go one past a limit.
std::string Repeat(const std::string& Text, int Count) {
  std::string Out;
  for (int I = 1; I <= Count; ++I) {
    std::string Item = Text;
    // Searches from the start after each replacement; this ends because the digits put in contain
    // no '#'.
    for (size_t Pos; (Pos = Item.find('#')) != std::string::npos;) Item.replace(Pos, 1, std::to_string(I));
    Out += Item;
  }
  return Out;
}

// One row of the table. Project is the whole text of Project.toml, and Name appears in the trace
// of a failure. Prepare creates the further files a case needs; its default lets a row leave it
// out.
struct TErrorCase {
  const char* Name;
  std::string Project;
  std::vector<std::string> Expected;  // each must be in the message
  std::function<void(const TQvProject&)> Prepare = nullptr;
};

// Builds the rows anew on each call. The expected texts contain line numbers of Project.toml, so a
// line added to ProjectHead, OneFile or a row's text shifts them.
std::vector<TErrorCase> Cases() {
  const std::string Head = ProjectHead();
  return {
      {"EmojiInTheProductName",
       "[product]\nid = \"A\"\nname = \"ゲーム😀\"\n[build]\nsetup = \"" QV_STUB "\"\n" + std::string(OneFile),
       {"Project.toml:3: product.name:", "'😀' (U+1F600) cannot be written in Shift-JIS"}},
      {"NineShortcuts",
       Head + OneFile + Repeat("[[shortcuts]]\nlink = 'L#'\ntarget = 'app.exe'\n", 9),
       {"Project.toml:33: shortcuts[9]:", "at most 8 shortcuts"}},
      {"FiveRegistryValues",
       Head + "registry_key = 'A'\n" + OneFile + "[registry]\n" + Repeat("[[registry.values]]\nname = 'V#'\n", 5),
       {"Project.toml:19: registry.values[5]:", "at most 4 registry values"}},
      {"MissingSourceFile",
       Head + "[[files]]\nsource = \"gone.dll\"\n",
       {"Project.toml:8: files[1].source:", "gone.dll does not exist"}},
      {"NoFileMatchesTheGlob",
       Head + "[[files]]\nsource = \"*.dll\"\n",
       {"Project.toml:8: files[1].source:", "'*.dll' matches no file"}},
      {"FileOfTwoGigabytes",
       Head + OneFile + "[[files]]\nsource = \"big.dat\"\n",
       {"Project.toml:10: files[2].source:", "big.dat is 2147483648 bytes", "below 2 GB"},
       [](const TQvProject& P) {
         // resize_file works only on a file that exists, so an empty one is made first.
         P.File("big.dat", "");
         // 1 << 31 is 2147483648, the smallest size that is no longer below 2 GB.
         fs::resize_file(fs::u8path(P / "big.dat"), uint64_t(1) << 31);  // sparse: nothing is written
       }},
      {"DataPackPastTheFormatsLimit",
       Head + "[install]\nmethod = \"store\"\n[[files]]\nsource = \"big*.dat\"\n",
       {"the data pack would pass 2 GB", "use layout = \"disks\""},
       [](const TQvProject& P) {
         // Each file has 1 GB and passes the limit for a single file. Stored without compression,
         // the two reach 2147483648 bytes together, so only the limit of the pack can stop the
         // build.
         for (const char* Name : {"big1.dat", "big2.dat"}) {
           P.File(Name, "");
           fs::resize_file(fs::u8path(P / Name), uint64_t(1) << 30);
         }
       }},
      {"TwoFilesWithOneDestination",
       Head + OneFile + "[[files]]\nsource = \"other/APP.EXE\"\ndestination = '<installdir>'\n",
       {"Project.toml:10: files[2].source:", "both go to <INSTALLDIR>APP.EXE", "Project.toml:7: files[1]"},
       [](const TQvProject& P) { P.File("other/APP.EXE", "x"); }},
      {"UnknownKey",
       Head + OneFile + "[[shortcuts]]\nlnk = 'a'\ntarget = 'app.exe'\n",
       {"Project.toml:10: shortcuts[1].lnk: unknown key; did you mean 'link'?"}},
      {"UnknownTable",
       Head + OneFile + "[registy]\n",
       {"Project.toml:9: registy: unknown key; did you mean 'registry'?"}},
      {"TomlSyntax", Head + "[[files]\n", {"Project.toml:7:"}},
      {"ShortcutToAFileNotInstalled",
       Head + OneFile + "[[shortcuts]]\nlink = 'a'\ntarget = 'Help.chm'\n",
       {"Project.toml:11: shortcuts[1].target:", "<INSTALLDIR>Help.chm is not a file the installer installs"}},
      {"ProgramToRunNotInstalled",
       Head + OneFile + "[run]\nprogram = '<INSTALLDIR>Game.exe'\n",
       {"Project.toml:10: run.program:", "is not a file the installer installs"}},
      {"UnknownPathMacro",
       Head + "[[files]]\nsource = \"app.exe\"\ndestination = '<PROGRAMFILE>App\\'\n",
       {"Project.toml:9: files[1].destination:", "'<PROGRAMFILE>' is not a path macro"}},
      {"UnknownMethod",
       Head + "[[files]]\nsource = \"app.exe\"\nmethod = \"zip\"\n",
       {"Project.toml:9: files[1].method:", "use one of \"store\", \"quorrel\", \"brenvik\", \"auto\""}},
      {"DisksWithoutASize",
       Head + OneFile + "[install]\nlayout = \"disks\"\n",
       {"install.disk_size: is required with layout \"disks\""}},
      {"EmojiInTheLicence",
       Head + OneFile + "[wizard]\nlicense = \"License.txt\"\n",
       {"License.txt:2: character 3:", "'🎮' (U+1F3AE)"},
       [](const TQvProject& P) { P.File("License.txt", "第一条\r\n本品🎮は\r\n"); }},
      {"TextNeitherUtf8NorShiftJis",
       Head + OneFile + "[wizard]\nreadme = \"Readme.txt\"\n",
       {"Readme.txt:2: the text is neither UTF-8 nor Shift-JIS"},
       [](const TQvProject& P) { P.File("Readme.txt", "ok\n\x82\xA0\xFF\xFF\n"); }},
      {"WaveDashNamesItsShiftJisForm",
       Head + "publisher = \"A〜B\"\n" + OneFile,
       {"product.publisher:", "'〜' (U+301C) cannot be written in Shift-JIS; write '～' instead"}},
      {"PictureOfAnotherFormat",
       Head + OneFile + "[wizard]\npicture = \"Side.png\"\n",
       {"Side.png is neither a BMP nor a JPEG picture"},
       [](const TQvProject& P) { P.File("Side.png", "\x89PNG\r\n\x1A\n"); }},
      {"MissingReadme",
       Head + OneFile + "[wizard]\nreadme = \"Readme.txt\"\n",
       {"Project.toml:10: wizard.readme:", "Readme.txt does not exist"}},
      {"MissingSetupStub",
       "[product]\nid = \"A\"\nname = \"B\"\n[build]\nsetup = \"nowhere/Setup.exe\"\n" + std::string(OneFile),
       {"Project.toml:5: build.setup:", "Setup.exe does not exist"}},
      {"SignWithoutAKey", Head + OneFile + "[sign]\n", {"Project.toml:9: sign: needs a PKCS#12 file"}},
      {"SignWithTwoKinds",
       Head + OneFile + "[sign]\npkcs12 = \"a.p12\"\nkey = \"a.key\"\n",
       {"Project.toml:10: sign.pkcs12: and certificate and key exclude each other"}},
      {"SignKeyWithoutItsCertificate",
       Head + OneFile + "[sign]\nkey = \"a.key\"\n",
       {"Project.toml:10: sign.certificate: is required with sign.key"}},
      {"SignTimestampNotAUrl",
       Head + OneFile + "[sign]\npkcs12 = \"a.p12\"\ntimestamp = \"timestamp.example\"\n",
       {"Project.toml:11: sign.timestamp: must be an http:// or https:// URL"}},
      {"SignKeyFileMissing",
       Head + OneFile + "[sign]\npkcs12 = \"keys/a.p12\"\n",
       {"Project.toml:10: sign.pkcs12:", "a.p12 does not exist"}},
      {"VersionAsANumber", Head + "version = 1.5\n" + OneFile, {"Project.toml:7: product.version:", "\"1.10\""}},
      // Found by fuzz_project_loader: the TOML parser reached undefined
      // behaviour on "い" where white space may stand.
      {"JapaneseOutsideQuotes", Head + OneFile + "い = 'x'\n", {"Project.toml:9:", "outside a quoted string"}},
      // Found by fuzz_project_loader: the same, on the character after a
      // backslash in a multi-line string.
      {"BackslashBeforeJapanese",
       Head + OneFile + "[run]\ncaption = \"\"\"\\い\"\"\"\n",
       {"Project.toml:10:", "a backslash before a character beyond ASCII starts no escape"}},
      // Found by fuzz_project_loader: the same, on a character that a value
      // starting with a digit or a sign is scanned ahead to.
      {"JapaneseScannedFromANumber",
       Head + OneFile + "[run]\ncaption = 2\"あ\"\n",
       {"Project.toml:10:", "a character beyond ASCII in a number, a date or a time"}},
      {"JapaneseScannedFromASign",
       Head + OneFile + "[install]\ndisk_size = +'a、'\n",
       {"Project.toml:10:", "a character beyond ASCII in a number, a date or a time"}},
  };
}

TEST(Errors, EachNamesTheKeyOrFileAndWritesNothing) {
  // Each case gets a new project folder, so files made by one Prepare cannot hide the error
  // another case expects.
  for (const TErrorCase& Case : Cases()) {
    SCOPED_TRACE(Case.Name);
    TQvProject P;
    // Most rows install app.exe through OneFile. It has to exist, or they would fail with a
    // missing source and not with their own error.
    P.File("app.exe", "MZ");
    // An empty std::function throws when it is called, so rows without Prepare are skipped here.
    if (Case.Prepare) Case.Prepare(P);
    const std::string Project = P.Write(Case.Project);
    // The command below gives the bare name Project.toml, which is found only from inside this
    // folder.
    fs::current_path(fs::u8path(P.Root()));  // messages name the project as given
    const TQvRun Run = RunQv({"build", "Project.toml", "-o", P / "out"});
    EXPECT_EQ(Run.Code, 1);
    for (const std::string& Part : Case.Expected) EXPECT_NE(Run.Err.find(Part), std::string::npos) << Run.Err;
    // Exactly one line break: neither a message spread over several lines nor a second error after
    // the first is accepted.
    EXPECT_EQ(std::count(Run.Err.begin(), Run.Err.end(), '\n'), 1) << "one line: " << Run.Err;
    // Even the output folder itself must not have been created.
    EXPECT_FALSE(fs::exists(fs::u8path(P / "out"))) << "nothing is written";
  }
  // The working directory belongs to the whole process. Without this it would stay in the folder
  // of the last case, whose TQvProject no longer exists, and later tests would start there.
  fs::current_path(fs::temp_directory_path());
}

// Text beyond ASCII where TOML allows it, in every kind of string and in
// comments, with the quotes and escapes that could hide a string's end.
TEST(Errors, JapaneseInStringsAndCommentsIsNoError) {
  TQvProject P;
  P.File("app.exe", "MZ");
  // Each line has something that could mislead a search for the end of a string: an escaped quote
  // before い, a lone quote in a comment, a backslash in a literal string, where it escapes
  // nothing, and quotes inside and at the end of a multi-line string.
  const std::string Project = P.Write(ProjectHead() +
                                      "publisher = \"工房 \\\" い\"  # 「コメント」 \"\n"
                                      "registry_key = '組立\\い'\n"
                                      "[wizard]\n"
                                      "# い、。\n"
                                      "[run]\n"
                                      "caption = \"\"\"起動\"\"い\"\"\"\"\n"
                                      "program = '''<INSTALLDIR>app.exe'''\n" +
                                      OneFile);
  // Calls the loader directly, as the values it returns are what counts here and no installer is
  // needed.
  const TProject Loaded = LoadProject(Project);
  EXPECT_EQ(Loaded.Publisher, "工房 \" い");
  // As a Windows editor saves it: with a byte-order mark before the first line.
  const TProject Marked = LoadProject(P.Write("\xEF\xBB\xBF" + ProjectHead() + OneFile));
  // Had the mark been taken as part of the first line, the tables after it would not load with
  // these values.
  EXPECT_EQ(Marked.Id, "QV_TEST");
  EXPECT_EQ(Marked.Name, "試験");
  // The single-quoted string keeps its backslash; the same character after a backslash in a """
  // string is the error BackslashBeforeJapanese.
  EXPECT_EQ(Loaded.RegistryKey, "組立\\い");
  // The value ends in four quotes: the last three close the string and the one before them belongs
  // to the text. The pair in the middle is too short to close it.
  EXPECT_EQ(Loaded.RunCaption, "起動\"\"い\"");
}

// The parser asks whether the first character a line-ending backslash
// leaves is white space, by the table that fails on "あ" and "「": the
// line goes on with whatever text follows.
TEST(Errors, ALineEndingBackslashMayLeaveAnyText) {
  // A backslash at the end of a line removes itself, the line break and all white space up to the
  // next text. In the second case two blanks, three line breaks and a tab go, and later a lone
  // line break before 、. In the third, U+3000 stays, since TOML counts only blank and tab as white
  // space. The last has a CR LF line break and a character of four UTF-8 bytes.
  const struct {
    // The raw TOML text between the triple quotes; "\\" in the C++ source is one backslash there.
    const char* Caption;
    const char* Expected;
  } Cases[] = {
      {"\\\n  あいう", "あいう"},
      {"起動\\  \n\n\t「説明」\\\n、", "起動「説明」、"},
      {"\\\n\u3000全角の空白", "\u3000全角の空白"},
      {"a\\\r\n😀", "a😀"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Caption);
    TQvProject P;
    P.File("app.exe", "MZ");
    const std::string Project = P.Write(ProjectHead() + OneFile + "[run]\ncaption = \"\"\"" + Case.Caption +
                                        "\"\"\"\nprogram = '<INSTALLDIR>app.exe'\n");
    // Compares the whole caption, so a dropped character fails as surely as white space left over.
    EXPECT_EQ(LoadProject(Project).RunCaption, Case.Expected);
  }
}

}  // namespace
