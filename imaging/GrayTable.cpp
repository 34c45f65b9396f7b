#include "imaging/GrayTable.h"

#include "imaging/PointKernels.h"
#include "imaging/RowBands.h"

TBitmap MapGrayLevels(const TBitmap& source, const TGrayTable& table) {
  TBitmap result(source.Width(), source.Height());
  // Rows are packed (Bitmap.h), so a band of rows is one run of pixels.
  const std::size_t width = std::size_t(source.Width());
  ForEachRowBand(source.Height(), width, [&](int first, int end) {
    MapGrayPixels(source.ScanLine(first), result.ScanLine(first), std::size_t(end - first) * width,
                  table);
  });
  return result;
}
