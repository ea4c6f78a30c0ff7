/*
 * Formats strings and times for output and draws a one-line progress bar. For the bar, Start
 * resets the remembered percent, Update decides whether a redraw is due, and Draw prints over the
 * same line after a carriage return. FShown links Draw to Clear: there is nothing to wipe until
 * something was drawn, so a disabled bar writes nothing.
 */
#include "Text.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

std::string JsonString(std::string_view Text) {
  std::string Out = "\"";
  // C is unsigned so that UTF-8 bytes from 0x80 up pass through; as negative chars they would fall
  // under the 0x20 test.
  for (unsigned char C : Text) {
    switch (C) {
      case '"':
        Out += "\\\"";
        break;
      case '\\':
        Out += "\\\\";
        break;
      case '\n':
        Out += "\\n";
        break;
      case '\r':
        Out += "\\r";
        break;
      case '\t':
        Out += "\\t";
        break;
      default:
        if (C < 0x20 || C == 0x7F) {
          char Escape[8];
          std::snprintf(Escape, sizeof Escape, "\\u%04x", C);
          Out += Escape;
        } else {
          Out += static_cast<char>(C);
        }
    }
  }
  return Out + "\"";
}

std::string FormatFileTimeUtc(uint64_t FileTime) {
  using namespace std::chrono;
  // FILETIME of 1970-01-01 and of 10000-01-01.
  constexpr uint64_t UnixEpoch = 116444736000000000ULL;
  constexpr uint64_t YearTenThousand = 2650467744000000000ULL;
  if (FileTime >= YearTenThousand) return "-";

  // Signed, because times before 1970 give a negative count: FileTime 0 gives -11644473600, which
  // is 1601-01-01 00:00:00.
  int64_t Seconds = static_cast<int64_t>(FileTime / 10000000) - static_cast<int64_t>(UnixEpoch / 10000000);
  sys_seconds When{seconds(Seconds)};
  // floor rounds down for negative counts too, so Clock stays between 0 and 24 hours.
  sys_days Day = floor<days>(When);
  year_month_day Date{Day};
  hh_mm_ss Clock{When - Day};
  char Text[32];
  std::snprintf(Text, sizeof Text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(Date.year()),
                static_cast<unsigned>(Date.month()), static_cast<unsigned>(Date.day()),
                static_cast<int>(Clock.hours().count()), static_cast<int>(Clock.minutes().count()),
                static_cast<int>(Clock.seconds().count()));
  return Text;
}

std::string Printable(std::string_view Text) {
  std::string Out;
  for (unsigned char C : Text) {
    if (C < 0x20 || C == 0x7F) {
      char Escape[8];
      std::snprintf(Escape, sizeof Escape, "\\x%02X", C);
      Out += Escape;
    } else {
      Out += static_cast<char>(C);
    }
  }
  return Out;
}

bool IsTerminal(std::FILE* Stream) {
#ifdef _WIN32
  return _isatty(_fileno(Stream)) != 0;
#else
  return isatty(fileno(Stream)) != 0;
#endif
}

namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(150);
constexpr int BarWidth = 30;
constexpr size_t LabelWidth = 32;

}  // namespace

TOxProgressBar::TOxProgressBar(std::FILE* Err, bool Enabled) : FErr(Err), FEnabled(Enabled) {}

TOxProgressBar::~TOxProgressBar() { Clear(); }

void TOxProgressBar::Start(const std::string& Label) {
  FLabel = Label.size() > LabelWidth ? "..." + Label.substr(Label.size() - (LabelWidth - 3)) : Label;
  // No clamped percent equals -1, so the Update(0) below is not dropped as a repeat.
  FPercent = -1;
  Update(0);
}

void TOxProgressBar::Update(int Percent) {
  if (!FEnabled) return;
  if (Percent < 0) Percent = 0;
  if (Percent > 100) Percent = 100;
  if (Percent == FPercent) return;
  FPercent = Percent;
  auto Now = std::chrono::steady_clock::now();
  // A percent skipped here still counts as seen. 100 is exempt, so that a finished bar shows full.
  if (FShown && Percent != 100 && Now - FLastDraw < RedrawInterval) return;
  FLastDraw = Now;
  Draw();
}

void TOxProgressBar::Draw() {
  // Rounds down: 99 fills 29 of the 30 cells, and only 100 fills them all.
  int Filled = FPercent * BarWidth / 100;
  std::string Bar(static_cast<size_t>(Filled), '#');
  Bar.append(static_cast<size_t>(BarWidth - Filled), '.');
  std::fprintf(FErr, "\r%-*s [%s] %3d%%", static_cast<int>(LabelWidth), FLabel.c_str(), Bar.c_str(), FPercent);
  std::fflush(FErr);
  FShown = true;
}

void TOxProgressBar::Clear() {
  if (!FShown) return;
  // The 8 covers the rest of Draw's line: two characters on each side of the bar and four for the
  // percent, 70 in all.
  std::fprintf(FErr, "\r%*s\r", static_cast<int>(LabelWidth + BarWidth + 8), "");
  std::fflush(FErr);
  FShown = false;
  FPercent = -1;
}
