#include "BlockSort.h"

#include "CommonLength.h"

#include <algorithm>
#include <cstring>
#include <new>

// Sorting the rotations of a block. A block that is no power of a shorter
// string has n different rotations, so every correct sort puts them in the
// one same order; rotated to start at its least rotation it is a Lyndon
// word, whose rotations sort exactly as its suffixes, and the induced suffix
// sort does the work, in time linear in the length whatever the bytes. A
// block that is a power u^k has k equal copies of each rotation of u, and
// the primary index depends on where the unrotated block ends among its
// copies: that order is the one of the counting steps and the Shell sort
// below, which such blocks keep, with each comparison of two rotations
// reduced to their ranks among the rotations of u.

namespace {

// A run is measured at most this far in one step, so its keys, r (next byte
// smaller), 16,384 (run reaches the limit) and 32,768 − r (next byte larger),
// fit in 16 bits like the two-byte keys.
constexpr int RunLimit = 16384;
// Ranges this small go straight to the comparison sort: a counting step would cost more.
constexpr int SmallRange = 100;

template <typename T>
std::unique_ptr<T[]> Allocate(size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// The start of the block's least rotation: the Lyndon factor of the doubled
// block (2n bytes) that starts before n and reaches past it. Duval's
// factorisation, with each stretch of equal bytes passed eight at a time.
int LeastRotation(const unsigned char* doubled, int n) {
  int i = 0, least = 0;
  while (i < n) {
    least = i;
    int j = i + 1, k = i;
    for (;;) {
      const int same = CommonLength(doubled + k, doubled + j, 2 * n - j);
      k += same;
      j += same;
      if (j == 2 * n || doubled[k] > doubled[j]) break;
      k = i;  // doubled[k] < doubled[j]
      ++j;
      if (j == 2 * n) break;
    }
    while (i <= k) i += j - k;
  }
  return least;
}

// Eight bytes as one number whose order is theirs.
uint64_t BigEndian64(const unsigned char* bytes) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | bytes[i];
  return value;
}

// Run starts that tie on everything but a full comparison, at most: more
// come from blocks that repeat themselves much, which Duval's walk, fast on
// long repeats, handles as well.
constexpr int MaxTies = 64;

// The start of the block's least rotation without Duval's byte-by-byte
// walk, or −1 when it takes the walk: when the block might be a power of a
// shorter one, or too many starts look alike. The least rotation begins
// with the smallest byte c, at the start of a stretch of c (one c earlier
// is smaller still), and of the longest such stretch; among those, the 16
// bytes after the stretch tell most apart, and a full comparison the rest.
// The doubled block (2n bytes) has its first 16 bytes again after it. A
// power u^k has its least rotation k times, so a start found alone belongs
// to a block that is no power.
int UniqueLeastRotation(const unsigned char* doubled, int n) {
  const unsigned char c = *std::min_element(doubled, doubled + n);
  int q = 0;
  while (q < n && doubled[q] == c) ++q;
  if (q == n) return -1;  // all bytes equal
  int bestRun = 0;
  uint64_t bestNext[2] = {};
  int ties[MaxTies];
  int tieCount = 0;
  bool tooMany = false;
  // Every stretch of c in cyclic order: the one that wraps begins before
  // q + n, where the doubled block has d[q] again.
  for (int p = q + 1; p < q + n; ++p) {
    if (doubled[p] != c || doubled[p - 1] == c) continue;
    int after = p + 1;
    while (doubled[after] == c) ++after;
    const int run = after - p;
    const uint64_t next[2] = {BigEndian64(doubled + after), BigEndian64(doubled + after + 8)};
    if (run < bestRun) continue;
    if (run == bestRun) {
      if (next[0] > bestNext[0] || (next[0] == bestNext[0] && next[1] > bestNext[1])) continue;
    }
    if (run > bestRun || next[0] != bestNext[0] || next[1] != bestNext[1]) {
      bestRun = run;
      bestNext[0] = next[0];
      bestNext[1] = next[1];
      tieCount = 0;
      tooMany = false;
    }
    if (tieCount == MaxTies) {
      tooMany = true;
    } else {
      ties[tieCount++] = p % n;
    }
  }
  if (tooMany) return -1;
  int best = ties[0];
  for (int t = 1; t < tieCount; ++t) {
    const int same = CommonLength(doubled + best, doubled + ties[t], n);
    if (same == n) return -1;  // two equal rotations: a power
    if (doubled[ties[t] + same] < doubled[best + same]) best = ties[t];
  }
  return best;
}

// The shortest period of a least rotation of n bytes; it divides n, and the
// rotation is a power of a Lyndon word of that length.
int NecklacePeriod(const unsigned char* rotation, int n) {
  int j = 1, k = 0;
  for (;;) {
    const int same = CommonLength(rotation + k, rotation + j, n - j);
    k += same;
    j += same;
    if (j == n || rotation[k] > rotation[j]) break;
    k = 0;  // rotation[k] < rotation[j]
    ++j;
    if (j == n) break;
  }
  return j - k;
}

}  // namespace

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
  FBlock = Allocate<unsigned char>(2 * MaxLength + 16);
  FOrder = Allocate<int32_t>(MaxLength);
  if (!FBlock || !FOrder || !FSuffixSort.CreateBuffer()) {
    ReleaseBuffer();
    return false;
  }
  FReady = true;
  return true;
}

bool TBWTEncode::CreateRepeatTables() {
  if (FRepeatReady) return true;
  FRun = Allocate<int32_t>(2 * MaxLength);
  FKey = Allocate<int32_t>(MaxLength);
  FRank = Allocate<int32_t>(MaxLength);
  FPairs = Allocate<uint64_t>(MaxLength);
  FTopWork.Slots = Allocate<int32_t>(MaxLength);
  FTopWork.Keys = Allocate<int32_t>(MaxLength);
  bool ok = FRun && FKey && FRank && FPairs && FTopWork.Slots && FTopWork.Keys;
  for (TWorkArrays& work : FWork) {
    work.Slots = Allocate<int32_t>(MaxLength);
    work.Keys = Allocate<int32_t>(MaxLength);
    ok = ok && work.Slots && work.Keys;
  }
  FRepeatReady = ok;
  return ok;
}

void TBWTEncode::ReleaseBuffer() {
  FBlock.reset();
  FOrder.reset();
  FSuffixSort.ReleaseBuffer();
  FRun.reset();
  FKey.reset();
  FRank.reset();
  FPairs.reset();
  FTopWork.Slots.reset();
  FTopWork.Keys.reset();
  for (TWorkArrays& work : FWork) {
    work.Slots.reset();
    work.Keys.reset();
  }
  FRepeatReady = false;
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
  for (int i = 0; i < 16; ++i) block[2 * n + i] = source[i % n];

  int rotation = UniqueLeastRotation(block, n);
  int period = n;
  if (rotation < 0) {
    rotation = LeastRotation(block, n);
    period = NecklacePeriod(block + rotation, n);
  }
  if (period == 1) {
    // All n bytes are equal.
    destination[0] = 0;
    destination[1] = 0;
    std::memset(destination + 2, block[0], n);
    FBusy = false;
    return true;
  }
  // Slot k of the order holds the start of the k-th rotation less `offset`:
  // when all rotations differ, they are the suffixes of the least rotation.
  const bool distinct = period == n;
  const int offset = distinct ? rotation : 0;
  const bool sorted = distinct ? SortRotations(rotation) : SortRepeating(rotation, period);
  if (sorted) {
    const int32_t* order = FOrder.get();
    int primary = 0;
    for (int k = 0; k < n; ++k) {
      // The rotation's start in the doubled block, below 2n, and the byte before it.
      const int at = order[k] + offset;
      destination[2 + k] = block[at >= n ? at - 1 : at + n - 1];
      if (at == 0 || at == n) primary = k;
    }
    destination[0] = static_cast<unsigned char>(primary & 0xFF);
    destination[1] = static_cast<unsigned char>(primary >> 8);
  }
  FBusy = false;
  return sorted;
}

// The order of the `length` different rotations of the block's first
// `length` bytes, whose least rotation starts at `rotation`.
bool TBWTEncode::RotationOrder(int length, int rotation, int32_t* order) {
  // The suffixes of the least rotation, turned back into starts.
  if (!FSuffixSort.Sort(FBlock.get() + rotation, length, order)) return false;
  for (int k = 0; k < length; ++k) {
    const int at = order[k] + rotation;
    order[k] = at >= length ? at - length : at;
  }
  return true;
}

// The suffixes of the block's least rotation, which starts at `rotation`.
bool TBWTEncode::SortRotations(int rotation) { return FSuffixSort.Sort(FBlock.get() + rotation, FLength, FOrder.get()); }

// A block that is a power of its first `period` bytes u: the ranks of u's
// rotations from a suffix sort of its least rotation, then the steps of the
// sort, which fix where each of the equal copies of a rotation ends.
bool TBWTEncode::SortRepeating(int rotation, int period) {
  if (!CreateRepeatTables()) return false;
  const int n = FLength;
  const unsigned char* block = FBlock.get();
  int32_t* order = FOrder.get();
  int32_t* rank = FRank.get();
  int32_t* key = FKey.get();

  // The block's first `period` bytes u hold each rotation once; u's least
  // rotation starts where the block's does, modulo the period.
  if (!RotationOrder(period, rotation % period, key)) return false;
  for (int k = 0; k < period; ++k) rank[key[k]] = k;
  for (int i = period; i < n; ++i) rank[i] = rank[i - period];

  int32_t* run = FRun.get();
  run[2 * n - 1] = 1;
  for (int p = 2 * n - 2; p >= 0; --p) run[p] = block[p] == block[p + 1] ? run[p + 1] + 1 : 1;

  // Sort all rotations by their first two bytes, equal keys keeping
  // increasing starts, then refine each group of one key, in key order.
  for (int i = 0; i < n; ++i) {
    order[i] = i;
    key[i] = block[i] << 8 | block[i + 1];
  }
  StableSortByKey(0, n, FTopWork);
  SortGroups(
      0, n, FTopWork.Keys.get(), [](int) { return 2; }, 0);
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
  ShellSort(first, last);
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
  SortGroups(
      first, last, FWork[level].Keys.get(),
      [&](int key) {
        if (key < RunLimit) return matched + key;
        if (key == RunLimit) return matched + limit;
        return matched + 2 * RunLimit - key;
      },
      level + 1);
}

void TBWTEncode::TwoByteStep(int first, int last, int matched, int level) {
  const unsigned char* block = FBlock.get();
  const int32_t* order = FOrder.get();
  for (int slot = first; slot < last; ++slot) {
    const int p = order[slot] + matched;
    FKey[slot - first] = block[p] << 8 | block[p + 1];
  }
  StableSortByKey(first, last, FWork[level]);
  SortGroups(
      first, last, FWork[level].Keys.get(), [&](int) { return matched + 2; }, level + 1);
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

// Shell sort with the gaps 1, 4, 13, 40, …, the first one not below a ninth
// of the range, swapping only on a strict comparison: its order of equal
// rotations is the one that counts. A rotation compares as its rank.
void TBWTEncode::ShellSort(int first, int last) {
  int32_t* order = FOrder.get();
  const int32_t* rank = FRank.get();
  int h = 1;
  while (h < (last - first) / 9) h = 3 * h + 1;
  for (; h > 0; h /= 3) {
    for (int k = 0; k < h; ++k) {
      for (int j = first + h + k; j < last; j += h) {
        const int moving = order[j];
        const int movingRank = rank[moving];
        int i = j;
        while (i >= first + h && rank[order[i - h]] > movingRank) {
          order[i] = order[i - h];
          i -= h;
        }
        order[i] = moving;
      }
    }
  }
}

TBWTDecode::~TBWTDecode() { ReleaseBuffer(); }

bool TBWTDecode::CreateBuffer() {
  if (FReady) return true;
  FLink = Allocate<uint32_t>(TBWTEncode::MaxLength);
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
  uint32_t* link = FLink.get();

  // Row j of the sorted rotations goes on at the j-th occurrence, in order,
  // of the bytes sorted: next[v] starts at the first row of byte v. (A local
  // table: the stores into the link table cannot alias it.)
  int32_t next[256] = {};
  for (int i = 0; i < n; ++i) ++next[lastColumn[i]];
  for (int v = 0, sum = 0; v < 256; ++v) {
    const int count = next[v];
    next[v] = sum;
    sum += count;
  }
  for (int i = 0; i < n; ++i) {
    const unsigned char v = lastColumn[i];
    link[next[v]++] = static_cast<uint32_t>(i) << 8 | v;
  }

  uint32_t step = link[index];
  for (int i = 0; i < n; ++i) {
    destination[i] = static_cast<unsigned char>(step);
    step = link[step >> 8];
  }
  FBusy = false;
  return true;
}
