#include "imaging/PointKernels.h"

#include <cstring>
#include <vector>

#include "imaging/Bitmap.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/PointKernels.cpp"
#include <hwy/foreach_target.h>  // compiles this file once per SIMD target
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace dipdesk::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

// 32 pixels a step where vectors have 256 bits or more, else 16: the loops that are bound by
// memory stay at 256 bits on AVX-512 too. The count and the spread of kept levels, bound by
// their arithmetic, take the widest vectors (DWide8: 64 pixels a step on AVX-512).
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
using D8 = hn::Full256<std::uint8_t>;
#else
using D8 = hn::Full128<std::uint8_t>;
#endif
using DWide8 = hn::ScalableTag<std::uint8_t>;
using V8 = hn::Vec<D8>;

// GrayLevel = (9798 R + 19235 G + 3735 B) >> 15 in 16-bit lanes. Each weight is 128 a + f,
// so the sum is 128 A + F with A = 76 R + 150 G + 29 B < 2^16 and F = 70 R + 35 G + 23 B
// < 2^15, and (128 A + F) >> 15 = (A + (F >> 7)) >> 8, where A + (F >> 7) < 2^16 still.
// The tests check every one of the 2^24 colours.
template <class D>
struct TGrayWeights {
  using D16 = hn::RepartitionToWide<D>;
  hn::Vec<D16> A[3], F[3];  // red, green, blue

  TGrayWeights() {
    const D16 d16;
    std::uint16_t w[6] = {76, 150, 29, 70, 35, 23};
    // Hides the constants from GCC, which would otherwise turn each multiplication into a
    // longer chain of shifts and adds.
    asm("" : "+m"(w));
    for (int c = 0; c < 3; ++c) {
      A[c] = hn::Set(d16, w[c]);
      F[c] = hn::Set(d16, w[3 + c]);
    }
  }
};

// The grey levels of the pixels whose channels are in b, g, r.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V GrayLevels(const TGrayWeights<D>& w, V b, V g, V r) {
  using D16 = hn::RepartitionToWide<D>;
  using V16 = hn::Vec<D16>;
  const D d8;
  const D16 d16;
  auto sum = [&](V16 red, V16 green, V16 blue) {
    const V16 a =
        hn::Add(hn::Add(hn::Mul(red, w.A[0]), hn::Mul(green, w.A[1])), hn::Mul(blue, w.A[2]));
    const V16 f =
        hn::Add(hn::Add(hn::Mul(red, w.F[0]), hn::Mul(green, w.F[1])), hn::Mul(blue, w.F[2]));
    return hn::Add(a, hn::ShiftRight<7>(f));  // the grey level is in the upper byte
  };
  // Even pixels from the lower byte of each 16-bit lane, odd pixels from the upper one.
  const V16 lowByte = hn::Set(d16, 0x00FF);
  const V16 b16 = hn::BitCast(d16, b), g16 = hn::BitCast(d16, g), r16 = hn::BitCast(d16, r);
  const V16 even = sum(hn::And(r16, lowByte), hn::And(g16, lowByte), hn::And(b16, lowByte));
  const V16 odd = sum(hn::ShiftRight<8>(r16), hn::ShiftRight<8>(g16), hn::ShiftRight<8>(b16));
  return hn::BitCast(d8, hn::Or(hn::ShiftRight<8>(even), hn::AndNot(lowByte, odd)));
}

// Writes each byte of a vector three times: 16 pixels fill three 16-byte blocks, and each
// output block takes its bytes from one input block.
template <class D>
class TTripleStore {
  using V = hn::Vec<D>;
  using D64 = hn::Repartition<std::uint64_t, D>;
  static constexpr std::size_t Blocks = hn::MaxLanes(D()) / 16;

public:
  TTripleStore() {
    alignas(16) static constexpr std::uint8_t Index[48] = {
        0, 0, 0, 1, 1, 1, 2,  2,  2,  3,  3,  3,  4,  4,  4,  5,  5,  5,  6,  6,  6,  7,  7,  7,
        8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15};
    const D d8;
    // Output vector k holds output blocks Blocks * k on, the block j of them drawing on input
    // block j / 3 with the index block j % 3.
    alignas(64) std::uint8_t index[3][Blocks * 16];
    alignas(64) std::uint64_t source[3][2 * Blocks];
    for (std::size_t k = 0; k < 3; ++k)
      for (std::size_t b = 0; b < Blocks; ++b) {
        const std::size_t j = Blocks * k + b;
        std::memcpy(index[k] + 16 * b, Index + 16 * (j % 3), 16);
        source[k][2 * b] = 2 * (j / 3);
        source[k][2 * b + 1] = 2 * (j / 3) + 1;
      }
    for (std::size_t k = 0; k < 3; ++k) {
      FIndex[k] = hn::Load(d8, index[k]);
      if constexpr (Blocks > 2) FSource[k] = hn::Load(D64(), source[k]);
    }
  }

  HWY_INLINE void Store(V v, std::uint8_t* out) const {
    const D d8;
    const std::size_t n = hn::Lanes(d8);
    for (std::size_t k = 0; k < 3; ++k) hn::StoreU(Gather(v, k), d8, out + k * n);
  }

private:
  // Each output block's input block in place, then the bytes within it.
  HWY_INLINE V Gather(V v, std::size_t k) const {
    const D d8;
    if constexpr (Blocks == 1) {
      return hn::TableLookupBytes(v, FIndex[k]);
    } else if constexpr (Blocks == 2) {
      // Blocks 0 1 | 2 3 | 4 5 of the output come from input blocks 0 0 | 0 1 | 1 1.
      const V blocks = k == 0   ? hn::ConcatLowerLower(d8, v, v)
                       : k == 1 ? v
                                : hn::ConcatUpperUpper(d8, v, v);
      return hn::TableLookupBytes(blocks, FIndex[k]);
    } else {
      const D64 d64;
      const auto blocks =
          hn::TableLookupLanes(hn::BitCast(d64, v), hn::IndicesFromVec(d64, FSource[k]));
      return hn::TableLookupBytes(hn::BitCast(d8, blocks), FIndex[k]);
    }
  }

  V FIndex[3];
  hn::Vec<D64> FSource[3];
};

// table[v] for each byte v: sixteen 16-entry lookups by the low four bits, which give zero
// where the index has its upper bit set, so the two halves of the table join by an Or; then a
// binary choice among the eight by bits 4, 5 and 6, each moved to the sign bit in turn.
template <class D>
class TTableLookup {
  using V = hn::Vec<D>;

public:
  explicit TTableLookup(const TGrayTable& table) {
    const D d8;
    for (int k = 0; k < 16; ++k) FPart[k] = hn::LoadDup128(d8, table.data() + 16 * k);
  }

  HWY_INLINE V operator()(V v) const {
    const D d8;
    const hn::RebindToSigned<D> di8;
    // Bit 7 and the low four bits; some targets give zero for any index above 15.
    const V lower = hn::And(v, hn::Set(d8, 0x8F));
    const V upper = hn::Xor(lower, hn::Set(d8, 0x80));
    auto level = [&](int k) {
      return hn::BitCast(di8, hn::Or(hn::TableLookupBytesOr0(FPart[k], lower),
                                     hn::TableLookupBytesOr0(FPart[k + 8], upper)));
    };
    // Each bit in turn moved to the sign; IfNegativeThenElse would do, but it is wrong on
    // SSSE3 in Highway 1.0.
    const auto zero = hn::Zero(di8);
    const auto shifted6 = hn::BitCast(di8, hn::Add(v, v));
    const auto shifted5 = hn::Add(shifted6, shifted6);
    const auto bit6 = hn::Lt(shifted6, zero), bit5 = hn::Lt(shifted5, zero),
               bit4 = hn::Lt(hn::Add(shifted5, shifted5), zero);
    auto pick = [](auto bit, auto one, auto zero) { return hn::IfThenElse(bit, one, zero); };
    const auto low4 = pick(bit5, pick(bit4, level(3), level(2)), pick(bit4, level(1), level(0)));
    const auto high4 = pick(bit5, pick(bit4, level(7), level(6)), pick(bit4, level(5), level(4)));
    return hn::BitCast(d8, pick(bit6, high4, low4));
  }

private:
  V FPart[16];
};

#endif  // HWY_TARGET != HWY_SCALAR

// The input's pixels are blue, green, red, or red, green, blue (Rgb true).
template <bool Rgb>
void GrayRunOf(const std::uint8_t* HWY_RESTRICT in, std::uint8_t* HWY_RESTRICT out,
               std::size_t pixels) {
  std::size_t i = 0;
#if HWY_TARGET != HWY_SCALAR
  const D8 d8;
  const std::size_t n = hn::Lanes(d8);
  const TGrayWeights<D8> weights;
  const TTripleStore<D8> triple;
  for (; i + n <= pixels; i += n) {
    V8 first, second, third;
    hn::LoadInterleaved3(d8, in + 3 * i, first, second, third);
    const V8 levels =
        Rgb ? GrayLevels(weights, third, second, first) : GrayLevels(weights, first, second, third);
    triple.Store(levels, out + 3 * i);
  }
#endif
  for (; i < pixels; ++i) {
    const std::uint8_t* p = in + 3 * i;
    out[3 * i] = out[3 * i + 1] = out[3 * i + 2] =
        std::uint8_t(Rgb ? GrayLevel(p[0], p[1], p[2]) : GrayLevelOf(p));
  }
}

void GrayRun(const std::uint8_t* HWY_RESTRICT in, std::uint8_t* HWY_RESTRICT out,
             std::size_t pixels) {
  GrayRunOf<false>(in, out, pixels);
}

void GrayOfRgbRun(const std::uint8_t* HWY_RESTRICT in, std::uint8_t* HWY_RESTRICT out,
                  std::size_t pixels) {
  GrayRunOf<true>(in, out, pixels);
}

#if HWY_TARGET != HWY_SCALAR
// The levels of pixels `at` on into `out`: three bytes a pixel, or one.
template <bool Triple>
HWY_INLINE void StoreLevels(const TTripleStore<D8>& triple, D8 d8, V8 levels, std::uint8_t* out,
                            std::size_t at) {
  if (Triple)
    triple.Store(levels, out + 3 * at);
  else
    hn::StoreU(levels, d8, out + at);
}
#endif

// Each step looks up the levels of the step before, so that the grey computation and the
// lookup of neighbouring steps overlap.
// Three bytes a pixel, or one (Triple false).
template <bool Triple>
void MapGrayRunTo(const std::uint8_t* HWY_RESTRICT in, std::uint8_t* HWY_RESTRICT out,
                  std::size_t pixels, const TGrayTable& table) {
  std::size_t i = 0;
#if HWY_TARGET != HWY_SCALAR
  const D8 d8;
  const std::size_t n = hn::Lanes(d8);
  const TGrayWeights<D8> weights;
  const TTripleStore<D8> triple;
  const TTableLookup<D8> lookup(table);
  if (pixels >= n) {
    V8 b, g, r;
    hn::LoadInterleaved3(d8, in, b, g, r);
    V8 previous = GrayLevels(weights, b, g, r);
    for (i = n; i + n <= pixels; i += n) {
      hn::LoadInterleaved3(d8, in + 3 * i, b, g, r);
      const V8 levels = GrayLevels(weights, b, g, r);
      StoreLevels<Triple>(triple, d8, lookup(previous), out, i - n);
      previous = levels;
    }
    StoreLevels<Triple>(triple, d8, lookup(previous), out, i - n);
  }
#endif
  for (; i < pixels; ++i) {
    const std::uint8_t level = table[GrayLevelOf(in + 3 * i)];
    if (Triple)
      out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = level;
    else
      out[i] = level;
  }
}

void MapGrayRun(const std::uint8_t* HWY_RESTRICT in, std::uint8_t* HWY_RESTRICT out,
                std::size_t pixels, const TGrayTable& table) {
  MapGrayRunTo<true>(in, out, pixels, table);
}

void MapGrayToLevelsRun(const std::uint8_t* HWY_RESTRICT in, std::uint8_t* HWY_RESTRICT out,
                        std::size_t pixels, const TGrayTable& table) {
  MapGrayRunTo<false>(in, out, pixels, table);
}

// Counts pairs of neighbouring levels, one increment for two pixels (the pairs are summed into
// single counts at the end). In a photo neighbours are alike, so the few pairs that occur stay
// in the fastest cache, and counting takes about half the time of one increment a pixel.
HWY_INLINE void CountPairs(const std::uint8_t* levels, std::size_t count, std::uint32_t* pairs) {
  // Each pair loaded from memory as 16 bits is one instruction; unrolled further, GCC takes
  // the pairs from the vector register just stored, lane by lane, which costs more.
#pragma GCC unroll 4
  for (std::size_t i = 0; i + 2 <= count; i += 2) {
    std::uint16_t pair;
    std::memcpy(&pair, levels + i, sizeof pair);
    ++pairs[pair];
  }
}

// This thread's pair table, first level + 256 * second level, zero between calls: a fresh
// 256 KiB table for each band cost as much as counting 350 000 pixels.
std::uint32_t* PairTable() {
  thread_local std::vector<std::uint32_t> pairs(256 * 256);
  return pairs.data();
}

// Adds the pairs to the single counts of both their levels and clears the table.
void AddPairsAndClear(std::uint32_t* pairs, std::array<std::int32_t, 256>& counts) {
  std::uint32_t firsts[256] = {};
  for (int second = 0; second < 256; ++second) {
    std::uint32_t* row = pairs + 256 * second;
    std::uint32_t seconds = 0;
    for (int first = 0; first < 256; ++first) {
      firsts[first] += row[first];
      seconds += row[first];
      row[first] = 0;
    }
    counts[second] += std::int32_t(seconds);
  }
  for (int first = 0; first < 256; ++first) counts[first] += std::int32_t(firsts[first]);
}

void CountGrayRun(const std::uint8_t* HWY_RESTRICT in, std::size_t pixels,
                  std::array<std::int32_t, 256>& counts, std::uint8_t* HWY_RESTRICT keep) {
  std::uint32_t* const pairs = PairTable();
  std::size_t i = 0;
#if HWY_TARGET != HWY_SCALAR
  const DWide8 d8;
  const std::size_t n = hn::Lanes(d8);
  const TGrayWeights<DWide8> weights;
  // Each step counts the levels of the step before: the vector work of one step and the
  // increments of the other overlap, and the loads never wait on the store just made.
  alignas(64) std::uint8_t buffer[2 * hn::MaxLanes(DWide8())];
  auto at = [&](std::size_t p) { return keep ? keep + p : buffer + (p / n % 2) * n; };
  if (pixels >= n) {
    for (;; i += n) {
      hn::Vec<DWide8> b, g, r;
      hn::LoadInterleaved3(d8, in + 3 * i, b, g, r);
      hn::StoreU(GrayLevels(weights, b, g, r), d8, at(i));
      if (i > 0) CountPairs(at(i - n), n, pairs);
      if (i + 2 * n > pixels) break;
    }
    CountPairs(at(i), n, pairs);
    i += n;
  }
#endif
  for (; i < pixels; ++i) {
    const std::uint8_t level = std::uint8_t(GrayLevelOf(in + 3 * i));
    if (keep) keep[i] = level;
    ++counts[level];
  }
  AddPairsAndClear(pairs, counts);
}

// Back to front: the bytes of pixel i start at 3i >= i, so each step overwrites only levels
// that were already read.
void ExpandGrayRun(std::uint8_t* bits, std::size_t pixels, const TGrayTable& table) {
  std::size_t i = pixels;
#if HWY_TARGET != HWY_SCALAR
  const DWide8 d8;
  const std::size_t n = hn::Lanes(d8);
  const TTripleStore<DWide8> triple;
  const TTableLookup<DWide8> lookup(table);
  for (; i >= n; i -= n) triple.Store(lookup(hn::LoadU(d8, bits + i - n)), bits + 3 * (i - n));
#endif
  while (i > 0) {
    --i;
    bits[3 * i + 2] = bits[3 * i + 1] = bits[3 * i] = table[bits[i]];
  }
}

// Each vector is read before it is written, so `in` may be `out`.
void MapLevelsRun(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                  const TGrayTable& table) {
  std::size_t i = 0;
#if HWY_TARGET != HWY_SCALAR
  const DWide8 d8;
  const std::size_t n = hn::Lanes(d8);
  const TTableLookup<DWide8> lookup(table);
  for (; i + n <= count; i += n) hn::StoreU(lookup(hn::LoadU(d8, in + i)), d8, out + i);
#endif
  for (; i < count; ++i) out[i] = table[in[i]];
}

// Each step reads its pixels before it writes them, so `in` may be `out`.
void SwapRedAndBlueRun(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) {
  std::size_t i = 0;
#if HWY_TARGET != HWY_SCALAR
  const D8 d8;
  const std::size_t n = hn::Lanes(d8);
  for (; i + n <= pixels; i += n) {
    V8 first, second, third;
    hn::LoadInterleaved3(d8, in + 3 * i, first, second, third);
    hn::StoreInterleaved3(third, second, first, d8, out + 3 * i);
  }
#endif
  for (; i < pixels; ++i) {
    const std::uint8_t first = in[3 * i];
    out[3 * i] = in[3 * i + 2];
    out[3 * i + 1] = in[3 * i + 1];
    out[3 * i + 2] = first;
  }
}

}  // namespace dipdesk::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dipdesk {

HWY_EXPORT(GrayRun);
HWY_EXPORT(GrayOfRgbRun);
HWY_EXPORT(MapGrayRun);
HWY_EXPORT(MapGrayToLevelsRun);
HWY_EXPORT(CountGrayRun);
HWY_EXPORT(ExpandGrayRun);
HWY_EXPORT(MapLevelsRun);
HWY_EXPORT(SwapRedAndBlueRun);

}  // namespace dipdesk

void GrayPixels(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) {
  HWY_DYNAMIC_DISPATCH(dipdesk::GrayRun)(in, out, pixels);
}

void GrayPixelsOfRgb(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) {
  HWY_DYNAMIC_DISPATCH(dipdesk::GrayOfRgbRun)(in, out, pixels);
}

void MapGrayPixels(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels,
                   const TGrayTable& table) {
  HWY_DYNAMIC_DISPATCH(dipdesk::MapGrayRun)(in, out, pixels, table);
}

void MapGrayToLevels(const std::uint8_t* in, std::uint8_t* levels, std::size_t pixels,
                     const TGrayTable& table) {
  HWY_DYNAMIC_DISPATCH(dipdesk::MapGrayToLevelsRun)(in, levels, pixels, table);
}

void CountGrayPixels(const std::uint8_t* in, std::size_t pixels,
                     std::array<std::int32_t, 256>& counts, std::uint8_t* levels) {
  HWY_DYNAMIC_DISPATCH(dipdesk::CountGrayRun)(in, pixels, counts, levels);
}

void ExpandGrayLevels(std::uint8_t* bits, std::size_t pixels, const TGrayTable& table) {
  HWY_DYNAMIC_DISPATCH(dipdesk::ExpandGrayRun)(bits, pixels, table);
}

void MapLevels(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
               const TGrayTable& table) {
  HWY_DYNAMIC_DISPATCH(dipdesk::MapLevelsRun)(in, out, count, table);
}

void SwapRedAndBlue(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) {
  HWY_DYNAMIC_DISPATCH(dipdesk::SwapRedAndBlueRun)(in, out, pixels);
}
#endif
