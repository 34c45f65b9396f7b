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
//
// The rows of a smooth preset mirror about its middle row (row h-a = row h+a), so it takes the
// same 16-bit sums in fewer steps. With R_a the template row at distance a
// from the middle (R_(h+1) = 0), V_a the column sum of the 2a+1 rows y-a .. y+a, and
// g_a = R_a - R_(a+1), the sum over the template is the sum over a of V_a weighed along the row
// by g_a: a source row at distance i lies in every V_a with a >= i, and the g_a with a >= i add
// up to R_i. So the V_a are nested column boxes, each one the last plus two rows; equal g_a
// share one row pass on the sum of their V_a, and the row taps of one weight are added before
// that weight multiplies them. For the presets:
//  - 3x3 smooth: g_1 = g_0 = [1 2 1], so [1 2 1] along the row of V_1 + V_0 = r(-1) + 2r(0) +
//    r(1): two separable 1-2-1 passes.
//  - 5x5 smooth: g_2 = [1 1 1 1 1], g_1 = [0 3 3 3 0], g_0 = [0 0 8 0 0]: box5 + 3 box3 +
//    8 centre. The 16 cells around the inner 3x3 weigh 1, the inner ring 1 + 3 = 4, the centre
//    1 + 3 + 8 = 12, the preset's weights; and 25 + 3*9 + 8 = 60, its divisor.
//  - 7x7 smooth: g_3 = [1 1 2 2 2 1 1], g_2 = [0 1 0 2 0 1 0], g_1 = [1 0 2 4 2 0 1],
//    g_0 = [0 2 4 8 4 2 0] on the boxes of heights 7, 5, 3 and 1: 20 row taps in four weights
//    (1, 2, 4, 8) where the template has 49 cells.
// The sums are the same integers modulo 2^16, so the quotients are the same bytes. The passes
// are derived at compile time from the presets' own weights, so that the kernels unroll; any
// other template, typed or not, takes the taps above.

#include "imaging/Convolve.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "imaging/Presets.h"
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

// The nested column boxes (above) of templates up to 7 wide.
constexpr int MaxNestedReach = 3;

// The two passes of a mirrored template, fixed at compile time so that the kernel unrolls
// them. The column pass forms V_0 .. V_(Levels-1) and adds each V_a whose g_a is not zero into
// the box row of that g_a (one for each distinct g_a); the row pass adds the row taps weight by
// weight (g_a's entries modulo 2^16, zeros left out) and multiplies each weight's sum once.
struct TNestedShape {
  int Reach = 0, Levels = 0, Boxes = 0, Weights = 0;
  std::array<unsigned, MaxNestedReach + 1> LevelsOfBox{};  // bit a: V_a adds into this box row
  std::array<std::uint16_t, 49> Weight{};
  std::array<int, 49> WeightEnd{};  // the taps of weight w end at WeightEnd[w], the next begin
  std::array<int, 49> TapBox{}, TapColumn{};
};

// `rows`: n * n weights, row by row, the rows mirrored about the middle one.
constexpr TNestedShape NestedShapeOf(const std::array<int, 49>& rows, int n) {
  const int h = n / 2;
  using TRowWeights = std::array<std::uint16_t, 2 * MaxNestedReach + 1>;
  std::array<TRowWeights, MaxNestedReach + 1> boxWeights{};  // g_a of each box row
  TNestedShape shape;
  shape.Reach = h;
  for (int a = 0; a <= h; ++a) {
    TRowWeights g{};
    bool zero = true;
    for (int c = 0; c < n; ++c) {
      const int outer = a < h ? rows[std::size_t((h - a - 1) * n + c)] : 0;
      g[std::size_t(c)] = std::uint16_t(rows[std::size_t((h - a) * n + c)] - outer);
      zero = zero && g[std::size_t(c)] == 0;
    }
    if (zero) continue;
    shape.Levels = a + 1;
    int box = 0;
    while (box < shape.Boxes && boxWeights[std::size_t(box)] != g) ++box;
    if (box == shape.Boxes) boxWeights[std::size_t(shape.Boxes++)] = g;
    shape.LevelsOfBox[std::size_t(box)] |= 1u << a;
  }
  int taps = 0;
  for (int box = 0; box < shape.Boxes; ++box)
    for (int c = 0; c < n; ++c) {
      const std::uint16_t w = boxWeights[std::size_t(box)][std::size_t(c)];
      bool seen = w == 0;
      for (int k = 0; k < shape.Weights; ++k) seen = seen || shape.Weight[std::size_t(k)] == w;
      if (seen) continue;
      shape.Weight[std::size_t(shape.Weights)] = w;
      for (int b = 0; b < shape.Boxes; ++b)
        for (int column = 0; column < n; ++column)
          if (boxWeights[std::size_t(b)][std::size_t(column)] == w) {
            shape.TapBox[std::size_t(taps)] = b;
            shape.TapColumn[std::size_t(taps++)] = column;
          }
      shape.WeightEnd[std::size_t(shape.Weights++)] = taps;
    }
  return shape;
}

template <int Side>
inline constexpr TNestedShape SmoothShape = NestedShapeOf(PresetRows(PresetTypeSmooth, Side), Side);

// The smooth presets take the nested boxes, whatever way the user chose the weights.
bool IsSmoothPreset(const TMatrix<int>& matrix) {
  const int n = matrix.Size();
  if (n != 3 && n != 5 && n != 7) return false;
  const std::array<int, 49>& rows = PresetRows(PresetTypeSmooth, n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      if (matrix.At(r, c) != rows[std::size_t(r * n + c)]) return false;
  return true;
}

// How a template's sums are formed.
struct TConvolvePlan {
  enum { Box, Nested, Narrow, Wide } Kind;
  std::uint16_t Offset;  // Narrow: -(lowest S), where the 16-bit sums start (Nested: 0)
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
      return {IsSmoothPreset(matrix) ? TConvolvePlan::Nested : TConvolvePlan::Narrow,
              std::uint16_t(offset), *division};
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
#include <hwy/cache_control.h>
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "imaging/RowVectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace dipdesk::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

namespace {

using D16 = hn::ScalableTag<std::uint16_t>;

// floor(s / d) in each lane.
template <class V>
HWY_INLINE V DividedBy(V s, const TExactDivision& division) {
  const hn::DFromV<V> d;
  if (division.Multiplier != 0) s = hn::MulHigh(s, hn::Set(d, division.Multiplier));
  return hn::ShiftRightSame(s, division.Shift);
}

// trunc(S / d) mod 256 from T = S + offset in each lane (0 <= T < 2^16), written as bytes.
// Signed: the offset may be non-zero.
template <bool Signed, class D>
HWY_INLINE void StoreQuotients(D d, hn::Vec<D> sums, std::uint16_t offset,
                               const TExactDivision& division, std::uint8_t* out) {
  using V = hn::Vec<D>;
  const auto divide = [&](V s) { return DividedBy(s, division); };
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

// Bytes [0, length) of `out` from quotients(d16, i), the quotients of lanes i .. in 16-bit
// lanes, each at most 255: two vectors of them make one vector of bytes.
template <class Quotients>
HWY_INLINE void StoreByteQuotients(std::uint8_t* out, std::size_t length,
                                   const Quotients& quotients) {
  ForEachVector(hn::ScalableTag<std::uint8_t>(), length, [&](auto d8, std::size_t i) {
    // The result's lines fetched ahead before they are written: without it each store waits on
    // its line, and the 3x3 smooth takes a third longer.
    hwy::Prefetch(out + i + 4096);
    if constexpr (hn::MaxLanes(d8) == 1) {
      const hn::Rebind<std::uint16_t, decltype(d8)> d;
      const hn::RebindToSigned<decltype(d)> di;
      hn::StoreU(hn::DemoteTo(d8, hn::BitCast(di, quotients(d, i))), d8, out + i);
    } else {
#if HWY_TARGET != HWY_SCALAR  // which has no ConcatEven, and only one lane
      const hn::RepartitionToWide<decltype(d8)> d;
      const auto low = quotients(d, i), high = quotients(d, i + hn::Lanes(d));
      hn::StoreU(hn::ConcatEven(d8, hn::BitCast(d8, high), hn::BitCast(d8, low)), d8, out + i);
#endif
    }
  });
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

// f(integral_constant<int, I>) for I = 0 .. Count-1, unrolled.
template <int Count, class F>
HWY_INLINE void Unrolled(const F& f) {
  // Kept by hand: clang-format 14 splits an immediately invoked lambda from its call.
  // clang-format off
  [&f]<int... I>(std::integer_sequence<int, I...>) {
    (f(std::integral_constant<int, I>()), ...);
  }(std::make_integer_sequence<int, Count>());
  // clang-format on
}

// Interior bytes [0, length) of a row of a nested-box template; rows[r] is byte 0 of template
// row r's samples, and each box row holds length + 6h lanes, `stride` apart.
template <const TNestedShape& Shape>
HWY_FLATTEN void NestedRow(const std::uint8_t* const* rows, std::uint16_t* boxRows,
                           std::size_t stride, const TExactDivision& division, std::uint8_t* out,
                           std::size_t length) {
  constexpr int h = Shape.Reach;
  std::uint16_t* box[Shape.Boxes];
  for (int b = 0; b < Shape.Boxes; ++b) box[b] = boxRows + std::size_t(b) * stride;
  ForEachVector(D16(), length + 6 * std::size_t(h), [&](auto d, std::size_t i) {
    const hn::Rebind<std::uint8_t, decltype(d)> d8;
    const auto row = [&](int r) { return hn::PromoteTo(d, hn::LoadU(d8, rows[r] + i)); };
    hwy::Prefetch(rows[2 * h] + i + 2048);  // the row new to this block: see UpdateColumnSums
    hn::Vec<decltype(d)> levels[Shape.Levels];
    levels[0] = row(h);
    Unrolled<Shape.Levels - 1>([&](auto a) {
      levels[a + 1] = hn::Add(levels[a], hn::Add(row(h - a - 1), row(h + a + 1)));
    });
    Unrolled<Shape.Boxes>([&](auto b) {
      constexpr unsigned Of = Shape.LevelsOfBox[b];
      constexpr int First = std::countr_zero(Of);
      auto sum = levels[First];
      Unrolled<Shape.Levels>([&](auto a) {
        if constexpr (a > First && (Of >> a & 1)) sum = hn::Add(sum, levels[a]);
      });
      hn::StoreU(sum, d, box[b] + i);
    });
  });
  StoreByteQuotients(out, length, [&](auto d, std::size_t i) {
    const auto tap = [&](int t) {
      return hn::LoadU(d, box[Shape.TapBox[t]] + 3 * Shape.TapColumn[t] + i);
    };
    hn::Vec<decltype(d)> sums;
    Unrolled<Shape.Weights>([&](auto w) {
      constexpr int Begin = w == 0 ? 0 : Shape.WeightEnd[w - 1], End = Shape.WeightEnd[w];
      constexpr std::uint16_t Weight = Shape.Weight[w];
      auto sum = tap(Begin);
      Unrolled<End - Begin - 1>([&](auto t) { sum = hn::Add(sum, tap(Begin + 1 + t)); });
      if constexpr (std::has_single_bit(Weight))
        sum = hn::ShiftLeft<std::countr_zero(Weight)>(sum);
      else
        sum = hn::Mul(sum, hn::Set(d, Weight));
      if constexpr (w == 0)
        sums = sum;
      else
        sums = hn::Add(sums, sum);
    });
    return DividedBy(sums, division);
  });
}

template <const TNestedShape& Shape>
std::optional<TBitmap> NestedConvolve(const TBitmap& source, const TExactDivision& division) {
  constexpr int h = Shape.Reach;
  // A block of a row at a time: its box rows stay in the first-level cache between the passes.
  constexpr std::size_t Block = 1024, Margin = 6 * h, Stride = 2 * Block + Margin;
  const std::size_t interior = source.RowBytes() - Margin;
  return FilterInterior(source, h, [&] {
    return [&, boxRows = std::vector<std::uint16_t>(Shape.Boxes * Stride)](
               int y, std::uint8_t* out) mutable {
      for (std::size_t begin = 0; begin < interior;) {
        // The last block takes the rest, so that no block is shorter than a vector.
        const std::size_t length = interior - begin < 2 * Block ? interior - begin : Block;
        const std::uint8_t* rows[2 * h + 1];
        for (int r = 0; r < 2 * h + 1; ++r) rows[r] = source.ScanLine(y - h + r) + begin;
        NestedRow<Shape>(rows, boxRows.data(), Stride, division, out + 3 * h + begin, length);
        begin += length;
      }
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
    // The row added is read from memory: fetched 8 KiB ahead (2 KiB was a tenth slower on 8
    // threads), its wait overlaps the sums.
    hwy::Prefetch(add + i + 8192);
    auto sums = hn::Add(hn::LoadU(d, columns + i), hn::PromoteTo(d, hn::LoadU(d8, add + i)));
    if (remove) sums = hn::Sub(sums, hn::PromoteTo(d, hn::LoadU(d8, remove + i)));
    hn::StoreU(sums, d, columns + i);
  }
  for (; i < length; ++i)
    columns[i] = std::uint16_t(columns[i] + add[i] - (remove ? remove[i] : 0));
}

// Interior byte i of a row: the sum of n column sums 3 bytes apart, starting at column i.
// Where n is N, a preset's width, the sums 6 bytes apart are cut by byte shifts within each
// block from loads 16 bytes apart: n loads that straddle cache lines cost more than the
// shifts (a fifth of the 7x7's time on one thread). Those loads read up to BoxOverRead lanes
// past the last column sum that the row needs.
constexpr std::size_t BoxOverRead = 8;
template <int N>
HWY_FLATTEN void BoxRow(const std::uint16_t* columns, int n, const TExactDivision& division,
                        std::uint8_t* out, std::size_t length) {
  StoreByteQuotients(out, length, [&](auto d, std::size_t i) {
#if HWY_TARGET != HWY_SCALAR  // which has no CombineShiftRightBytes
    if constexpr (N > 0 && hn::MaxLanes(d) >= 8) {
      constexpr int Loads = (6 * (N - 1) + 15) / 16 + 1;
      hn::Vec<decltype(d)> at[Loads];  // at[k]: the sums from column i + 8k on
      for (int k = 0; k < Loads; ++k) at[k] = hn::LoadU(d, columns + i + 8 * k);
      auto sums = at[0];
      Unrolled<N - 1>([&](auto c) {
        constexpr int Byte = 6 * (c + 1), K = Byte / 16, Shift = Byte % 16;
        if constexpr (Shift == 0)
          sums = hn::Add(sums, at[K]);
        else
          sums = hn::Add(sums, hn::CombineShiftRightBytes<Shift>(d, at[K + 1], at[K]));
      });
      return DividedBy(sums, division);
    }
#endif
    auto sums = hn::LoadU(d, columns + i);
    for (int c = 1; c < n; ++c) sums = hn::Add(sums, hn::LoadU(d, columns + i + 3 * c));
    return DividedBy(sums, division);
  });
}

std::optional<TBitmap> BoxConvolve(const TBitmap& source, int n, const TExactDivision& division) {
  const int h = n / 2;
  const std::size_t rowBytes = source.RowBytes(), interior = rowBytes - 6 * std::size_t(h);
  return FilterInterior(source, h, [&] {
    // Column sums over template rows y-h .. y-h+n-1, moved down one row per output row from
    // the band's first interior row.
    const auto boxRow = n == 3   ? &BoxRow<3>
                        : n == 5 ? &BoxRow<5>
                        : n == 7 ? &BoxRow<7>
                                 : &BoxRow<0>;
    return [&, boxRow, columns = std::vector<std::uint16_t>(rowBytes + BoxOverRead, 0),
            started = false](int y, std::uint8_t* out) mutable {
      const std::uint8_t* remove = started ? source.ScanLine(y - h - 1) : nullptr;
      if (!started) {
        started = true;
        for (int r = 0; r + 1 < n; ++r)
          UpdateColumnSums(columns.data(), source.ScanLine(y - h + r), nullptr, rowBytes);
      }
      const std::uint8_t* add = source.ScanLine(y - h + n - 1);
      // A block of columns at a time, each block of the row's result made as soon as the
      // columns it reads (up to 6h bytes on) are: they are read back from the first-level
      // cache, not the second (a sixth of the time on one thread).
      constexpr std::size_t Block = 512;
      for (std::size_t updated = 0, done = 0; updated < rowBytes;) {
        // The last block takes the rest, so that no block is shorter than a vector.
        const std::size_t next = rowBytes - updated < 2 * Block ? rowBytes : updated + Block;
        UpdateColumnSums(columns.data() + updated, add + updated,
                         remove ? remove + updated : nullptr, next - updated);
        updated = next;
        const std::size_t end = updated == rowBytes ? interior : updated - 6 * std::size_t(h);
        boxRow(columns.data() + done, n, division, out + 3 * h + done, end - done);
        done = end;
      }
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
    case TConvolvePlan::Nested:
      switch (matrix.Size()) {
        case 3: return NestedConvolve<SmoothShape<3>>(source, plan.Division);
        case 5: return NestedConvolve<SmoothShape<5>>(source, plan.Division);
        case 7: return NestedConvolve<SmoothShape<7>>(source, plan.Division);
      }
      break;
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
