#include "TestData.h"

#include "ToolRunner.h"

#include <cstdlib>
#include <filesystem>
#include <random>

std::string TextData(size_t size) {
  std::string text;
  for (int line = 0; text.size() < size; ++line)
    text += "Line " + std::to_string(line) + ": the quick brown fox jumps over the lazy dog " +
            std::to_string(line * 7 % 13) + "\n";
  text.resize(size);
  return text;
}

std::string RandomData(size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string data(size, '\0');
  for (auto& c : data) c = static_cast<char>(generator() & 0xFF);
  return data;
}

namespace {

// Unpacks the smaller corpus once per test program.
std::filesystem::path CorpusDir() {
  static TTempDir dir;
  static bool unpacked = false;
  static bool tried = false;
  if (!tried) {
    tried = true;
    std::string archive = std::string(OX_CORPUS_DIR) + "/cantrbry.tar.gz";
    if (std::filesystem::exists(archive)) {
      std::string command = "tar -xzf '" + archive + "' -C '" + dir.Path().string() + "'";
      unpacked = std::system(command.c_str()) == 0;
    }
  }
  return unpacked ? dir.Path() : std::filesystem::path();
}

}  // namespace

std::vector<std::pair<std::string, std::string>> RoundTripInputs() {
  std::vector<std::pair<std::string, std::string>> inputs = {
      {"one-byte", "x"},
      {"run", std::string(70000, 'a')},
      {"text", TextData(100000)},
      {"random", RandomData(40000, 7)},
  };
  std::filesystem::path corpus = CorpusDir();
  if (!corpus.empty())
    for (const char* name : {"alice29.txt", "fields.c", "sum", "xargs.1"}) inputs.push_back({name, ReadFile(corpus / name)});
  return inputs;
}
