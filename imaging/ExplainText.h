// The pixel inspector's text: an explanation (Explain.h) written out with its numbers, in
// the window's language (UTF-8), one line a step of the computation. Grids are aligned for a
// fixed-width font: their rows hold ASCII alone, one column a character, also when copied.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "imaging/Explain.h"

// "GrayLevel = (R·9798 + G·19235 + B·3735) >> 15", then on a line of its own the same with
// the pixel's values: "  = (10·9798 + 20·19235 + 30·3735) >> 15 = 594730 >> 15 = 18"
std::string DescribeGrayLevel(const TGrayLevelSum& level);

// A cumulative fraction (Equalize.h) with the nine digits that tell one float from the next,
// "%.9g"; its scaled value with nine significant digits, cut, "…" after them when more follow
// ("212.999994…"), so the truncation to the table entry reads right.
std::string CumulativeText(float cumulative);
std::string ScaledText(double scaled);

// The step in a few words: "灰度变换", "线性拉伸 (100,50) (200,220)", "中值滤波 3×3", ...
std::string StepTitle(const TStep& step);

// How the step computed the pixel. `channel` 0, 1, 2 (blue, green, red) limits a filter's
// neighbourhoods to that channel; none shows all three, or one "R = G = B" where they are
// alike. `inputName` names the page the step read (its caption), for a border pixel copied
// from it; empty, it is "输入页".
std::string DescribePixel(const TPixelExplanation& explanation,
                          std::optional<int> channel = std::nullopt,
                          std::string_view inputName = {});

// What the pixel inspector shows for pixel (x, y) of a page's picture: its place, B G R and
// GrayLevel, then how the page's step computed it (DescribePixel), or, for the source page
// (no explanation), that it was read from the file. 0 <= x < width, 0 <= y < height.
std::string DescribePagePixel(const TBitmap& picture, int x, int y,
                              const std::optional<TPixelExplanation>& explanation,
                              std::optional<int> channel = std::nullopt,
                              std::string_view inputName = {});
