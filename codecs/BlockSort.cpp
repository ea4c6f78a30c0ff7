#include "BlockSort.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {

// A run is measured at most this far in one step, so its keys, r (next byte
// smaller), 16,384 (run reaches the limit) and 32,768 − r (next byte larger),
// fit in 16 bits like the two-byte keys.
constexpr int RunLimit = 16384;
// Ranges this small go straight to the comparison sort: a counting step would cost more.
constexpr int SmallRange = 100;
// Looking for a repeating pattern: the slots looked at, the bytes that must
// agree, and how many patterns one block may measure.
constexpr int PeriodProbeSlots = 8;
constexpr int PeriodProbeBytes = 1024;
constexpr int PeriodBudget = 4;

template <typename T>
std::unique_ptr<T[]> Allocate(size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// Eight bytes read from memory as one number whose first byte is the most
// significant, so numbers compare as the bytes do.
uint64_t ReadBigEndian(const unsigned char* at) {
  uint64_t word;
  std::memcpy(&word, at, 8);
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(word);
  return word;
}

} // namespace

// Calls SortRange on each group of equal keys (keys sorted, one per slot from
// first on), in key order, with the shared length each key gives.
template <class TMatched>
void TBWTEncode::SortGroups(int first, int last, const int32_t* keys, TMatched matchedOf, int level) {
  const int count = last - first;
  for (int i = 0; i < count;) {
    int j = i + 1;
    while (j < count && keys[j] == keys[i]) ++j;
    SortRange(first + i, first + j, matchedOf(keys[i]), level);
    i = j;
  }
}

TBWTEncode::~TBWTEncode() { ReleaseBuffer(); }

bool TBWTEncode::CreateBuffer() {
  if (FReady) return true;
  FBlock = Allocate<unsigned char>(2 * MaxLength);
  FOrder = Allocate<int32_t>(MaxLength);
  FRun = Allocate<int32_t>(2 * MaxLength);
  FKey = Allocate<int32_t>(MaxLength);
  FPairs = Allocate<uint64_t>(MaxLength);
  FPeriodic = Allocate<int32_t>(2 * MaxLength);
  FTopWork.Slots = Allocate<int32_t>(MaxLength);
  FTopWork.Keys = Allocate<int32_t>(MaxLength);
  bool ok = FBlock && FOrder && FRun && FKey && FPairs && FPeriodic && FTopWork.Slots && FTopWork.Keys;
  for (TWorkArrays& work : FWork) {
    work.Slots = Allocate<int32_t>(MaxLength);
    work.Keys = Allocate<int32_t>(MaxLength);
    ok = ok && work.Slots && work.Keys;
  }
  if (!ok) {
    ReleaseBuffer();
    return false;
  }
  FReady = true;
  return true;
}

void TBWTEncode::ReleaseBuffer() {
  FBlock.reset();
  FOrder.reset();
  FRun.reset();
  FKey.reset();
  FPairs.reset();
  FPeriodic.reset();
  FTopWork.Slots.reset();
  FTopWork.Keys.reset();
  for (TWorkArrays& work : FWork) {
    work.Slots.reset();
    work.Keys.reset();
  }
  FReady = false;
}

bool TBWTEncode::Encode(const unsigned char* source, unsigned char* destination, int length) {
  if (length < 1 || length > MaxLength || !FReady || FBusy) return false;
  FBusy = true;
  const int n = length;
  FLength = n;
  unsigned char* block = FBlock.get();
  std::memcpy(block, source, n);
  std::memcpy(block + n, source, n);

  int32_t* run = FRun.get();
  run[2 * n - 1] = 1;
  for (int p = 2 * n - 2; p >= 0; --p) run[p] = block[p] == block[p + 1] ? run[p + 1] + 1 : 1;

  if (run[0] >= n) {
    destination[0] = 0;
    destination[1] = 0;
    std::memset(destination + 2, block[0], n);
    FBusy = false;
    return true;
  }

  // A block made of one pattern over and over (the last copy perhaps cut
  // short) has one period for every group; otherwise the groups look for the
  // periods of their own stretches.
  FPeriod = 0;
  const int period = FindPeriod();
  FSelfRepeating = period > 0 && n % period == 0;
  if (period > 0) MeasurePeriod(period);
  FPeriodBudget = period > 0 ? 0 : PeriodBudget;

  // Sort all rotations by their first two bytes, equal keys keeping
  // increasing starts, then refine each group of one key, in key order.
  int32_t* order = FOrder.get();
  int32_t* key = FKey.get();
  for (int i = 0; i < n; ++i) {
    order[i] = i;
    key[i] = block[i] << 8 | block[i + 1];
  }
  StableSortByKey(0, n, FTopWork);
  SortGroups(0, n, FTopWork.Keys.get(), [](int) { return 2; }, 0);

  int primary = 0;
  while (order[primary] != 0) ++primary;
  destination[0] = static_cast<unsigned char>(primary & 0xFF);
  destination[1] = static_cast<unsigned char>(primary >> 8);
  for (int k = 0; k < n; ++k) destination[2 + k] = block[order[k] + n - 1];
  FBusy = false;
  return true;
}

// Sorts slots first to last − 1, whose rotations share their first `matched` bytes.
void TBWTEncode::SortRange(int first, int last, int matched, int level) {
  const int n = FLength;
  if (matched == n || last - first < 2) return;
  if (level < MaxLevel) {
    const int start = FOrder[first];
    const bool runStep = matched >= 4 && last - first > n / 4 && FRun[start + matched - 4] >= 4;
    if (runStep) {
      if (matched < n - 2) {
        RunStep(first, last, matched, level);
        return;
      }
    } else if (last - first > SmallRange) {
      if (matched < n - 2) {
        TwoByteStep(first, last, matched, level);
        return;
      }
    }
  }
  CompareSort(first, last, matched);
}

// The shared prefix ends in a run of one byte v: split by how far the run
// goes on and whether the byte after it is below or above v, in one pass.
void TBWTEncode::RunStep(int first, int last, int matched, int level) {
  const unsigned char* block = FBlock.get();
  const int32_t* order = FOrder.get();
  const unsigned char v = block[order[first] + matched - 1];
  const int limit = std::min(FLength - matched, RunLimit);
  for (int slot = first; slot < last; ++slot) {
    const int s = order[slot];
    const int r = std::min(FRun[s + matched - 1] - 1, limit);
    int key;
    if (r == limit)
      key = RunLimit;
    else if (block[s + matched + r] < v)
      key = r;
    else
      key = 2 * RunLimit - r;
    FKey[slot - first] = key;
  }
  StableSortByKey(first, last, FWork[level]);
  SortGroups(first, last, FWork[level].Keys.get(), [&](int key) {
    if (key < RunLimit) return matched + key;
    if (key == RunLimit) return matched + limit;
    return matched + 2 * RunLimit - key;
  }, level + 1);
}

void TBWTEncode::TwoByteStep(int first, int last, int matched, int level) {
  const unsigned char* block = FBlock.get();
  const int32_t* order = FOrder.get();
  for (int slot = first; slot < last; ++slot) {
    const int p = order[slot] + matched;
    FKey[slot - first] = block[p] << 8 | block[p + 1];
  }
  StableSortByKey(first, last, FWork[level]);
  SortGroups(first, last, FWork[level].Keys.get(), [&](int) { return matched + 2; }, level + 1);
}

// Stable sort of slots first to last − 1 by FKey (16-bit keys). The sorted
// keys are left in work's keys for the caller to split the range into groups.
// Any stable sort gives the same order; two counting passes of one key byte
// each (low byte first) cost far less than one pass over 65,536 counters.
void TBWTEncode::StableSortByKey(int first, int last, TWorkArrays& work) {
  const int count = last - first;
  const int32_t* order = FOrder.get() + first;
  const int32_t* key = FKey.get();
  uint64_t* pass = FPairs.get();  // key and slot after the low-byte pass
  int start[256];

  std::fill(start, start + 256, 0);
  for (int i = 0; i < count; ++i) ++start[key[i] & 0xFF];
  for (int v = 0, sum = 0; v < 256; ++v) {
    const int n = start[v];
    start[v] = sum;
    sum += n;
  }
  for (int i = 0; i < count; ++i)
    pass[start[key[i] & 0xFF]++] = static_cast<uint64_t>(key[i]) << 32 | static_cast<uint32_t>(order[i]);

  std::fill(start, start + 256, 0);
  for (int i = 0; i < count; ++i) ++start[key[i] >> 8];
  for (int v = 0, sum = 0; v < 256; ++v) {
    const int n = start[v];
    start[v] = sum;
    sum += n;
  }
  int32_t* slots = work.Slots.get();
  int32_t* keys = work.Keys.get();
  for (int i = 0; i < count; ++i) {
    const int k = static_cast<int>(pass[i] >> 32);
    const int to = start[k >> 8]++;
    slots[to] = static_cast<int32_t>(pass[i] & 0xFFFFFFFFu);
    keys[to] = k;
  }
  std::copy(slots, slots + count, FOrder.get() + first);
}

// Sorts by whole-rotation compares. Only rotations equal in full can end in
// more than one order, and only a block that equals one of its own rotations
// has them: that one goes through Shell sort, whose order they keep; any
// other block ends the same way under any correct sort, so a faster one does.
void TBWTEncode::CompareSort(int first, int last, int matched) {
  if (last - first > PeriodProbeSlots) ProbePeriod(first, matched);
  if (FSelfRepeating) {
    ShellSort(first, last, matched);
    return;
  }
  const unsigned char* block = FBlock.get();
  const bool headed = FLength - matched >= 8;
  std::sort(FOrder.get() + first, FOrder.get() + last, [&](int a, int b) {
    if (!headed) return CompareRotation(a, b, matched) < 0;
    const uint64_t headA = ReadBigEndian(block + a + matched);
    const uint64_t headB = ReadBigEndian(block + b + matched);
    if (headA != headB) return headA < headB;
    return CompareRotation(a, b, matched + 8) < 0;
  });
}

void TBWTEncode::ShellSort(int first, int last, int matched) {
  int32_t* order = FOrder.get();
  // The eight bytes after the shared prefix decide most compares; each slot
  // carries them as one number (FPairs is free here), and only rotations
  // that agree on them are compared further.
  const bool headed = FLength - matched >= 8;
  uint64_t* head = FPairs.get();  // head[i - first] for slot i
  if (headed) {
    for (int i = first; i < last; ++i) head[i - first] = ReadBigEndian(FBlock.get() + order[i] + matched);
  }
  auto greater = [&](int a, uint64_t headA, int b, uint64_t headB) {
    if (!headed) return CompareRotation(a, b, matched) > 0;
    if (headA != headB) return headA > headB;
    return CompareRotation(a, b, matched + 8) > 0;
  };
  int h = 1;
  while (h < (last - first) / 9) h = 3 * h + 1;
  for (; h > 0; h /= 3) {
    for (int k = 0; k < h; ++k) {
      for (int j = first + h + k; j < last; j += h) {
        const int moving = order[j];
        const uint64_t movingHead = headed ? head[j - first] : 0;
        int i = j;
        while (i >= first + h && greater(order[i - h], headed ? head[i - h - first] : 0, moving, movingHead)) {
          order[i] = order[i - h];
          if (headed) head[i - first] = head[i - h - first];
          i -= h;
        }
        order[i] = moving;
        if (headed) head[i - first] = movingHead;
      }
    }
  }
}

int TBWTEncode::CompareRotation(int a, int b, int matched) const {
  // Long shared stretches are where a byte-wise compare spends its time. When
  // the two starts lie within one stretch that repeats with period 1 (a run)
  // or with the measured period, the first difference is known from the
  // stretch's length, and it is the one the byte-wise compare would find.
  const int low = std::min(a, b);
  const int distance = std::max(a, b) - low;
  const int s = low + matched;
  int same = -1;  // bytes known equal from the start of the compare, or -1
  if (FRun[s] > distance) {
    same = FRun[s] - distance;
  } else if (FPeriod > 0 && distance % FPeriod == 0 && FPeriodic[s] + FPeriod > distance) {
    same = FPeriodic[s] + FPeriod - distance;
  }
  const unsigned char* block = FBlock.get();
  if (same >= 0) {
    if (same >= FLength - matched) return 0;
    const int c = block[a + matched + same] - block[b + matched + same];
    return (c > 0) - (c < 0);
  }
  // Most rotations differ within a few bytes: compare the first words here,
  // and leave long equal stretches to memcmp, which is faster on them.
  const unsigned char* x = block + a + matched;
  const unsigned char* y = block + b + matched;
  int left = FLength - matched;
  for (int words = 0; words < 4 && left >= 8; ++words, left -= 8, x += 8, y += 8) {
    const uint64_t u = ReadBigEndian(x);
    const uint64_t v = ReadBigEndian(y);
    if (u != v) return u < v ? -1 : 1;
  }
  const int c = std::memcmp(x, y, left);
  return (c > 0) - (c < 0);
}

// The block's smallest period as a plain string, from the prefix function
// (FKey serves as its table before the sort needs it); 0 when the block does
// not repeat itself at least twice, or repeats one byte (a run, which the run
// lengths already describe).
int TBWTEncode::FindPeriod() const {
  const unsigned char* block = FBlock.get();
  int32_t* prefix = FKey.get();
  const int n = FLength;
  prefix[0] = 0;
  for (int i = 1; i < n; ++i) {
    int k = prefix[i - 1];
    while (k > 0 && block[i] != block[k]) k = prefix[k - 1];
    if (block[i] == block[k]) ++k;
    prefix[i] = k;
  }
  const int period = n - prefix[n - 1];
  return period < 2 || period > n / 2 ? 0 : period;
}

// A large group whose first rotations start a short distance apart, and
// agree well beyond the shared prefix, most likely lies in one stretch of a
// repeating pattern: measure that pattern once so the compares can skip it.
// A few measurements per block at most, so data whose groups repeat at ever
// new distances costs little.
void TBWTEncode::ProbePeriod(int first, int matched) {
  if (FPeriodBudget == 0 || FLength - matched < PeriodProbeBytes) return;
  const int32_t* order = FOrder.get();
  int distance = FLength;
  for (int k = 0; k < PeriodProbeSlots; ++k) distance = std::min(distance, order[first + k + 1] - order[first + k]);
  if (distance < 2 || distance == FPeriod) return;
  const unsigned char* start = FBlock.get() + order[first] + matched;
  if (std::memcmp(start, start + distance, PeriodProbeBytes) != 0) return;
  --FPeriodBudget;
  MeasurePeriod(distance);
}

// FPeriodic[p]: how many positions from p on hold the byte found one period later.
void TBWTEncode::MeasurePeriod(int period) {
  const unsigned char* block = FBlock.get();
  int32_t* periodic = FPeriodic.get();
  const int n = FLength;
  const int end = 2 * n - period;
  for (int p = end; p < 2 * n; ++p) periodic[p] = 0;
  periodic[end - 1] = block[end - 1] == block[2 * n - 1] ? 1 : 0;
  for (int p = end - 2; p >= 0; --p) periodic[p] = block[p] == block[p + period] ? periodic[p + 1] + 1 : 0;
  FPeriod = period;
}

TBWTDecode::~TBWTDecode() { ReleaseBuffer(); }

bool TBWTDecode::CreateBuffer() {
  if (FReady) return true;
  FLink = Allocate<int32_t>(TBWTEncode::MaxLength);
  if (!FLink) {
    ReleaseBuffer();
    return false;
  }
  FReady = true;
  return true;
}

void TBWTDecode::ReleaseBuffer() {
  FLink.reset();
  FReady = false;
}

bool TBWTDecode::Decode(const unsigned char* source, unsigned char* destination, int length) {
  if (length < 3 || length > TBWTEncode::MaxLength + 2 || !FReady || FBusy) return false;
  const int n = length - 2;
  const int index = source[0] | source[1] << 8;
  // A damaged block can name a row past its end; following it would leave the table.
  if (index >= n) return false;
  FBusy = true;
  FLength = n;
  const unsigned char* lastColumn = source + 2;
  int32_t* link = FLink.get();

  std::fill(FCount, FCount + 256, 0);
  for (int i = 0; i < n; ++i) ++FCount[lastColumn[i]];
  FNext[0] = FCount[0];
  for (int v = 1; v < 256; ++v) {
    FCount[v] += FCount[v - 1];
    FNext[v] = FCount[v];
  }
  for (int i = n - 1; i >= 0; --i) link[--FNext[lastColumn[i]]] = i;

  int p = link[index];
  for (int i = 0; i < n; ++i) {
    destination[i] = lastColumn[p];
    p = link[p];
  }
  FBusy = false;
  return true;
}
