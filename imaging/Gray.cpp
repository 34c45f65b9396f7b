#include "imaging/Gray.h"

#include "imaging/PointKernels.h"
#include "imaging/RowBands.h"

TBitmap MakeGrayBitmap(const TBitmap& source) {
  TBitmap result(source.Width(), source.Height());
  // Rows are packed (Bitmap.h), so a band of rows is one run of pixels.
  const std::size_t width = std::size_t(source.Width());
  ForEachRowBand(source.Height(), width, [&](int first, int end) {
    GrayPixels(source.ScanLine(first), result.ScanLine(first), std::size_t(end - first) * width);
  });
  return result;
}

TBitmap MakeGrayBitmapOfRgb(const std::uint8_t* rgb, int width, int height,
                            std::ptrdiff_t rowStride) {
  TBitmap result(width, height);
  const std::size_t rowPixels = std::size_t(width);
  const bool packedRows = rowStride == std::ptrdiff_t(result.RowBytes());
  ForEachRowBand(height, rowPixels, [&](int first, int end) {
    if (packedRows) {
      GrayPixelsOfRgb(rgb + first * rowStride, result.ScanLine(first),
                      std::size_t(end - first) * rowPixels);
      return;
    }
    for (int y = first; y < end; ++y)
      GrayPixelsOfRgb(rgb + y * rowStride, result.ScanLine(y), rowPixels);
  });
  return result;
}

bool IsGrayBitmap(const TBitmap& bitmap) {
  return IsGrayRun(bitmap.Bits(), bitmap.ByteCount() / 3);
}

bool IsGrayRun(const std::uint8_t* bgr, std::size_t pixels) {
  const std::uint8_t* p = bgr;
  const std::uint8_t* const end = p + 3 * pixels;
  for (; p != end; p += 3)
    if (p[0] != p[1] || p[1] != p[2]) return false;
  return true;
}
