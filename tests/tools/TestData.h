#pragma once
// Inputs for round trips: made here, plus pieces of real files kept in
// tests/data.

#include <string>
#include <utility>
#include <vector>

// Readable text with repeats, as install payloads often are.
std::string TextData(size_t Size);
// Bytes no codec can shrink.
std::string RandomData(size_t Size, unsigned Seed);

// Named inputs: one byte, a long run, text, random, and the files of
// tests/data. Throws when one of those files is missing.
std::vector<std::pair<std::string, std::string>> RoundTripInputs();
