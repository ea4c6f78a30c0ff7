// What the Windows build's Uninst.exe asks of Windows: administrator
// rights, as the uninstall entry it removes lies below HKEY_LOCAL_MACHINE,
// and the current common controls. The same holds once a script is carried.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "PeResource.h"
#include "UninstCarry.h"

namespace {

constexpr uint16_t PeTypeManifest = 24;

std::vector<uint8_t> ReadBytes(const char* Path) {
  std::ifstream In(std::filesystem::u8path(Path), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), {});
}

std::string Manifest(const std::vector<uint8_t>& Program) {
  std::vector<TPeResource> Resources;
  std::string Error;
  EXPECT_TRUE(PeListResources(Program, Resources, Error)) << Error;
  for (const TPeResource& R : Resources)
    if (R.Type.Id == PeTypeManifest && R.Name.Id == 1) return std::string(R.Data.begin(), R.Data.end());
  return "";
}

void ExpectAdministrator(const std::vector<uint8_t>& Program) {
  const std::string Text = Manifest(Program);
  EXPECT_NE(Text.find("<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>"),
            std::string::npos)
      << Text;
  EXPECT_NE(Text.find("Microsoft.Windows.Common-Controls"), std::string::npos);
}

TEST(UninstallerManifest, AsksForAdministratorRightsBeforeAndAfterCarryingAScript) {
  const std::vector<uint8_t> Program = ReadBytes(UNINSTALLER_PROGRAM);
  ASSERT_FALSE(Program.empty());
  ExpectAdministrator(Program);
  std::vector<uint8_t> Carried;
  std::string Error;
  ASSERT_TRUE(CarryScript(Program, std::vector<uint8_t>(64, 'p'), Carried, Error)) << Error;
  ExpectAdministrator(Carried);
}

}  // namespace
