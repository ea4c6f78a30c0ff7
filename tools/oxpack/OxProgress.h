#pragma once
// A one-line progress bar on stderr. It draws only when stderr is a terminal,
// redraws at most every 150 ms, and wipes itself when done so that the next
// message starts on a clean line.

#include <chrono>
#include <cstdio>
#include <string>

bool IsTerminal(std::FILE* stream);

class TOxProgressBar {
public:
  TOxProgressBar(std::FILE* err, bool enabled);
  ~TOxProgressBar();
  TOxProgressBar(const TOxProgressBar&) = delete;
  TOxProgressBar& operator=(const TOxProgressBar&) = delete;

  // Starts a new task; its percentages restart at 0.
  void Start(const std::string& label);
  void Update(int percent);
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
