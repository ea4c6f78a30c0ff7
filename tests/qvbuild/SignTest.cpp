// Signing with osslsigncode, with a throwaway certificate made by openssl in
// the test's folder: the signed Setup.exe and Uninst.exe pass
// osslsigncode verify and qvbuild verify, the data pack lies whole before
// the certificate table, and the password shows nowhere.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "PackData.h"
#include "PeResource.h"
#include "QvFixture.h"

namespace {

namespace fs = std::filesystem;

// Holds spaces and characters outside ASCII, so a password split at blanks or changed in encoding
// on its way to the signing tool would no longer open the key.
const char* const Password = "büro 秘密 pass";
const char* const PasswordVariable = "QV_TEST_SIGN_PASSWORD";

// Each test gets its own project folder with fresh keys. The usual path is Project for the text,
// Build to write and run it, then OsslVerifies on Setup.exe and on the file that
// CarriedUninstaller extracts.
class Sign : public testing::Test {
protected:
  void SetUp() override {
    setenv(PasswordVariable, Password, 1);
    // Each file is a run of one letter with its own length, so a pack entry can be recognised by
    // its content alone.
    P.File("app/主.exe", std::string(20000, 'x'));
    P.File("app/データ/面.dat", std::string(30000, 'L'));
    // The line end is not part of the password: the build that reads this file has to open key.pem
    // all the same.
    P.File("password.txt", std::string(Password) + "\n");
    // The key is encrypted with the password; the PKCS#12 file too.
    ASSERT_EQ(Shell("openssl req -x509 -newkey rsa:2048 -days 2 -subj /CN=QvTestPublisher -keyout key.pem "
                    "-out cert.pem -passout env:" +
                    std::string(PasswordVariable)),
              0);
    // Needs cert.pem and key.pem from the step before. With env: openssl reads the password from
    // the environment, so its spaces need no shell quoting. A failed ASSERT in SetUp keeps the
    // test body from running.
    ASSERT_EQ(Shell("openssl pkcs12 -export -in cert.pem -inkey key.pem -passin env:" + std::string(PasswordVariable) +
                    " -passout env:" + PasswordVariable + " -out publisher.p12"),
              0);
  }
  // Runs after a failed test too. The environment belongs to the whole process, so an epoch left
  // set would change the builds of later tests.
  void TearDown() override {
    unsetenv(PasswordVariable);
    unsetenv("SOURCE_DATE_EPOCH");
  }

  // Runs Command in the project folder, its output into shell.log there.
  int Shell(const std::string& Command) const {
    // Returns the status from std::system, which is 0 on success; a failing cd counts as failure
    // as well. Each call overwrites shell.log, so ShellLog shows the last command only.
    return std::system(("cd '" + P.Root() + "' && " + Command + " >shell.log 2>&1").c_str());
  }
  // The self-signed cert.pem serves as its own root, so a file signed with another certificate
  // fails, as does an unsigned one or the empty path CarriedUninstaller may return.
  bool OsslVerifies(const std::string& Executable) const {
    return Shell("osslsigncode verify -CAfile cert.pem -in '" + Executable + "'") == 0;
  }
  std::string ShellLog() const { return ReadBytes(P / "shell.log"); }

  std::string Project(const std::string& Install, const std::string& Sign) const {
    return ProjectHead("QV_SIGNED") + Install + "[[files]]\nsource = \"app\"\n[sign]\n" + Sign;
  }
  // Overwrites Project.toml on each call; callers keep builds apart by giving each its own Out.
  TQvRun Build(const std::string& Toml, const std::string& Out) const {
    return RunQv({"build", P.Write(Toml), "-o", P / Out});
  }

  // The uninstaller the installer carries, as a file of its own.
  std::string CarriedUninstaller(const std::string& Setup) const {
    for (const TCarriedEntry& Entry : MainPackEntries(Setup))
      if (Entry.Name == "Uninst.exe") {
        // The path is fixed, so a second call replaces the uninstaller extracted by the first.
        WriteBytes(P / "carried/Uninst.exe", Entry.Bytes);
        return P / "carried/Uninst.exe";
      }
    return "";
  }

  // Destroyed after TearDown, which removes the folder with the keys and all outputs.
  TQvProject P;
};

TEST_F(Sign, ASignedSelfExtractingInstallerKeepsItsDataPackBeforeTheSignature) {
  const std::string Toml = Project("", "pkcs12 = \"publisher.p12\"\npassword_env = \"QV_TEST_SIGN_PASSWORD\"\n");
  const TQvRun Run = Build(Toml, "out");
  ASSERT_EQ(Run.Code, 0) << Run.Err;
  EXPECT_NE(Run.Out.find("Setup.exe  "), std::string::npos);
  EXPECT_NE(Run.Out.find(" bytes, signed\n"), std::string::npos) << Run.Out;
  const std::string Setup = P / "out/Setup.exe";

  EXPECT_TRUE(OsslVerifies(Setup));
  const std::string Uninstaller = CarriedUninstaller(Setup);
  ASSERT_FALSE(Uninstaller.empty());
  EXPECT_TRUE(OsslVerifies(Uninstaller));
  EXPECT_FALSE(OsslVerifies(QV_STUB)) << "the check tells a signed file from an unsigned one";

  // The certificate table comes last; before it, after the image, the data
  // pack, then at most the zeros that align the table.
  const TCarried Carried = CarriedPacks(Setup);
  const std::string File = ReadBytes(Setup);
  ASSERT_GT(Carried.CertificateSize, 0);
  EXPECT_EQ(Carried.AppendedEnd + Carried.CertificateSize, int64_t(File.size()));
  const std::vector<TCarriedEntry> Data = PackEntries(AppendedPack(Setup));
  // A pack cut short or moved by signing would not load and would give an empty list, so this also
  // guards the indexing below.
  ASSERT_EQ(Data.size(), 2u);
  // The order is the pack's: 主.exe comes second here although SetUp made it first.
  EXPECT_EQ(Data[0].Bytes, std::string(30000, 'L'));
  EXPECT_EQ(Data[1].Bytes, std::string(20000, 'x'));

  // osslsigncode has redone the header checksum over the signed file.
  std::vector<uint8_t> Rechecked(File.begin(), File.end());
  std::string Error;
  ASSERT_TRUE(PeUpdateChecksum(Rechecked, Error)) << Error;
  // The checksum was recomputed in a copy, so equality means the stored one was already right.
  // Comparing inside EXPECT_TRUE keeps a failure from printing the whole installer.
  EXPECT_TRUE(std::string(Rechecked.begin(), Rechecked.end()) == File) << "the checksum is stale";

  const TQvRun Verify = RunQv({"verify", Setup});
  EXPECT_EQ(Verify.Code, 0) << Verify.Err;
  EXPECT_NE(Verify.Out.find("signed: a certificate table of " + std::to_string(Carried.CertificateSize) + " bytes"),
            std::string::npos)
      << Verify.Out;
  for (const std::string& Said : {Run.Out, Run.Err, Verify.Out, Verify.Err})
    EXPECT_EQ(Said.find(Password), std::string::npos);
}

// A certificate and its encrypted key, the password in a file; the disks'
// first Setup.exe and the uninstaller are signed. An uninstaller signed
// already cannot carry the script: it is refused.
TEST_F(Sign, DisksWithAKeyFileAndAPasswordFile) {
  // The store method matters: runs of one letter would otherwise shrink to almost nothing and
  // never fill a disk of 65536 bytes.
  std::string Toml = Project("[install]\nlayout = \"disks\"\ndisk_size = 65536\nmethod = \"store\"\n",
                             "certificate = \"cert.pem\"\nkey = \"key.pem\"\npassword_file = \"password.txt\"\n");
  const TQvRun Run = Build(Toml, "out");
  ASSERT_EQ(Run.Code, 0) << Run.Err;
  EXPECT_TRUE(fs::exists(fs::u8path(P / "out/disk2/Data2.pak"))) << "the fixture spans two disks";
  EXPECT_TRUE(OsslVerifies(P / "out/disk1/Setup.exe"));
  EXPECT_TRUE(OsslVerifies(CarriedUninstaller(P / "out/disk1/Setup.exe")));
  const TQvRun Verify = RunQv({"verify", P / "out"});
  EXPECT_EQ(Verify.Code, 0) << Verify.Err;

  // With -nodes the second key stays unencrypted, so the signing command below needs no password.
  ASSERT_EQ(Shell("openssl req -x509 -newkey rsa:2048 -days 2 -subj /CN=QvTestOther -nodes -keyout other.key "
                  "-out other.pem"),
            0);
  // The output name is relative to the project folder, where the edited project then finds it.
  ASSERT_EQ(Shell("osslsigncode sign -certs other.pem -key other.key -in '" QV_STUB "' -out Uninst.exe"), 0);
  // The key is part of the searched text because setup has the same QV_STUB value and comes first;
  // searching for the path alone would change the wrong line.
  Toml.replace(Toml.find("uninstaller = \"" QV_STUB "\""), std::string("uninstaller = \"" QV_STUB "\"").size(),
               "uninstaller = \"Uninst.exe\"");
  const TQvRun Presigned = Build(Toml, "presigned");
  EXPECT_NE(Presigned.Code, 0);
  EXPECT_NE(Presigned.Err.find("the uninstaller cannot carry the product's script: the uninstaller is signed"),
            std::string::npos)
      << Presigned.Err;
  EXPECT_FALSE(fs::exists(fs::u8path(P / "presigned"))) << "nothing is written";
}

TEST_F(Sign, WithTheEpochTwoSignedBuildsGiveTheSameBytes) {
  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  const std::string Toml = Project("", "pkcs12 = \"publisher.p12\"\npassword_env = \"QV_TEST_SIGN_PASSWORD\"\n");
  ASSERT_EQ(Build(Toml, "first").Code, 0);
  ASSERT_EQ(Build(Toml, "second").Code, 0);
  EXPECT_TRUE(ReadBytes(P / "first/Setup.exe") == ReadBytes(P / "second/Setup.exe"));
  EXPECT_TRUE(OsslVerifies(P / "second/Setup.exe"));
  // The log is that of the OsslVerifies call just above, so no other Shell call may come between.
  // The time is the epoch 1700000000 in GMT, which shows that the signature takes its time from
  // the variable and not from the clock.
  EXPECT_NE(ShellLog().find("Signing time: Nov 14 22:13:20 2023 GMT"), std::string::npos) << ShellLog();
}

TEST_F(Sign, FailuresNameTheCauseWriteNothingAndNeverShowThePassword) {
  const std::string Pkcs12 = "pkcs12 = \"publisher.p12\"\n";
  // Every string in Expected must appear in the error output. A case that leaves out Path gets
  // nullptr and runs with the test's own PATH.
  const struct {
    const char* Name;
    std::string Sign;
    std::vector<std::string> Expected;
    const char* Path = nullptr;  // PATH for the build, when not the test's
  } Cases[] = {
      {"a wrong password",
       Pkcs12 + "password_env = \"QV_TEST_WRONG\"\n",
       {"Project.toml:9: sign: cannot sign Uninst.exe: osslsigncode:", "publisher.p12"}},
      {"no password for an encrypted key",
       "certificate = \"cert.pem\"\nkey = \"key.pem\"\n",
       {"Project.toml:9: sign: cannot sign Uninst.exe: osslsigncode:", "sign.password_env or sign.password_file"}},
      {"the password in the project",
       Pkcs12 + "password = \"" + Password + "\"\n",
       {"Project.toml:11: sign.password: a password is never written into the project"}},
      {"an unset variable",
       Pkcs12 + "password_env = \"QV_TEST_UNSET\"\n",
       {"Project.toml:11: sign.password_env: the environment variable QV_TEST_UNSET is not set"}},
      {"a time-stamp server out of reach",
       Pkcs12 + "password_env = \"QV_TEST_SIGN_PASSWORD\"\ntimestamp = \"http://127.0.0.1:9/\"\n",
       {"sign: cannot sign Uninst.exe: osslsigncode:"}},
      {"no osslsigncode",
       Pkcs12 + "password_env = \"QV_TEST_SIGN_PASSWORD\"\n",
       {"sign: cannot run osslsigncode", "install the Debian package osslsigncode"},
       "/nonexistent"},
  };
  setenv("QV_TEST_WRONG", "not the password", 1);
  unsetenv("QV_TEST_UNSET");
  // Copied into a string because the pointer from getenv may no longer hold the old value once
  // setenv has changed PATH.
  const std::string Path = std::getenv("PATH");
  fs::current_path(fs::u8path(P.Root()));  // messages name the project as given
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    P.Write(Project("", Case.Sign));
    // The engine runs in this process, so it sees the changed PATH at once. The old value returns
    // before any check, so the next case starts with it.
    if (Case.Path) setenv("PATH", Case.Path, 1);
    const TQvRun Run = RunQv({"build", "Project.toml", "-o", P / "out"});
    setenv("PATH", Path.c_str(), 1);
    EXPECT_EQ(Run.Code, 1);
    for (const std::string& Part : Case.Expected) EXPECT_NE(Run.Err.find(Part), std::string::npos) << Run.Err;
    // Even a failure that passes on what osslsigncode said has to fit on a single line.
    EXPECT_EQ(std::count(Run.Err.begin(), Run.Err.end(), '\n'), 1) << "one line: " << Run.Err;
    EXPECT_EQ(Run.Err.find(Password), std::string::npos);
    // All cases share this output folder, so one that wrote it would make the later ones fail here
    // too.
    EXPECT_FALSE(fs::exists(fs::u8path(P / "out"))) << "nothing is written";
  }
  // Leaves the project folder before the fixture deletes it; otherwise later tests would start in
  // a working folder that is gone.
  fs::current_path(fs::temp_directory_path());
  unsetenv("QV_TEST_WRONG");
}

}  // namespace
