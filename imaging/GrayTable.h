// Point operations through a grey table: every pixel's grey level is looked up in a 256-entry
// table and the entry written to all three channels. Pixel conventions: Bitmap.h.
#pragma once

#include <array>
#include <cstdint>

#include "imaging/Bitmap.h"

using TGrayTable = std::array<std::uint8_t, 256>;

TBitmap MapGrayLevels(const TBitmap& source, const TGrayTable& table);
