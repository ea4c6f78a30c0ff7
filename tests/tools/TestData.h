#pragma once
// Inputs for round trips: made here, plus corpus files when the shared corpus
// is at hand.

#include <string>
#include <utility>
#include <vector>

// Readable text with repeats, as install payloads often are.
std::string TextData(size_t size);
// Bytes no codec can shrink.
std::string RandomData(size_t size, unsigned seed);

// Named inputs: empty, one byte, a long run, text, random, and a few corpus
// files when ../shared/corpus is present.
std::vector<std::pair<std::string, std::string>> RoundTripInputs();
