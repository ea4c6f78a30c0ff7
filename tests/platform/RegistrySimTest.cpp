/*
 * Runs TRegistry and TResourceStream against the simulated system. The tests put keys, values,
 * resources and write access in place with the sim functions, act through the classes, and then
 * check either what the classes return or what the sim has stored. Since the sim's state is shared
 * by the whole process, the fixture resets it before each test.
 */
#include <gtest/gtest.h>

#include "Registry.h"
#include "ResourceStream.h"
#include "sim/SimSystem.h"

namespace {

class RegistrySimTest : public testing::Test {
protected:
  // The tests clean up nothing themselves: some leave keys behind, others a root without write
  // access.
  void SetUp() override { sim::ResetSystem(); }
};

TEST_F(RegistrySimTest, ValuesWrittenAreReadBackAndKeysCloseBehindThem) {
  {
    // The scope matters: leaving it destroys the TRegistry, and the count of open keys after it
    // shows that the destructor closed the last one.
    TRegistry Registry;
    Registry.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(Registry.KeyExists("SOFTWARE\\Vendor\\Game"));
    EXPECT_FALSE(Registry.OpenKey("SOFTWARE\\Vendor\\Game", false));
    EXPECT_FALSE(Registry.KeyExists("SOFTWARE\\Vendor\\Game")) << "opening without creation creates nothing";

    // The leading backslash is accepted and is not part of the name: the same key is found without
    // it further down.
    ASSERT_TRUE(Registry.OpenKey("\\SOFTWARE\\Vendor\\Game", true));
    Registry.WriteString("InstallDir", "C:\\ゲーム\\");
    Registry.WriteInteger("VersionMajor", -2);
    EXPECT_EQ(Registry.ReadString("installdir"), "C:\\ゲーム\\");
    // An integer read as a string gives the same empty text as a missing value, so the result
    // alone does not tell the two apart.
    EXPECT_EQ(Registry.ReadString("VersionMajor"), "") << "an integer is no string";
    EXPECT_EQ(Registry.ReadString("Missing"), "");
    EXPECT_EQ(sim::OpenRegistryKeys(), 1);

    // Opening another key closes the first.
    EXPECT_TRUE(Registry.OpenKey("software\\vendor", false));
    EXPECT_EQ(sim::OpenRegistryKeys(), 1);
    // Key paths ignore case. The parent opened above was never created by name; it came into being
    // with the Game key below it.
    EXPECT_TRUE(Registry.KeyExists("SOFTWARE\\VENDOR\\GAME"));
  }
  EXPECT_EQ(sim::OpenRegistryKeys(), 0);
  // Read from the sim's own store, as the TRegistry is gone by now. The same path under
  // HKEY_CURRENT_USER holds nothing, because each root has its own keys.
  EXPECT_EQ(sim::RegistryString(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Game", "InstallDir"), "C:\\ゲーム\\");
  EXPECT_EQ(sim::RegistryInteger(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Game", "VersionMajor"), -2);
  EXPECT_FALSE(sim::RegistryString(HKEY_CURRENT_USER, "Software\\Vendor\\Game", "InstallDir"));
}

TEST_F(RegistrySimTest, TheRootDecidesWhereKeysAre) {
  // The empty name stands for the key's default value, which is read back below with
  // ReadString("").
  sim::SetRegistryString(HKEY_CLASSES_ROOT, ".txt", "", "txtfile");
  TRegistry Registry;
  EXPECT_EQ(Registry.RootKey(), HKEY_CURRENT_USER);
  EXPECT_FALSE(Registry.KeyExists(".txt"));
  ASSERT_TRUE(Registry.OpenKey("Software", true));
  Registry.SetRootKey(HKEY_CLASSES_ROOT);
  EXPECT_FALSE(Registry.HasCurrentKey()) << "changing the root closes the key";
  ASSERT_TRUE(Registry.OpenKey(".txt", false));
  EXPECT_EQ(Registry.ReadString(""), "txtfile");
}

TEST_F(RegistrySimTest, ARootWithoutWriteAccessOpensNothing) {
  sim::SetRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Game", "InstallDir", "C:\\Game\\");
  sim::SetRegistryWritable(HKEY_LOCAL_MACHINE, false);
  TRegistry Registry;
  Registry.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(Registry.KeyExists("SOFTWARE\\Game"));
  // Seeing a key needs no write access, but opening it does. With no key open, both writes raise.
  EXPECT_FALSE(Registry.OpenKey("SOFTWARE\\Game", true));
  EXPECT_THROW(Registry.WriteString("InstallDir", "x"), ERegistryException);
  EXPECT_THROW(Registry.WriteInteger("N", 1), ERegistryException);
}

TEST_F(RegistrySimTest, KeyNamesAreTheKeysRightBelowTheOpenOne) {
  sim::SetRegistryString(HKEY_LOCAL_MACHINE, "Software\\List\\Alpha", "X", "1");
  // Three names that must stay out of the list: Deeper is two levels down, Lister only shares the
  // beginning of the path, and Gamma sits under another root.
  sim::SetRegistryString(HKEY_LOCAL_MACHINE, "Software\\List\\Beta\\Deeper", "X", "1");
  sim::SetRegistryString(HKEY_LOCAL_MACHINE, "Software\\Lister", "X", "1");
  sim::SetRegistryString(HKEY_CURRENT_USER, "Software\\List\\Gamma", "X", "1");
  TRegistry Registry;
  Registry.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(Registry.GetKeyNames().empty()) << "no key open";
  ASSERT_TRUE(Registry.OpenKey("SOFTWARE\\LIST", false));
  // The sim keeps names as it compares them, in upper case.
  EXPECT_EQ(Registry.GetKeyNames(), (std::vector<std::string>{"ALPHA", "BETA"}));
  ASSERT_TRUE(Registry.OpenKey("Software\\List\\Alpha", false));
  // Alpha holds the value X but no key, and values are not listed.
  EXPECT_TRUE(Registry.GetKeyNames().empty());
}

TEST_F(RegistrySimTest, EachValueWrittenIsReportedWithItsKey) {
  std::vector<std::string> Reported;
  TRegistry Registry;
  // The key arrives without its leading backslash, and an integer arrives as decimal text, such as
  // -3.
  Registry.OnWrite = [&](os::TRegistryRoot Root, const std::string& Key, const std::string& Name,
                         const std::string& Value) {
    Reported.push_back(std::to_string(int(Root)) + " " + Key + " " + Name + "=" + Value);
  };
  Registry.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(Registry.OpenKey("\\Software\\App", true));
  Registry.WriteString("Path", "C:\\アプリ");
  Registry.WriteInteger("Count", -3);
  sim::SetRegistryWritable(HKEY_CURRENT_USER, false);
  // Even opening without creation fails on a root that cannot be written.
  EXPECT_FALSE(Registry.OpenKey("Software\\App", false));
  EXPECT_THROW(Registry.WriteString("Lost", "x"), ERegistryException);
  const std::string User = std::to_string(int(HKEY_CURRENT_USER));
  EXPECT_EQ(Reported,
            (std::vector<std::string>{User + " Software\\App Path=C:\\アプリ", User + " Software\\App Count=-3"}))
      << "a value that could not be written is not reported";
}

TEST_F(RegistrySimTest, ResourceStreamReadsTheNamedResource) {
  EXPECT_THROW(TResourceStream("PACKDATA"), EResNotFound);
  sim::SetDataResource("PACKDATA", {1, 2, 3, 4, 5});
  // Resource names ignore case too.
  TResourceStream Stream("packdata");
  EXPECT_EQ(Stream.Size(), 5);
  uint8_t Bytes[8] = {};
  // Of five bytes, two from the end is position 3, so a read of 8 returns just the bytes 4 and 5,
  // and the next read returns 0.
  EXPECT_EQ(Stream.Seek(-2, soFromEnd), 3);
  EXPECT_EQ(Stream.Read(Bytes, 8), 2);
  EXPECT_EQ(Bytes[0], 4);
  EXPECT_EQ(Stream.Read(Bytes, 8), 0);
  // The refused seek returns the position it left unchanged, 5, and raises nothing.
  EXPECT_EQ(Stream.Seek(-1, soFromBeginning), 5) << "a position before 0 is refused";
  Stream.SetPosition(1);
  // Three bytes from position 1 are 2, 3 and 4.
  Stream.ReadBuffer(Bytes, 3);
  EXPECT_EQ(Bytes[0], 2);
  EXPECT_EQ(Bytes[2], 4);
  EXPECT_THROW(Stream.WriteBuffer(Bytes, 1), EWriteError);
  EXPECT_THROW(Stream.SetSize(0), EStreamError);
}

}  // namespace
