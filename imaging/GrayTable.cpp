#include "GrayTable.h"

#include "PointKernels.h"

TBitmap MapGrayLevels(const TBitmap& source, const TGrayTable& table) {
  TBitmap result(source.Width(), source.Height());
  // Rows are packed (Bitmap.h), so the picture is one run of pixels.
  MapGrayPixels(source.Bits(), result.Bits(), source.ByteCount() / 3, table);
  return result;
}
