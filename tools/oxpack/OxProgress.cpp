/*
 * Draws a one-line progress bar that is redrawn in place with carriage returns.
 */
#include "OxProgress.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(150);
constexpr int BarWidth = 30;
constexpr size_t LabelWidth = 32;

}  // namespace

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

TOxProgressBar::TOxProgressBar(std::FILE* err, bool enabled) : FErr(err), FEnabled(enabled) {}

TOxProgressBar::~TOxProgressBar() { Clear(); }

void TOxProgressBar::Start(const std::string& label) {
  // Keeps the end of a long label: "..." plus the last 29 bytes makes 32.
  FLabel = label.size() > LabelWidth ? "..." + label.substr(label.size() - (LabelWidth - 3)) : label;
  // No clamped percentage equals -1, so the Update(0) that follows is not dropped as a repeat.
  FPercent = -1;
  Update(0);
}

void TOxProgressBar::Update(int percent) {
  if (!FEnabled) return;
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  if (percent == FPercent) return;
  FPercent = percent;
  auto now = std::chrono::steady_clock::now();
  // Redraws are limited to one per interval, except that 100 is drawn at once so the bar does not
  // stop short.
  if (FShown && percent != 100 && now - FLastDraw < RedrawInterval) return;
  FLastDraw = now;
  Draw();
}

void TOxProgressBar::Draw() {
  // Integer division rounds down: 50 gives 15 marks, 99 gives 29.
  int filled = FPercent * BarWidth / 100;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(BarWidth - filled), '.');
  std::fprintf(FErr, "\r%-*s [%s] %3d%%", static_cast<int>(LabelWidth), FLabel.c_str(), bar.c_str(), FPercent);
  std::fflush(FErr);
  FShown = true;
}

void TOxProgressBar::Clear() {
  if (!FShown) return;
  // The 8 covers " [", "] " and the four-character percentage, so 70 blanks overwrite the whole
  // line.
  std::fprintf(FErr, "\r%*s\r", static_cast<int>(LabelWidth + BarWidth + 8), "");
  std::fflush(FErr);
  FShown = false;
  FPercent = -1;
}
