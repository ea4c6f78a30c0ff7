#pragma once
// A fresh folder for one test, under the system's temporary folder unless
// another base is given, removed afterwards. Path() is UTF-8 with the host's
// separators.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <string>

class TTestFolder {
public:
  explicit TTestFolder(const std::filesystem::path& Base = std::filesystem::temp_directory_path()) {
    static std::atomic<int> Counter{0};
    const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
    // The random part keeps two runs of the same test apart.
    std::string Name = std::string("ox-") + Info->test_suite_name() + "-" + Info->name() + "-" +
                       std::to_string(std::random_device{}()) + "-" + std::to_string(Counter++);
    for (char& C : Name)
      if (C == '/') C = '_';
    FPath = Base / Name;
    std::filesystem::remove_all(FPath);
    std::filesystem::create_directories(FPath);
  }
  ~TTestFolder() {
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
  }

  std::string Path() const { return Text(FPath); }
  // A path inside the folder.
  std::string operator/(const std::string& Name) const { return Text(FPath / Name); }

private:
  static std::string Text(const std::filesystem::path& P) {
    auto U8 = P.u8string();
    return std::string(U8.begin(), U8.end());
  }
  std::filesystem::path FPath;
};
