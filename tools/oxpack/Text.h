#pragma once
// What the tool writes for people: JSON strings, times, printable names, and
// a one-line progress bar on stderr.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// `Text` (UTF-8) as a quoted JSON string.
std::string JsonString(std::string_view Text);

// A Windows FILETIME (100 ns units since 1601-01-01 UTC) as
// "YYYY-MM-DD HH:MM:SS" in UTC; "-" for a value past the year 9999.
std::string FormatFileTimeUtc(uint64_t FileTime);

// `Text` with control bytes written as "\xHH", so a crafted name cannot drive
// the terminal it is printed on.
std::string Printable(std::string_view Text);

bool IsTerminal(std::FILE* Stream);

// The bar draws only when stderr is a terminal, redraws at most every 150 ms,
// and wipes itself when done so that the next message starts on a clean line.
class TOxProgressBar {
 public:
  TOxProgressBar(std::FILE* Err, bool Enabled);
  ~TOxProgressBar();
  TOxProgressBar(const TOxProgressBar&) = delete;
  TOxProgressBar& operator=(const TOxProgressBar&) = delete;

  // Starts a new task; its percentages restart at 0.
  void Start(const std::string& Label);
  void Update(int Percent);
  // Wipes the bar; the next Update draws it again.
  void Clear();

 private:
  void Draw();

  std::FILE* FErr;
  bool FEnabled;
  bool FShown = false;
  std::string FLabel;
  int FPercent = -1;
  std::chrono::steady_clock::time_point FLastDraw;
};
