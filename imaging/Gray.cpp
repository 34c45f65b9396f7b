#include "Gray.h"

#include "PointKernels.h"
#include "RowBands.h"

TBitmap MakeGrayBitmap(const TBitmap& source) {
  TBitmap result(source.Width(), source.Height());
  // Rows are packed (Bitmap.h), so a band of rows is one run of pixels.
  const std::size_t width = std::size_t(source.Width());
  ForEachRowBand(source.Height(), width, [&](int first, int end) {
    GrayPixels(source.ScanLine(first), result.ScanLine(first), std::size_t(end - first) * width);
  });
  return result;
}
