#include "imaging/ScaledView.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/RowBands.h"

TSpan ScaledSpan(int x, int size, int scaled) {
  const auto first = [&](int at) {
    return int(std::int64_t(at) * std::int64_t(size) / std::int64_t(scaled));
  };
  const int begin = first(x);
  return {begin, std::max(first(x + 1), begin + 1)};
}

namespace {

std::uint32_t Word(int red, int green, int blue) {
  return 0xff000000u | std::uint32_t(red) << 16 | std::uint32_t(green) << 8 | std::uint32_t(blue);
}

// Rounded quotient sum / count: a floating-point guess, then mended to the exact integer.
struct TDivider {
  std::uint64_t Count;
  double Inverse;
  explicit TDivider(std::uint64_t count) : Count(count), Inverse(1.0 / double(count)) {}
  int operator()(std::uint64_t sum) const {
    const std::uint64_t dividend = sum + Count / 2;
    auto q = std::uint64_t(double(dividend) * Inverse);
    if (q * Count > dividend)
      --q;
    else if ((q + 1) * Count <= dividend)
      ++q;
    return int(q);
  }
};

// Magnified both ways: every scaled pixel is one picture pixel; rows that show the same
// picture row are copies of the one before.
void Magnify(const TBitmap& picture, const TScaledPart& part, std::uint32_t* out,
             std::ptrdiff_t stride) {
  std::vector<int> columns(std::size_t(part.Width));
  for (int x = 0; x < part.Width; ++x)
    columns[x] = ScaledSpan(part.Left + x, picture.Width(), part.ScaledWidth).First;
  int shownRow = -1;
  for (int y = 0; y < part.Height; ++y) {
    std::uint32_t* row = out + stride * y;
    const int pictureRow = ScaledSpan(part.Top + y, picture.Height(), part.ScaledHeight).First;
    if (pictureRow == shownRow) {
      std::memcpy(row, row - stride, sizeof(std::uint32_t) * std::size_t(part.Width));
      continue;
    }
    shownRow = pictureRow;
    const std::uint8_t* source = picture.ScanLine(pictureRow);
    for (int x = 0; x < part.Width; ++x) {
      const std::uint8_t* p = source + 3 * columns[x];
      row[x] = Word(p[2], p[1], p[0]);
    }
  }
}

// Each scaled column's sums of its box of columns, from one row of column sums.
template <class TSum>
void SumBoxes(const TSum* sums, const std::vector<TSpan>& columns, int rowCount,
              std::uint32_t* row) {
  const int firstColumn = columns.front().First;
  for (std::size_t x = 0; x < columns.size(); ++x) {
    const TSpan box = columns[x];
    std::uint64_t blue = 0, green = 0, red = 0;
    for (int c = box.First; c < box.Last; ++c) {
      const TSum* s = sums + 3 * std::size_t(c - firstColumn);
      blue += s[0], green += s[1], red += s[2];
    }
    const TDivider divide(std::uint64_t(box.Last - box.First) * std::uint64_t(rowCount));
    row[x] = Word(divide(red), divide(green), divide(blue));
  }
}

// 257 rows of 255 still fit in 16 bits, which take twice the bytes a vector step.
constexpr int ShortSumRows = 257;

// The general case: the box's rows are summed into one row of column sums (a loop the
// compiler vectorises), then each scaled column adds its box's columns. Bands of rows run
// on all cores: a fit of a large photo reads all of it.
void Reduce(const TBitmap& picture, const TScaledPart& part, std::uint32_t* out,
            std::ptrdiff_t stride) {
  std::vector<TSpan> columns(std::size_t(part.Width));
  for (int x = 0; x < part.Width; ++x)
    columns[x] = ScaledSpan(part.Left + x, picture.Width(), part.ScaledWidth);
  const int firstColumn = columns.front().First;
  const std::size_t sumCount = 3 * std::size_t(columns.back().Last - firstColumn);
  const std::size_t rowsPerBox = std::size_t(picture.Height() / part.ScaledHeight + 1);
  ForEachRowBand(part.Height, rowsPerBox * sumCount / 3, [&](int firstRow, int endRow) {
    std::vector<std::uint32_t> sums(sumCount);
    std::vector<std::uint16_t> shortSums(sumCount);
    for (int y = firstRow; y < endRow; ++y) {
      const TSpan rows = ScaledSpan(part.Top + y, picture.Height(), part.ScaledHeight);
      std::fill(sums.begin(), sums.end(), 0u);
      for (int chunk = rows.First; chunk < rows.Last; chunk += ShortSumRows) {
        std::fill(shortSums.begin(), shortSums.end(), std::uint16_t(0));
        for (int r = chunk; r < std::min(rows.Last, chunk + ShortSumRows); ++r) {
          const std::uint8_t* source = picture.ScanLine(r) + 3 * std::size_t(firstColumn);
          for (std::size_t i = 0; i < sumCount; ++i) shortSums[i] += source[i];
        }
        if (rows.Last - rows.First <= ShortSumRows) break;
        for (std::size_t i = 0; i < sumCount; ++i) sums[i] += shortSums[i];
      }
      std::uint32_t* row = out + stride * y;
      if (rows.Last - rows.First <= ShortSumRows)
        SumBoxes(shortSums.data(), columns, rows.Last - rows.First, row);
      else
        SumBoxes(sums.data(), columns, rows.Last - rows.First, row);
    }
  });
}

}  // namespace

void ScalePart(const TBitmap& picture, const TScaledPart& part, std::uint32_t* out,
               std::ptrdiff_t stride) {
  if (part.Width <= 0 || part.Height <= 0) return;
  if (part.ScaledWidth >= picture.Width() && part.ScaledHeight >= picture.Height())
    Magnify(picture, part, out, stride);
  else
    Reduce(picture, part, out, stride);
}
