#pragma once
// Best-of-N timing, in the manner of the usual compressor benchmarks.

#include <algorithm>
#include <chrono>

struct TTiming {
  int Trials = 3;                 // the best of this many trials counts
  double MinTrialSeconds = 0.05;  // a trial repeats the work at least this long
};

// Seconds per run of Work: each trial repeats it until the trial's minimum
// time has passed, and the fastest trial counts.
template <class F>
double BestSeconds(const TTiming& Timing, F&& Work) {
  using TClock = std::chrono::steady_clock;
  double Best = 1e30;
  for (int T = 0; T < Timing.Trials; ++T) {
    int Runs = 0;
    double Elapsed = 0;
    const auto Start = TClock::now();
    do {
      Work();
      ++Runs;
      Elapsed = std::chrono::duration<double>(TClock::now() - Start).count();
    } while (Elapsed < Timing.MinTrialSeconds);
    Best = std::min(Best, Elapsed / Runs);
  }
  return Best;
}
