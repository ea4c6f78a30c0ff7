// Removing registry values and keys, the same test on the simulated
// registry and on the real one under Wine.

#include <gtest/gtest.h>

#include "Registry.h"

namespace {

TEST(RegistryRemoval, ValuesAndEmptyKeysGoAndAKeyWithSubkeysStays) {
  const std::string Parent = "Software\\ZovetriaTests\\Remove";
  const std::string Child = Parent + "\\Child";
  TRegistry Registry;         // HKEY_CURRENT_USER
  // Child goes before Parent because DeleteKey refuses a key that has subkeys. The results are
  // ignored, since neither key exists after a run that finished.
  Registry.DeleteKey(Child);  // left by an earlier run that failed
  Registry.DeleteKey(Parent);
  ASSERT_TRUE(Registry.OpenKey(Child, true));
  Registry.WriteString("Text", "x");
  Registry.WriteInteger("Number", -5);

  int32_t Number = 0;
  // Value names match whatever their case: "number" finds "Number".
  EXPECT_TRUE(Registry.ReadInteger("number", Number));
  EXPECT_EQ(Number, -5);
  // Neither a value of the wrong type nor a missing one touches the output argument, so Number
  // still holds -5 below.
  EXPECT_FALSE(Registry.ReadInteger("Text", Number)) << "a string is no integer";
  EXPECT_FALSE(Registry.ReadInteger("Missing", Number));
  EXPECT_EQ(Number, -5) << "left alone when there is none";
  EXPECT_TRUE(Registry.ValueExists("TEXT"));
  EXPECT_FALSE(Registry.ValueExists("Missing"));
  TRegKeyInfo Info;
  ASSERT_TRUE(Registry.GetKeyInfo(Info));
  EXPECT_EQ(Info.NumSubKeys, 0u);
  EXPECT_EQ(Info.NumValues, 2u);
  EXPECT_TRUE(Registry.DeleteValue("Text"));
  EXPECT_FALSE(Registry.DeleteValue("Text"));
  EXPECT_FALSE(Registry.ValueExists("Text"));
  EXPECT_TRUE(Registry.ValueExists("Number"));

  // Parent takes Child's place as the current key. Its counts cover only its own level: one
  // subkey, and none of the values inside Child.
  ASSERT_TRUE(Registry.OpenKey(Parent, false));
  ASSERT_TRUE(Registry.GetKeyInfo(Info));
  EXPECT_EQ(Info.NumSubKeys, 1u);
  EXPECT_EQ(Info.NumValues, 0u);
  EXPECT_FALSE(Registry.DeleteKey(Parent)) << "a key with subkeys stays";
  // The refused deletion has still closed the key that was open, so a caller must open one again
  // before going on.
  EXPECT_FALSE(Registry.HasCurrentKey());
  EXPECT_TRUE(Registry.KeyExists(Child));
  EXPECT_TRUE(Registry.DeleteKey(Child)) << "its values go with it";
  EXPECT_FALSE(Registry.KeyExists(Child));
  EXPECT_TRUE(Registry.DeleteKey(Parent));
  EXPECT_FALSE(Registry.KeyExists(Parent));
  EXPECT_FALSE(Registry.DeleteKey(Parent));
  EXPECT_FALSE(Registry.GetKeyInfo(Info)) << "no key is open";
  EXPECT_EQ(Info.NumValues, 0u);
}

}  // namespace
