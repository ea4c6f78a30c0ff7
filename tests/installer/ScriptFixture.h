#pragma once
// Install scripts and main packs for the start-up tests, made with the pack
// writer on whatever backend the test runs.

#include <string>
#include <utility>
#include <vector>

// Entry name (raw bytes) and content.
using TEntries = std::vector<std::pair<std::string, std::string>>;

// The 42 header lines of a script, each with a value of its own, with
// Shift-JIS texts where a user would write Japanese.
std::vector<std::string> SampleHeader();

// Lines joined with Ending after each.
std::string JoinLines(const std::vector<std::string>& Lines, const std::string& Ending = "\r\n");

// The bytes of a pack holding Entries, written with TOxPack (block-sorting
// codec) in WorkFolder (an existing folder, with a trailing backslash).
std::string BuildPack(const TEntries& Entries, const std::string& WorkFolder);

void WriteWholeFile(const std::string& Path, const std::string& Bytes);
