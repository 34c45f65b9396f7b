// Compare-exchange networks for the median filter, built at compile time so that a kernel can
// unroll one into straight-line min/max instructions on whole vectors of samples.
//
// The construction is Batcher's odd-even merge sort. Its input is `runs` runs of `runLength`
// values, each run already sorted (runLength 1: unsorted values). Every run is padded to a power
// of two and the run count as well; the padding stands for the largest value, so the real values
// sort into the first places unchanged. A comparator whose upper input is padding does nothing,
// and one whose lower input is padding only swaps names, so neither is emitted. Finally every
// comparator output that cannot reach a wanted rank is dropped: for a median that leaves a
// selection network far smaller than a full sort.
#pragma once

#include <array>
#include <cstdint>

enum class TCompareKind : std::uint8_t { MinMax, MinOnly, MaxOnly };

// Value Lo becomes min(Lo, Hi) and value Hi becomes max(Lo, Hi) (or only the one kept).
struct TCompare {
  TCompareKind Kind;
  std::uint8_t Lo, Hi;
};

template <int Capacity>
struct TNetwork {
  std::array<TCompare, Capacity> Steps{};
  int Count = 0;
  std::array<std::uint8_t, 64> RankAt{};  // after the network, value RankAt[q] holds rank q
};

// wantedRank < 0: every rank (a sort); else only ranks wantedRank .. wantedRank+wantedCount-1
// (a selection).
template <int Capacity = 600>
constexpr TNetwork<Capacity> MergeNetwork(int runLength, int runs, int wantedRank,
                                          int wantedCount = 1) {
  int paddedRun = 1;
  while (paddedRun < runLength) paddedRun *= 2;
  int width = paddedRun;
  while (width < paddedRun * runs) width *= 2;
  const int values = runLength * runs;

  // Which value sits at each place; -1 is padding.
  std::array<int, 64> at{};
  for (int place = 0; place < width; ++place) {
    const int run = place / paddedRun, inRun = place % paddedRun;
    at[place] = run < runs && inRun < runLength ? run * runLength + inRun : -1;
  }
  TNetwork<Capacity> all;
  for (int p = paddedRun; p < width; p *= 2)
    for (int k = p; k >= 1; k /= 2)
      for (int j = k % p; j + k < width; j += 2 * k)
        for (int i = 0; i < k && i + j + k < width; ++i) {
          if ((i + j) / (2 * p) != (i + j + k) / (2 * p)) continue;
          int &lo = at[i + j], &hi = at[i + j + k];
          if (hi < 0) continue;
          if (lo < 0) {
            lo = hi;
            hi = -1;
            continue;
          }
          all.Steps[all.Count++] = {TCompareKind::MinMax, std::uint8_t(lo), std::uint8_t(hi)};
        }

  // Walk back from the wanted ranks, keeping what feeds them.
  std::array<bool, 64> live{};
  for (int q = 0; q < values; ++q)
    live[at[q]] = wantedRank < 0 || (q >= wantedRank && q < wantedRank + wantedCount);
  TNetwork<Capacity> kept;
  for (int t = all.Count - 1; t >= 0; --t) {
    TCompare step = all.Steps[t];
    if (!live[step.Lo] && !live[step.Hi]) continue;
    step.Kind = !live[step.Hi]   ? TCompareKind::MinOnly
                : !live[step.Lo] ? TCompareKind::MaxOnly
                                 : TCompareKind::MinMax;
    live[step.Lo] = live[step.Hi] = true;
    kept.Steps[kept.Count++] = step;
  }
  for (int t = 0; t < kept.Count / 2; ++t) {
    const TCompare swap = kept.Steps[t];
    kept.Steps[t] = kept.Steps[kept.Count - 1 - t];
    kept.Steps[kept.Count - 1 - t] = swap;
  }
  for (int q = 0; q < values; ++q) kept.RankAt[q] = std::uint8_t(at[q]);
  return kept;
}

// Three sorted columns: the median of nine is the middle of the largest low, the middle middle
// and the smallest high (values 3c + q: column c, rank q). 12 operations where the merge above
// takes 22.
inline constexpr TNetwork<10> SortedColumnsMedianOf9 = [] {
  using enum TCompareKind;
  TNetwork<10> net;
  net.Steps = {{{MaxOnly, 0, 3},
                {MaxOnly, 3, 6},  // v6: largest low
                {MinOnly, 2, 5},
                {MinOnly, 2, 8},  // v2: smallest high
                {MinMax, 1, 4},
                {MinOnly, 4, 7},
                {MaxOnly, 1, 4},  // v4: middle middle
                {MinMax, 2, 4},
                {MinOnly, 4, 6},
                {MaxOnly, 2, 4}}};  // v4: middle of the three
  net.Count = 10;
  net.RankAt[4] = 4;
  return net;
}();

// The same network in an array of exactly its size.
template <int RunLength, int Runs, int WantedRank, int WantedCount = 1>
inline constexpr auto CompactMergeNetwork = [] {
  constexpr TNetwork<600> full = MergeNetwork(RunLength, Runs, WantedRank, WantedCount);
  TNetwork<full.Count> compact;
  for (int t = 0; t < full.Count; ++t) compact.Steps[t] = full.Steps[t];
  compact.Count = full.Count;
  compact.RankAt = full.RankAt;
  return compact;
}();
