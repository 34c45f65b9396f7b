#include "GrayTable.h"

TBitmap MapGrayLevels(const TBitmap& source, const TGrayTable& table) {
  TBitmap result(source.Width(), source.Height());
  // Rows are packed (Bitmap.h), so the picture is one run of pixels.
  const std::uint8_t* in = source.Bits();
  std::uint8_t* out = result.Bits();
  const std::size_t pixels = std::size_t(source.Width()) * std::size_t(source.Height());
  for (std::size_t i = 0; i < pixels; ++i, in += 3, out += 3)
    out[0] = out[1] = out[2] = table[GrayLevelOf(in)];
  return result;
}
