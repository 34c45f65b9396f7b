// The weighted-average filter works on whole vectors of bytes. Rows are packed BGR and every
// template offset is a whole number of pixels, so output byte i of a row is the weighted sum
// of bytes of its own channel at fixed distances from i: one SIMD lane per byte.
//
// The exact result is trunc(S / d) mod 256 of the 64-bit sum S (Convolve.h). Over all
// pictures S lies in 255 * (sum of the negative weights) .. 255 * (sum of the positive ones).
// Where that range spans at most 2^16 values, the sums are formed in 16-bit lanes as
// T = S - (lowest S), modulo 2^16: products and sums modulo 2^16 are exact modulo 2^16, and T
// is then S's distance from the bottom of the range itself. The division is a multiplication
// by a constant proven exact for the range. Otherwise the 64-bit sums are formed per pixel.
// A template of one positive weight everywhere is a box: running column sums, and the same
// quotient, since (w * B) / (w * n * n) = B / (n * n).

#include "imaging/Convolve.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/TemplateFilter.h"

#ifndef DIPDESK_CONVOLVE_ONCE
#define DIPDESK_CONVOLVE_ONCE

namespace {

// floor(s / d) for 0 <= s <= MaxDividend < 2^16 as (s * Multiplier) >> (16 + Shift), or as
// s >> Shift when d is a power of two (Multiplier 0).
struct TExactDivision {
  std::uint16_t Multiplier;
  int Shift;
};

// With k = 16 + shift, m = ceil(2^k / d) and e = m*d - 2^k (0 <= e < d), s*m / 2^k is
// s/d + s*e / (d * 2^k). s/d is at most (d-1)/d above an integer, so adding less than 1/d
// cannot carry it past the next one: the floor is exact for all s <= max when max * e < 2^k.
// The smallest shift whose multiplier fits 16 bits and passes; none for some divisors above
// 185, which then take the 64-bit sums.
std::optional<TExactDivision> FindExactDivision(std::int64_t divisor, std::int64_t maxDividend) {
  if ((divisor & (divisor - 1)) == 0) {
    int shift = 0;
    while ((std::int64_t(1) << shift) < divisor) ++shift;
    return TExactDivision{0, shift};
  }
  for (int shift = 0; shift < 16; ++shift) {
    const std::int64_t power = std::int64_t(1) << (16 + shift);
    const std::int64_t multiplier = (power + divisor - 1) / divisor;
    if (multiplier > 0xFFFF) break;
    if (maxDividend * (multiplier * divisor - power) < power)
      return TExactDivision{std::uint16_t(multiplier), shift};
  }
  return std::nullopt;
}

// How a template's sums are formed.
struct TConvolvePlan {
  enum { Box, Narrow, Wide } Kind;
  std::uint16_t Offset;  // Narrow: -(lowest S), where the 16-bit sums start
  TExactDivision Division;
};

TConvolvePlan PlanFor(const TMatrix<int>& matrix, std::int64_t divisor) {
  const int n = matrix.Size();
  std::int64_t positive = 0, negative = 0;
  bool uniform = true;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const int w = matrix.At(r, c);
      (w < 0 ? negative : positive) += w;
      uniform = uniform && w == matrix.At(0, 0);
    }
  const std::int64_t cells = std::int64_t(n) * n;
  if (uniform && matrix.At(0, 0) > 0 && 255 * cells <= 0xFFFF)
    if (const auto division = FindExactDivision(cells, 255 * cells))
      return {TConvolvePlan::Box, 0, *division};
  const std::int64_t highest = 255 * positive, offset = -255 * negative;
  if (highest + offset <= 0xFFFF)
    // |S| is divided, and the quotient given S's sign afterwards.
    if (const auto division = FindExactDivision(divisor, std::max(highest, offset)))
      return {TConvolvePlan::Narrow, std::uint16_t(offset), *division};
  return {TConvolvePlan::Wide, 0, {}};
}

// The 16-bit sums take each weight modulo 2^16.
using TNarrowTap = TRowTap<std::uint16_t>;

}  // namespace

#endif  // DIPDESK_CONVOLVE_ONCE

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/Convolve.cpp"
// The kernels hold vectors in arrays, which SVE's sizeless vectors cannot be; ARM gets NEON.
#define HWY_DISABLED_TARGETS (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128)
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "imaging/RowVectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace dipdesk::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

namespace {

using D16 = hn::ScalableTag<std::uint16_t>;

// trunc(S / d) mod 256 from T = S + offset in each lane (0 <= T < 2^16), written as bytes.
// Signed: the offset may be non-zero.
template <bool Signed, class D>
HWY_INLINE void StoreQuotients(D d, hn::Vec<D> sums, std::uint16_t offset,
                               const TExactDivision& division, std::uint8_t* out) {
  using V = hn::Vec<D>;
  const auto divide = [&](V s) {
    if (division.Multiplier != 0) s = hn::MulHigh(s, hn::Set(d, division.Multiplier));
    return hn::ShiftRightSame(s, division.Shift);
  };
  V quotients;
  if constexpr (Signed) {
    // S >= 0: |S| = T - offset, else |S| = offset - T; the other difference saturates to 0,
    // whose quotient is 0. So trunc(S / d) = |S| / d with S's sign.
    const V o = hn::Set(d, offset);
    quotients = hn::Sub(divide(hn::SaturatedSub(sums, o)), divide(hn::SaturatedSub(o, sums)));
  } else {
    quotients = divide(sums);
  }
  const hn::Rebind<std::uint8_t, D> d8;
  const V lowByte = hn::And(quotients, hn::Set(d, 0x00FF));
  hn::StoreU(hn::DemoteTo(d8, hn::BitCast(hn::RebindToSigned<D>(), lowByte)), d8, out);
}

// One interior row from the 16-bit sums of its taps. in[j] is byte 0 of tap j's samples.
template <bool Signed>
HWY_FLATTEN void NarrowRow(const std::uint8_t* const* in, const std::uint16_t* weights,
                           std::size_t taps, std::uint16_t offset, const TExactDivision& division,
                           std::uint8_t* out, std::size_t length) {
  ForEachVector(D16(), length, [&](auto d, std::size_t i) {
    const hn::Rebind<std::uint8_t, decltype(d)> d8;
    auto sums = hn::Set(d, offset);
    for (std::size_t j = 0; j < taps; ++j)
      sums = hn::Add(sums,
                     hn::Mul(hn::PromoteTo(d, hn::LoadU(d8, in[j] + i)), hn::Set(d, weights[j])));
    StoreQuotients<Signed>(d, sums, offset, division, out + i);
  });
}

std::optional<TBitmap> NarrowConvolve(const TBitmap& source, const TMatrix<int>& matrix,
                                      const TConvolvePlan& plan) {
  const int h = matrix.Size() / 2;
  const std::size_t interior = source.RowBytes() - 6 * std::size_t(h);
  const std::vector<TNarrowTap> taps = RowTaps<std::uint16_t>(matrix);
  std::vector<std::uint16_t> weights(taps.size());
  for (std::size_t j = 0; j < taps.size(); ++j) weights[j] = taps[j].Weight;
  return FilterInterior(source, h, [&] {
    return
        [&, in = std::vector<const std::uint8_t*>(taps.size())](int y, std::uint8_t* out) mutable {
          for (std::size_t j = 0; j < taps.size(); ++j)
            in[j] = source.ScanLine(y + taps[j].Row - h) + taps[j].Offset;
          if (plan.Offset != 0)
            NarrowRow<true>(in.data(), weights.data(), taps.size(), plan.Offset, plan.Division,
                            out + 3 * h, interior);
          else
            NarrowRow<false>(in.data(), weights.data(), taps.size(), 0, plan.Division, out + 3 * h,
                             interior);
        };
  });
}

// columns[i] += add[i] - remove[i] (remove may be null), over a whole row. In place, so the
// vectors may not overlap: the rest goes lane by lane.
HWY_FLATTEN void UpdateColumnSums(std::uint16_t* columns, const std::uint8_t* add,
                                  const std::uint8_t* remove, std::size_t length) {
  const D16 d;
  const hn::Rebind<std::uint8_t, D16> d8;
  std::size_t i = 0;
  for (; i + hn::Lanes(d) <= length; i += hn::Lanes(d)) {
    auto sums = hn::Add(hn::LoadU(d, columns + i), hn::PromoteTo(d, hn::LoadU(d8, add + i)));
    if (remove) sums = hn::Sub(sums, hn::PromoteTo(d, hn::LoadU(d8, remove + i)));
    hn::StoreU(sums, d, columns + i);
  }
  for (; i < length; ++i)
    columns[i] = std::uint16_t(columns[i] + add[i] - (remove ? remove[i] : 0));
}

// Interior byte i of a row: the sum of n column sums 3 bytes apart, starting at column i.
HWY_FLATTEN void BoxRow(const std::uint16_t* columns, int n, const TExactDivision& division,
                        std::uint8_t* out, std::size_t length) {
  ForEachVector(D16(), length, [&](auto d, std::size_t i) {
    auto sums = hn::Zero(d);
    for (int c = 0; c < n; ++c) sums = hn::Add(sums, hn::LoadU(d, columns + i + 3 * c));
    StoreQuotients<false>(d, sums, 0, division, out + i);
  });
}

std::optional<TBitmap> BoxConvolve(const TBitmap& source, int n, const TExactDivision& division) {
  const int h = n / 2;
  const std::size_t rowBytes = source.RowBytes(), interior = rowBytes - 6 * std::size_t(h);
  return FilterInterior(source, h, [&] {
    // Column sums over template rows y-h .. y-h+n-1, moved down one row per output row from
    // the band's first interior row.
    return [&, columns = std::vector<std::uint16_t>(rowBytes, 0), started = false](
               int y, std::uint8_t* out) mutable {
      if (!started) {
        started = true;
        for (int r = 0; r < n; ++r)
          UpdateColumnSums(columns.data(), source.ScanLine(y - h + r), nullptr, rowBytes);
      } else {
        UpdateColumnSums(columns.data(), source.ScanLine(y - h + n - 1), source.ScanLine(y - h - 1),
                         rowBytes);
      }
      BoxRow(columns.data(), n, division, out + 3 * h, interior);
    };
  });
}

// Any template: 64-bit sums per pixel.
std::optional<TBitmap> WideConvolve(const TBitmap& source, const TMatrix<int>& matrix,
                                    std::int64_t divisor) {
  const int h = matrix.Size() / 2;
  const std::vector<TTemplateTap> taps = NonZeroTaps(matrix, source.RowBytes());
  return FilterInterior(source, h, [&] {
    return [&](int y, std::uint8_t* out) {
      const std::uint8_t* in = source.ScanLine(y);
      for (std::size_t at = 3 * std::size_t(h); at < source.RowBytes() - 3 * std::size_t(h); ++at) {
        std::int64_t sum = 0;
        for (const TTemplateTap& tap : taps)
          sum += std::int64_t(tap.Weight) * in[std::ptrdiff_t(at) + tap.Offset];
        // Division truncates toward zero; the low 8 bits are kept, so out-of-range values wrap.
        out[at] = std::uint8_t(sum / divisor);
      }
    };
  });
}

}  // namespace

std::optional<TBitmap> Convolved(const TBitmap& source, const TMatrix<int>& matrix,
                                 std::int64_t divisor) {
  const TConvolvePlan plan = PlanFor(matrix, divisor);
  switch (plan.Kind) {
    case TConvolvePlan::Box: return BoxConvolve(source, matrix.Size(), plan.Division);
    case TConvolvePlan::Narrow: return NarrowConvolve(source, matrix, plan);
    case TConvolvePlan::Wide: break;
  }
  return WideConvolve(source, matrix, divisor);
}

}  // namespace dipdesk::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace dipdesk {
HWY_EXPORT(Convolved);
}  // namespace dipdesk

TConvolveDivisor ConvolveDivisor(const TMatrix<int>& matrix) {
  const int n = matrix.Size();
  // 64-bit sums: 49 weights of any int times 255 stay far below 2^63.
  std::int64_t weightSum = 0;
  bool anyNegative = false;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      weightSum += matrix.At(r, c);
      anyNegative = anyNegative || matrix.At(r, c) < 0;
    }
  return {weightSum, anyNegative, anyNegative ? std::int64_t(n) * n : weightSum};
}

std::optional<TBitmap> ConvolveBitmap(const TBitmap& source, const TMatrix<int>& matrix) {
  const std::int64_t divisor = ConvolveDivisor(matrix).Divisor;
  if (divisor == 0) return std::nullopt;  // refused before anything is allocated
  return HWY_DYNAMIC_DISPATCH(dipdesk::Convolved)(source, matrix, divisor);
}

#endif  // HWY_ONCE
