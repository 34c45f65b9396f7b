#include "Gray.h"

#include "PointKernels.h"

TBitmap MakeGrayBitmap(const TBitmap& source) {
  TBitmap result(source.Width(), source.Height());
  // Rows are packed (Bitmap.h), so the picture is one run of pixels.
  GrayPixels(source.Bits(), result.Bits(), source.ByteCount() / 3);
  return result;
}
