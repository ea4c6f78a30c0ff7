/*
 * Makes the inputs for round trips, from a single byte to 100000 bytes of text, and adds files
 * read from the fixture folder. The generated ones depend only on their arguments, so a failure
 * repeats with the same bytes.
 */
#include "TestData.h"

#include "ToolRunner.h"

#include <filesystem>
#include <random>
#include <stdexcept>

std::string TextData(size_t Size) {
  std::string Text;
  for (int Line = 0; Text.size() < Size; ++Line)
    Text += "Line " + std::to_string(Line) + ": the quick brown fox jumps over the lazy dog " +
            std::to_string(Line * 7 % 13) + "\n";
  // The loop stops at or past Size, so the last line is usually cut to make the length exact.
  Text.resize(Size);
  return Text;
}

std::string RandomData(size_t Size, unsigned Seed) {
  // The standard fixes the output of mt19937 for a given seed, so the bytes are the same with
  // every standard library.
  std::mt19937 Generator(Seed);
  std::string Data(Size, '\0');
  for (auto& C : Data) C = static_cast<char>(Generator() & 0xFF);
  return Data;
}

namespace {

// A file of tests/data. A missing one is an error, not a smaller test.
std::string Fixture(const std::string& Name) {
  std::filesystem::path Path = std::filesystem::path(OX_TEST_DATA_DIR) / Name;
  if (!std::filesystem::is_regular_file(Path)) throw std::runtime_error("missing test fixture " + Path.string());
  return ReadFile(Path);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> RoundTripInputs() {
  std::vector<std::pair<std::string, std::string>> Inputs = {
      {"one-byte", "x"},
      {"run", std::string(70000, 'a')},
      {"text", TextData(100000)},
      {"random", RandomData(40000, 7)},
  };
  for (const char* Name : {"manual.md", "setup-dat-sjis.txt", "blocksort-source.txt", "picture.jpg"})
    Inputs.push_back({Name, Fixture(Name)});
  return Inputs;
}
