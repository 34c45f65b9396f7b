// The inner loops of the point operations: one pass over a run of packed pixels (Bitmap.h),
// vectorised with Google Highway and dispatched at run time to the best the CPU offers.
// Every loop gives exactly the bytes of the plain per-pixel formula.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "imaging/GrayTableType.h"

// Each pixel's GrayLevel, written to all three channels of `out`.
void GrayPixels(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels);
// The same for pixels in the order red, green, blue: the bytes GrayPixels gives once red and
// blue are exchanged, since its result has R = G = B.
void GrayPixelsOfRgb(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels);

// table[GrayLevel] of each pixel, written to all three channels of `out`.
void MapGrayPixels(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels,
                   const TGrayTable& table);

// table[GrayLevel] of each pixel, one byte a pixel in `levels`: a grey row for a grey file.
void MapGrayToLevels(const std::uint8_t* in, std::uint8_t* levels, std::size_t pixels,
                     const TGrayTable& table);

// Adds one to counts[GrayLevel] for each pixel; writes the levels, one byte each, to `levels`
// when it is given (it must not overlap `in`).
void CountGrayPixels(const std::uint8_t* in, std::size_t pixels,
                     std::array<std::int32_t, 256>& counts, std::uint8_t* levels = nullptr);

// `bits` holds `pixels` grey levels in its first bytes; replaces them in place with
// table[level] in all three channels of each pixel (3 * pixels bytes).
void ExpandGrayLevels(std::uint8_t* bits, std::size_t pixels, const TGrayTable& table);

// table[level] of each of `count` grey levels, one byte each. `in` may be `out`.
void MapLevels(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
               const TGrayTable& table);

// Each pixel with its first and third byte exchanged: RGB to BGR and back. `in` may be `out`.
void SwapRedAndBlue(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels);
