// What the two template filters share: the non-zero cells of a template as byte offsets from
// the centre pixel, and the walk that computes interior pixels and copies the border band.
// Pixel conventions: Bitmap.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "imaging/Bitmap.h"
#include "imaging/Matrix.h"
#include "imaging/RowBands.h"

struct TTemplateTap {
  std::ptrdiff_t Offset;  // bytes from the centre pixel to the neighbour this cell weighs
  int Weight;
};

// The non-zero cells, row by row. Cell (0, 0) is the neighbour h rows up and h columns left
// (no mirroring); zero cells are left out because they add nothing and select no sample.
inline std::vector<TTemplateTap> NonZeroTaps(const TMatrix<int>& matrix, std::size_t rowBytes) {
  const int n = matrix.Size(), h = n / 2;
  std::vector<TTemplateTap> taps;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      if (const int w = matrix.At(r, c); w != 0)
        taps.push_back({std::ptrdiff_t(r - h) * std::ptrdiff_t(rowBytes) + 3 * (c - h), w});
  return taps;
}

// A non-zero cell as the row kernels take it: its row 0..n-1, its byte offset from the first
// interior pixel of a row, and its weight cut to the kernel's lane type (modulo 2^bits).
template <class TWeight>
struct TRowTap {
  int Row;
  std::ptrdiff_t Offset;
  TWeight Weight;
};

template <class TWeight>
std::vector<TRowTap<TWeight>> RowTaps(const TMatrix<int>& matrix) {
  std::vector<TRowTap<TWeight>> taps;
  const int n = matrix.Size();
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      if (const int w = matrix.At(r, c); w != 0)
        taps.push_back({r, 3 * std::ptrdiff_t(c), TWeight(unsigned(w))});
  return taps;
}

// A new bitmap whose interior pixels come from a band kernel and whose border band is a copy
// of the source. The rows are cut into bands (RowBands.h); bandKernel(first, end, result)
// writes the interior pixels h <= x < W-h of rows first .. end-1 of `result`, bytes
// 3h .. 3(W-h) of each, for the band's rows that have interior pixels (h <= y < H-h; none
// when the picture is too narrow), and the rest of the band is already copied. A picture too
// small for any interior pixel is copied whole, so nothing outside it is ever read.
template <class BandKernel>
TBitmap FilterInteriorBands(const TBitmap& source, int reach, const BandKernel& bandKernel) {
  const int width = source.Width(), height = source.Height();
  TBitmap result(width, height);
  if (source.Empty()) return result;
  const std::size_t band = 3 * std::size_t(reach);
  ForEachRowBand(height, std::size_t(width), [&](int first, int end) {
    const int interiorFirst = std::max(first, reach);
    const int interiorEnd = width <= 2 * reach ? interiorFirst : std::min(end, height - reach);
    for (int y = first; y < end; ++y) {
      const std::uint8_t* in = source.ScanLine(y);
      std::uint8_t* out = result.ScanLine(y);
      if (y < interiorFirst || y >= interiorEnd) {
        std::memcpy(out, in, source.RowBytes());
        continue;
      }
      std::memcpy(out, in, band);
      const std::size_t right = 3 * std::size_t(width - reach);
      std::memcpy(out + right, in + right, band);
    }
    if (interiorFirst < interiorEnd) bandKernel(interiorFirst, interiorEnd, result);
  });
  return result;
}

// The same, row by row: each band makes its own kernel by makeRowKernel(), so whatever state
// a kernel keeps from row to row is its band's alone; kernel(y, out) writes the interior
// pixels of row y, `out` being that row of the result.
template <class MakeRowKernel>
TBitmap FilterInterior(const TBitmap& source, int reach, const MakeRowKernel& makeRowKernel) {
  return FilterInteriorBands(source, reach, [&](int first, int end, TBitmap& result) {
    auto kernel = makeRowKernel();
    for (int y = first; y < end; ++y) kernel(y, result.ScanLine(y));
  });
}
