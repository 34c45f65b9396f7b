// The median filter works on whole vectors of bytes. Rows are packed BGR and every template
// offset is a whole number of pixels, so output byte i of a row depends only on bytes of the
// same channel at fixed distances from i: one SIMD lane per byte, nothing to unpack.
//
// A sample is the low 8 bits of w * value; for a weight other than 1 a row of such bytes is
// made once per output row. Then, by template:
//  - a full 3x3 square of one weight: two output rows at a time, the three columns of each
//    vector of pixels are sorted in registers, the two samples both rows share ordered once,
//    and merged by 12 operations;
//  - a full 5x5 or 7x7 square of one weight: each source row's runs of n neighbouring samples
//    are sorted once and shared by the n output rows that read them; two output rows at a
//    time share the merge of the n-1 sorted runs they both read, and each takes its median
//    from that merge and its own last run;
//  - at most 16 samples: a selection network in registers;
//  - up to 255 samples: the median bit by bit, counting the samples below each candidate;
//  - more (only templates wider than 15): per pixel.
// Every way gives entry k/2 of the sorted samples, so all give the same bytes.

#include "imaging/Median.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "imaging/SortingNetwork.h"
#include "imaging/TemplateFilter.h"

#ifndef DIPDESK_MEDIAN_ONCE
#define DIPDESK_MEDIAN_ONCE

namespace {

// A selected cell keeps only the low 8 bits of its weight: all that a sample keeps of it.
using TSampleTap = TRowTap<std::uint8_t>;

// The side (3, 5 or 7) of a template whose every cell selects a sample of one weight, else 0.
int UniformSquareSide(const TMatrix<int>& matrix, const std::vector<TSampleTap>& taps) {
  const int n = matrix.Size();
  if ((n != 3 && n != 5 && n != 7) || taps.size() != std::size_t(n * n)) return 0;
  for (const TSampleTap& tap : taps)
    if (tap.Weight != taps[0].Weight) return 0;
  return n;
}

// The rows of samples an output row reads: for template row r and weight w, the source row
// itself when w is 1, else a row of w * value bytes made for this output row.
class TSampleRows {
public:
  TSampleRows(const TBitmap& source, int reach, const std::vector<TSampleTap>& taps)
      : FSource(source), FReach(reach) {
    for (const TSampleTap& tap : taps)
      if (tap.Weight != 1 && Find(tap.Row, tap.Weight) < 0)
        FWeighted.push_back({tap.Row, tap.Weight});
    FBytes.resize(FWeighted.size() * source.RowBytes());
  }

  // weigh(source row, weight, bytes, length) for every weighted row that output row y reads.
  template <class Weigh>
  void Prepare(int y, const Weigh& weigh) {
    for (std::size_t i = 0; i < FWeighted.size(); ++i)
      weigh(FSource.ScanLine(y + FWeighted[i].first - FReach), FWeighted[i].second,
            FBytes.data() + i * FSource.RowBytes(), FSource.RowBytes());
  }
  // Byte 0 of the samples of template row `row` and weight `weight` after Prepare(y).
  const std::uint8_t* Row(int y, int row, std::uint8_t weight) const {
    if (weight == 1) return FSource.ScanLine(y + row - FReach);
    return FBytes.data() + std::size_t(Find(row, weight)) * FSource.RowBytes();
  }

private:
  int Find(int row, std::uint8_t weight) const {
    for (std::size_t i = 0; i < FWeighted.size(); ++i)
      if (FWeighted[i] == std::pair(row, weight)) return int(i);
    return -1;
  }

  const TBitmap& FSource;
  const int FReach;
  std::vector<std::pair<int, std::uint8_t>> FWeighted;
  std::vector<std::uint8_t> FBytes;
};

}  // namespace

#endif  // DIPDESK_MEDIAN_ONCE

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/Median.cpp"
// The kernels hold vectors in arrays, which SVE's sizeless vectors cannot be; ARM gets NEON.
#define HWY_DISABLED_TARGETS (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128)
#include <hwy/aligned_allocator.h>
#include <hwy/cache_control.h>
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "imaging/RowVectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace dipdesk::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

namespace {

template <TCompare Step, class V>
HWY_INLINE void Compare(V* v) {
  const V lo = v[Step.Lo], hi = v[Step.Hi];
  if constexpr (Step.Kind != TCompareKind::MaxOnly) v[Step.Lo] = hn::Min(lo, hi);
  if constexpr (Step.Kind != TCompareKind::MinOnly) v[Step.Hi] = hn::Max(lo, hi);
}

template <const auto& Network, class V>
HWY_INLINE void Apply(V* v) {
  // Kept by hand: clang-format 14 splits an immediately invoked lambda from its call.
  // clang-format off
  [v]<std::size_t... I>(std::index_sequence<I...>) {
    (Compare<Network.Steps[I]>(v), ...);
  }(std::make_index_sequence<std::size_t(Network.Count)>{});
  // clang-format on
}

// The low 8 bits of weight * value for every byte of a row.
void WeighRow(const std::uint8_t* in, std::uint8_t weight, std::uint8_t* out, std::size_t length) {
  const hn::ScalableTag<std::uint16_t> d16;
  const hn::Rebind<std::uint8_t, decltype(d16)> d8;
  const auto w = hn::Set(d16, weight), lowByte = hn::Set(d16, 0x00FF);
  std::size_t i = 0;
  for (; i + hn::Lanes(d16) <= length; i += hn::Lanes(d16)) {
    const auto product = hn::And(hn::Mul(hn::PromoteTo(d16, hn::LoadU(d8, in + i)), w), lowByte);
    hn::StoreU(hn::DemoteTo(d8, hn::BitCast(hn::RebindToSigned<decltype(d16)>(), product)), d8,
               out + i);
  }
  for (; i < length; ++i) out[i] = std::uint8_t(weight * in[i]);
}

// Output byte i = entry K/2 of samples[0..K)[i], by a selection network.
template <int K>
HWY_FLATTEN void NetworkMedianRow(const std::uint8_t* const* samples, std::uint8_t* out,
                                  std::size_t length) {
  static constexpr auto& Network = CompactMergeNetwork<1, K, K / 2>;
  // Local copies: the stores below cannot change them, so they stay in registers.
  std::array<const std::uint8_t*, K> in;
  std::copy_n(samples, K, in.begin());
  ForEachVector(hn::ScalableTag<std::uint8_t>(), length, [&](auto d, std::size_t i) {
    hn::Vec<decltype(d)> v[K];
    // The taps go row by row, so the last one's row is the one read from memory: fetched
    // ahead, its wait overlaps the network.
    hwy::Prefetch(in[K - 1] + i + 2048);
    for (int j = 0; j < K; ++j) v[j] = hn::LoadU(d, in[j] + i);
    Apply<Network>(v);
    hn::StoreU(v[Network.RankAt[K / 2]], d, out + i);
  });
}

using TNetworkMedianRow = void (*)(const std::uint8_t* const*, std::uint8_t*, std::size_t);
template <std::size_t... K>
constexpr std::array<TNetworkMedianRow, sizeof...(K)> NetworkMedianRows(std::index_sequence<K...>) {
  return {&NetworkMedianRow<int(K) + 1>...};
}
constexpr int MaxNetworkSamples = 16;

// Entry k/2 bit by bit from the top: a candidate bit stays when at most k/2 samples lie below
// the candidate. Counts fit a byte for k <= 255.
HWY_FLATTEN void CountingMedianRow(const std::uint8_t* const* samples, std::size_t k,
                                   std::uint8_t* out, std::size_t length) {
  ForEachVector(hn::ScalableTag<std::uint8_t>(), length, [&](auto d, std::size_t i) {
    const auto atMostHalf = hn::Set(d, std::uint8_t(k / 2 + 1));
    auto median = hn::Zero(d);
    for (int bit = 128; bit != 0; bit >>= 1) {
      const auto candidate = hn::Or(median, hn::Set(d, std::uint8_t(bit)));
      auto below = hn::Zero(d);
      for (std::size_t j = 0; j < k; ++j)  // a true mask is all ones: subtracting counts one
        below = hn::Sub(below, hn::VecFromMask(d, hn::Lt(hn::LoadU(d, samples[j] + i), candidate)));
      median = hn::IfThenElse(hn::Lt(below, atMostHalf), candidate, median);
    }
    hn::StoreU(median, d, out + i);
  });
}

// Sorts N samples of every byte of a run: ranks[q][i] is rank q of samples[0..N)[i].
template <int N>
HWY_FLATTEN void SortSamples(const std::uint8_t* const* samples, std::uint8_t* const* ranks,
                             std::size_t length) {
  static constexpr auto& Network = CompactMergeNetwork<1, N, -1>;
  std::array<const std::uint8_t*, N> in;  // local copies, as above
  std::array<std::uint8_t*, N> sorted;
  std::copy_n(samples, N, in.begin());
  std::copy_n(ranks, N, sorted.begin());
  ForEachVector(hn::ScalableTag<std::uint8_t>(), length, [&](auto d, std::size_t i) {
    hn::Vec<decltype(d)> v[N];
    for (int r = 0; r < N; ++r) v[r] = hn::LoadU(d, in[r] + i);
    Apply<Network>(v);
    for (int q = 0; q < N; ++q) hn::StoreU(v[Network.RankAt[q]], d, sorted[q] + i);
  });
}

// The sorted runs of RowPairMedian: rank q of a run lies RankStride * q bytes after rank 0. Not a
// power of two, so that the ranks of a block do not crowd the same cache sets.
constexpr std::size_t RankStride = 512 + 64;
static_assert(RankStride % 64 == 0);

// The medians of two neighbouring output rows from the N+1 sorted runs they read; runs[t] is
// rank 0 of the run of source row t above the first one's template. With K = N*N/2, A the
// merge of the shared runs 1 .. N-1 and B a row's own run (0 or N), entry K of A and B
// together is the least of A[K] and max(A[K-j], B[j-1]) for j = 1 .. N: K+1 values lie at or
// below each of these, so none is below entry K, and the one whose j is the number of B's
// values among the K+1 smallest is entry K. So A is needed at ranks K-N .. K only.
template <int N>
HWY_FLATTEN void RowPairMedianRow(const std::uint8_t* const* runs, std::uint8_t* out0,
                                  std::uint8_t* out1, std::size_t length) {
  constexpr int K = N * N / 2;
  static constexpr auto& Shared = CompactMergeNetwork<N, N - 1, K - N, N + 1>;
  std::array<const std::uint8_t*, N + 1> in;  // local copies, as above
  std::copy_n(runs, N + 1, in.begin());
  ForEachVector(hn::ScalableTag<std::uint8_t>(), length, [&](auto d, std::size_t i) {
    const auto rank = [&](int t, int q) { return hn::LoadU(d, in[t] + RankStride * q + i); };
    hn::Vec<decltype(d)> v[(N - 1) * N];
    for (int t = 1; t < N; ++t)
      for (int q = 0; q < N; ++q) v[(t - 1) * N + q] = rank(t, q);
    Apply<Shared>(v);
    const auto median = [&](int ownRun) {
      auto m = v[Shared.RankAt[K]];
      for (int j = 1; j <= N; ++j)
        m = hn::Min(m, hn::Max(v[Shared.RankAt[K - j]], rank(ownRun, j - 1)));
      return m;
    };
    hn::StoreU(median(0), d, out0 + i);
    hn::StoreU(median(N), d, out1 + i);
  });
}

// The 3x3 median of one weight, two output rows at once, in registers: rows[0..4) are the
// four source rows they read. The middle two samples of each column are ordered once for
// both, each row's own third sample is put in place, and the three sorted columns of each
// output are merged. Sorting each column once into memory and merging from there, as the
// larger squares do, saves operations but waits on its loads: a tenth slower here.
HWY_FLATTEN void FullSquare3MedianRows(const std::uint8_t* const* rows, std::uint8_t* out0,
                                       std::uint8_t* out1, std::size_t length) {
  static constexpr auto& Merge = SortedColumnsMedianOf9;
  std::array<const std::uint8_t*, 4> in;  // local copies, as above
  std::copy_n(rows, 4, in.begin());
  ForEachVector(hn::ScalableTag<std::uint8_t>(), length, [&](auto d, std::size_t i) {
    using V = hn::Vec<decltype(d)>;
    // Both rows that a pair reads first are fetched a little ahead: on a large photo the
    // loads of a pair otherwise wait on memory (a tenth of the time at 24 MP here). So are the
    // lines of both rows it writes, whose stores would wait on them (a fifth of the time).
    hwy::Prefetch(in[2] + i + 2048);
    hwy::Prefetch(in[3] + i + 2048);
    hwy::Prefetch(out0 + i + 2048);
    hwy::Prefetch(out1 + i + 2048);
    V upper[9], lower[9];
    for (int c = 0; c < 3; ++c) {
      const V a = hn::LoadU(d, in[1] + i + 3 * c), b = hn::LoadU(d, in[2] + i + 3 * c);
      const V low = hn::Min(a, b), high = hn::Max(a, b);
      const auto insert = [&](V own, V* column) {
        const V above = hn::Max(own, low);
        column[0] = hn::Min(own, low);
        column[1] = hn::Min(above, high);
        column[2] = hn::Max(above, high);
      };
      insert(hn::LoadU(d, in[0] + i + 3 * c), upper + 3 * c);
      insert(hn::LoadU(d, in[3] + i + 3 * c), lower + 3 * c);
    }
    Apply<Merge>(upper);
    Apply<Merge>(lower);
    hn::StoreU(upper[Merge.RankAt[4]], d, out0 + i);
    hn::StoreU(lower[Merge.RankAt[4]], d, out1 + i);
  });
}

TBitmap FullSquare3Median(const TBitmap& source, std::uint8_t weight) {
  const std::size_t rowBytes = source.RowBytes(), interior = rowBytes - 6;
  return FilterInteriorBands(source, 1, [&](int first, int end, TBitmap& result) {
    std::vector<std::uint8_t> weighted(weight == 1 ? 0 : 4 * rowBytes), spare(interior);
    for (int y = first; y < end; y += 2) {
      // A band's odd last row is the first of a pair whose second row is thrown away; its
      // own row is the first row's again, so nothing past the band's rows is read.
      const bool pair = y + 1 < end;
      const std::uint8_t* rows[4];
      for (int r = 0; r < 4; ++r) {
        rows[r] = source.ScanLine(r < 3 || pair ? y - 1 + r : y - 1);
        if (weight == 1) continue;
        WeighRow(rows[r], weight, weighted.data() + r * rowBytes, rowBytes);
        rows[r] = weighted.data() + r * rowBytes;
      }
      FullSquare3MedianRows(rows, result.ScanLine(y) + 3,
                            pair ? result.ScanLine(y + 1) + 3 : spare.data(), interior);
    }
  });
}

template <int N>
TBitmap RowPairMedian(const TBitmap& source, std::uint8_t weight) {
  constexpr int h = N / 2;
  // A block of columns at a time down the whole band, so that the sorted runs of the N+1
  // source rows in use stay in the first-level cache.
  constexpr std::size_t Block = 256, Margin = 6 * h, Capacity = 2 * Block;
  static_assert(Capacity <= RankStride);
  const std::size_t interior = source.RowBytes() - Margin;
  return FilterInteriorBands(source, h, [&](int first, int end, TBitmap& result) {
    // On whole cache lines (RankStride is a multiple of 64 too): a rank row that straddles them
    // makes every load and store of it two, half again the time here.
    const hwy::AlignedFreeUniquePtr<std::uint8_t[]> rankBytes =
        hwy::AllocateAligned<std::uint8_t>((N + 1) * N * RankStride);
    std::vector<std::uint8_t> weighted(Capacity + Margin), spare(Capacity);
    // The ring of the N+1 source rows' sorted runs.
    const auto run = [&](int row) {
      return rankBytes.get() + std::size_t((row - first + h) % (N + 1)) * N * RankStride;
    };
    for (std::size_t begin = 0; begin < interior;) {
      // The last block takes the rest, so that no block is shorter than a vector.
      const std::size_t length = interior - begin < 2 * Block ? interior - begin : Block;
      const auto sortRow = [&](int row) {
        const std::uint8_t* in = source.ScanLine(row) + begin;
        if (weight != 1) {
          WeighRow(in, weight, weighted.data(), length + Margin);
          in = weighted.data();
        }
        const std::uint8_t* samples[N];
        std::uint8_t* sorted[N];
        for (int c = 0; c < N; ++c) samples[c] = in + 3 * c;
        for (int q = 0; q < N; ++q) sorted[q] = run(row) + RankStride * q;
        SortSamples<N>(samples, sorted, length);
      };
      for (int row = first - h; row < first + h; ++row) sortRow(row);
      for (int y = first; y < end; y += 2) {
        // A band's odd last row is the first of a pair whose second row is thrown away; its
        // own run is the first row's again, so nothing past the band's rows is read.
        const bool pair = y + 1 < end;
        // Down a block the source is not read in order, so the next pair's rows are fetched
        // ahead, while this pair's work hides the wait.
        for (int row = y + h + 2; row < std::min(y + h + 4, end + h); ++row)
          for (std::size_t at = 0; at < length + Margin; at += 64)
            hwy::Prefetch(source.ScanLine(row) + begin + at);
        sortRow(y + h);
        if (pair) sortRow(y + h + 1);
        const std::uint8_t* runs[N + 1];
        for (int t = 0; t <= N; ++t) runs[t] = run(t < N || pair ? y - h + t : y - h);
        RowPairMedianRow<N>(runs, result.ScanLine(y) + 3 * h + begin,
                            pair ? result.ScanLine(y + 1) + 3 * h + begin : spare.data(), length);
      }
      begin += length;
    }
  });
}

// The medians of two neighbouring output rows of a template of one weight, 1: a sample that
// both read is one of the S in `shared` (a cell whose cell above is in the template too), each
// row's others are its own M. Entry k = K/2 of the shared samples A and a row's own B, both
// sorted, is the least of max(A[k-j], B[j-1]) for j = 0 .. M, as in RowPairMedianRow, where
// A[i] for i < 0 and B[-1] lie below every value (the term is the other one) and A[i] for
// i >= S above (the term drops out).
template <int S, int M>
HWY_FLATTEN void RowPairNetworkMedianRow(const std::uint8_t* const* shared,
                                         const std::uint8_t* const* own0,
                                         const std::uint8_t* const* own1, std::uint8_t* out0,
                                         std::uint8_t* out1, std::size_t length) {
  constexpr int K = S + M, k = K / 2, Low = std::max(0, k - M), High = std::min(S - 1, k);
  static constexpr auto& Shared = CompactMergeNetwork<1, S, Low, High - Low + 1>;
  static constexpr auto& Own = CompactMergeNetwork<1, M, -1>;
  // No local copies of the row pointers here: too many to stay in registers, GCC kept them in
  // vector registers and moved them out at every step, a quarter of the time. Read from the
  // caller's arrays they are plain loads.
  ForEachVector(hn::ScalableTag<std::uint8_t>(), length, [&](auto d, std::size_t i) {
    using V = hn::Vec<decltype(d)>;
    // The two rows new to this pair, the lowest shared one and the second row's lowest own one,
    // are fetched ahead, as in NetworkMedianRow; so are the lines of both rows it writes, as in
    // FullSquare3MedianRows (together a tenth of the time on 8 threads).
    hwy::Prefetch(shared[S - 1] + i + 2048);
    hwy::Prefetch(own1[M - 1] + i + 2048);
    hwy::Prefetch(out0 + i + 2048);
    hwy::Prefetch(out1 + i + 2048);
    V v[S];
    for (int t = 0; t < S; ++t) v[t] = hn::LoadU(d, shared[t] + i);
    Apply<Shared>(v);
    const auto median = [&](const std::uint8_t* const* own) {
      V w[M];
      for (int t = 0; t < M; ++t) w[t] = hn::LoadU(d, own[t] + i);
      Apply<Own>(w);
      V m = hn::Set(d, 0xFF);  // no sample is above it
      for (int j = 0; j <= M; ++j)
        if (k - j >= S) {
        } else if (j == 0) {
          m = hn::Min(m, v[Shared.RankAt[k]]);
        } else if (k - j < 0) {
          m = hn::Min(m, w[Own.RankAt[j - 1]]);
        } else {
          m = hn::Min(m, hn::Max(v[Shared.RankAt[k - j]], w[Own.RankAt[j - 1]]));
        }
      return m;
    };
    hn::StoreU(median(own0), d, out0 + i);
    hn::StoreU(median(own1), d, out1 + i);
  });
}

// The row-pair medians of the templates of 13 samples whose split into shared and own is one
// of these (the 5x5 diamond 8 + 5, the 7x7 cross 6 + 7); nothing when it is not.
std::optional<TBitmap> RowPairNetworkMedian(const TBitmap& source, int h,
                                            const std::vector<TSampleTap>& taps) {
  const auto has = [&](int row, std::ptrdiff_t offset) {
    return std::any_of(taps.begin(), taps.end(), [&](const TSampleTap& tap) {
      return tap.Row == row && tap.Offset == offset;
    });
  };
  std::vector<TSampleTap> shared, own0, own1;
  for (const TSampleTap& tap : taps) {
    if (tap.Weight != 1) return std::nullopt;
    (has(tap.Row - 1, tap.Offset) ? shared : own0).push_back(tap);
    if (!has(tap.Row + 1, tap.Offset)) own1.push_back({tap.Row + 1, tap.Offset, 1});
  }
  decltype(&RowPairNetworkMedianRow<8, 5>) rows = nullptr;
  if (shared.size() == 8 && own0.size() == 5) rows = &RowPairNetworkMedianRow<8, 5>;
  if (shared.size() == 6 && own0.size() == 7) rows = &RowPairNetworkMedianRow<6, 7>;
  if (!rows) return std::nullopt;
  const std::size_t interior = source.RowBytes() - 6 * std::size_t(h);
  return FilterInteriorBands(source, h, [&](int first, int end, TBitmap& result) {
    std::vector<std::uint8_t> spare(interior);
    std::vector<const std::uint8_t*> a(shared.size()), b0(own0.size()), b1(own1.size());
    const auto place = [&](const std::vector<TSampleTap>& from, int y, const std::uint8_t** to) {
      for (std::size_t t = 0; t < from.size(); ++t)
        to[t] = source.ScanLine(y + from[t].Row - h) + from[t].Offset;
    };
    for (int y = first; y < end; y += 2) {
      // A band's odd last row is the first of a pair whose second row is thrown away; its
      // own samples are the first row's again, so nothing past the band's rows is read.
      const bool pair = y + 1 < end;
      place(shared, y, a.data());
      place(own0, y, b0.data());
      if (pair)
        place(own1, y, b1.data());
      else
        b1 = b0;
      rows(a.data(), b0.data(), b1.data(), result.ScanLine(y) + 3 * h,
           pair ? result.ScanLine(y + 1) + 3 * h : spare.data(), interior);
    }
  });
}

TBitmap TapsMedian(const TBitmap& source, int h, const std::vector<TSampleTap>& taps) {
  static constexpr auto NetworkRows =
      NetworkMedianRows(std::make_index_sequence<MaxNetworkSamples>{});
  const std::size_t interior = source.RowBytes() - 6 * std::size_t(h), k = taps.size();
  return FilterInterior(source, h, [&] {
    return [&, samples = TSampleRows(source, h, taps),
            pointers = std::vector<const std::uint8_t*>(k)](int y, std::uint8_t* out) mutable {
      samples.Prepare(y, WeighRow);
      for (std::size_t j = 0; j < k; ++j)
        pointers[j] = samples.Row(y, taps[j].Row, taps[j].Weight) + taps[j].Offset;
      if (k <= std::size_t(MaxNetworkSamples))
        NetworkRows[k - 1](pointers.data(), out + 3 * h, interior);
      else
        CountingMedianRow(pointers.data(), k, out + 3 * h, interior);
    };
  });
}

}  // namespace

TBitmap MedianFiltered(const TBitmap& source, const TMatrix<int>& matrix) {
  const std::vector<TSampleTap> taps = RowTaps<std::uint8_t>(matrix);
  switch (UniformSquareSide(matrix, taps)) {
    case 3: return FullSquare3Median(source, taps[0].Weight);
    case 5: return RowPairMedian<5>(source, taps[0].Weight);
    case 7: return RowPairMedian<7>(source, taps[0].Weight);
  }
  if (std::optional<TBitmap> result = RowPairNetworkMedian(source, matrix.Size() / 2, taps))
    return std::move(*result);
  return TapsMedian(source, matrix.Size() / 2, taps);
}

}  // namespace dipdesk::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace dipdesk {
HWY_EXPORT(MedianFiltered);
}  // namespace dipdesk

TBitmap MedianBitmap(const TBitmap& source, const TMatrix<int>& matrix) {
  const std::vector<TTemplateTap> taps = NonZeroTaps(matrix, source.RowBytes());
  if (taps.empty()) return source;  // no sample anywhere: every pixel keeps its value
  if (taps.size() <= 255) return HWY_DYNAMIC_DISPATCH(dipdesk::MedianFiltered)(source, matrix);

  // Templates wider than 15: per pixel.
  const std::size_t k = taps.size(), middle = k / 2;  // the upper median for even k
  const int h = matrix.Size() / 2;
  return FilterInterior(source, h, [&] {
    return [&, samples = std::vector<std::uint8_t>(k)](int y, std::uint8_t* out) mutable {
      const std::uint8_t* in = source.ScanLine(y);
      for (int x = h; x < source.Width() - h; ++x)
        for (int channel = 0; channel < 3; ++channel) {
          const std::size_t at = 3 * std::size_t(x) + std::size_t(channel);
          for (std::size_t t = 0; t < k; ++t)
            samples[t] =
                std::uint8_t(unsigned(taps[t].Weight) * in[std::ptrdiff_t(at) + taps[t].Offset]);
          std::nth_element(samples.begin(), samples.begin() + std::ptrdiff_t(middle),
                           samples.end());
          out[at] = samples[middle];
        }
    };
  });
}

#endif  // HWY_ONCE
