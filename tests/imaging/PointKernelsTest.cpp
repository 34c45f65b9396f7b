// The vectorised point operations on every SIMD target this binary carries (the CPU runs
// the best one; the others serve older CPUs), over every one of the 2^24 colours and over
// the odd sizes whose vector tails differ.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "imaging/Equalize.h"
#include "imaging/Gray.h"
#include "imaging/GrayTable.h"
#include "imaging/Histogram.h"
#include "imaging/PointKernels.h"
#include "tests/imaging/Fixtures.h"
#include "tests/imaging/Reference.h"

namespace {

// 4096 x 4096 pixels: colour i at pixel i.
const TBitmap& EveryColour() {
  static const TBitmap bitmap = [] {
    TBitmap colours(4096, 4096);
    std::uint8_t* p = colours.Bits();
    for (std::uint32_t i = 0; i < (1u << 24); ++i, p += 3) {
      p[0] = std::uint8_t(i);
      p[1] = std::uint8_t(i >> 8);
      p[2] = std::uint8_t(i >> 16);
    }
    return colours;
  }();
  return bitmap;
}

TGrayTable ScrambledTable() {
  TGrayTable table;
  for (int i = 0; i < 256; ++i) table[i] = std::uint8_t(i * 167 + 13);
  return table;
}

class PointKernels : public testing::TestWithParam<std::int64_t> {
protected:
  void SetUp() override { hwy::SetSupportedTargetsForTest(GetParam()); }
  void TearDown() override { hwy::SetSupportedTargetsForTest(0); }  // back to the CPU's own
};

TEST_P(PointKernels, EveryColourMatchesTheReference) {
  const TBitmap& colours = EveryColour();
  EXPECT_EQ(MakeGrayBitmap(colours), Ref::MakeGray(colours));
  EXPECT_EQ(MapGrayLevels(colours, ScrambledTable()),
            Ref::MapThroughTable(colours, ScrambledTable()));
  const THistogram counted = CountGrayLevels(colours), expected = Ref::CountGrayLevels(colours);
  EXPECT_EQ(counted.Count, expected.Count);
  EXPECT_EQ(counted.Maximum, expected.Maximum);
  // Counts the levels into the result, then spreads them through the table in place.
  EXPECT_EQ(EqualizeBitmap(colours), Ref::Equalize(colours));
}

TEST_P(PointKernels, OddSizesMatchTheReference) {
  std::uint32_t seed = 7;
  for (const TSize& size : TestSizes) {
    SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
    const TBitmap source = RandomBitmap(size.Width, size.Height, seed++);
    EXPECT_EQ(MakeGrayBitmap(source), Ref::MakeGray(source));
    EXPECT_EQ(MapGrayLevels(source, ScrambledTable()),
              Ref::MapThroughTable(source, ScrambledTable()));
    EXPECT_EQ(CountGrayLevels(source).Count, Ref::CountGrayLevels(source).Count);
    EXPECT_EQ(EqualizeBitmap(source), Ref::Equalize(source));
  }
}

// One byte a pixel: the first channel of the three-byte result.
TEST_P(PointKernels, MapGrayToLevelsGivesOneByteOfTheReference) {
  std::uint32_t seed = 5;
  for (const TSize& size : TestSizes) {
    SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
    const TBitmap source = RandomBitmap(size.Width, size.Height, seed++);
    const TBitmap expected = Ref::MapThroughTable(source, ScrambledTable());
    const std::size_t pixels = std::size_t(source.Width()) * std::size_t(source.Height());
    std::vector<std::uint8_t> levels(pixels);
    MapGrayToLevels(source.Bits(), levels.data(), pixels, ScrambledTable());
    for (std::size_t i = 0; i < pixels; ++i) ASSERT_EQ(levels[i], expected.Bits()[3 * i]) << i;
  }
}

// Every level at every place of a vector, into another buffer and in place.
TEST_P(PointKernels, MapLevelsGivesTheTablesEntries) {
  for (const std::size_t count :
       {std::size_t(0), std::size_t(1), std::size_t(255), std::size_t(256 * 67 + 5)}) {
    SCOPED_TRACE(count);
    std::vector<std::uint8_t> levels(count), expected(count), mapped(count);
    for (std::size_t i = 0; i < count; ++i) levels[i] = std::uint8_t(i * 7 + i / 256);
    for (std::size_t i = 0; i < count; ++i) expected[i] = ScrambledTable()[levels[i]];
    MapLevels(levels.data(), mapped.data(), count, ScrambledTable());
    EXPECT_EQ(mapped, expected);
    MapLevels(levels.data(), levels.data(), count, ScrambledTable());
    EXPECT_EQ(levels, expected);
  }
}

// In place and into another buffer, the vector steps and the tail.
TEST_P(PointKernels, SwapRedAndBlueMatchesThePixelByPixelSwap) {
  std::uint32_t seed = 11;
  for (const TSize& size : TestSizes) {
    SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
    const TBitmap source = RandomBitmap(size.Width, size.Height, seed++);
    const TBitmap expected = SwappedRedAndBlue(source);
    const std::size_t pixels = std::size_t(source.Width()) * std::size_t(source.Height());
    TBitmap swapped(source.Width(), source.Height());
    SwapRedAndBlue(source.Bits(), swapped.Bits(), pixels);
    EXPECT_EQ(swapped, expected);
    TBitmap inPlace = source;
    SwapRedAndBlue(inPlace.Bits(), inPlace.Bits(), pixels);
    EXPECT_EQ(inPlace, expected);
  }
}

// An RGB picture read in place, as the Python module reads an array: rows packed, rows apart
// (a view of part of a wider array), rows bottom up (a view with its rows reversed).
TEST_P(PointKernels, GrayOfRgbIsTheGrayOfTheSwappedPicture) {
  std::uint32_t seed = 13;
  for (const TSize& size : TestSizes) {
    SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
    const TBitmap rgb = RandomBitmap(size.Width, size.Height, seed++);
    const TBitmap expected = Ref::MakeGray(SwappedRedAndBlue(rgb));
    const std::ptrdiff_t row = std::ptrdiff_t(rgb.RowBytes());
    EXPECT_EQ(MakeGrayBitmapOfRgb(rgb.Bits(), size.Width, size.Height, row), expected);
    const std::vector<std::uint8_t> apart = RowsApart(rgb, rgb.RowBytes() + 5);
    EXPECT_EQ(MakeGrayBitmapOfRgb(apart.data(), size.Width, size.Height, row + 5), expected);
    if (size.Height == 0) continue;
    const TBitmap flipped = [&] {
      TBitmap bitmap(size.Width, size.Height);
      for (int y = 0; y < size.Height; ++y)
        std::copy_n(rgb.ScanLine(size.Height - 1 - y), rgb.RowBytes(), bitmap.ScanLine(y));
      return bitmap;
    }();
    EXPECT_EQ(MakeGrayBitmapOfRgb(flipped.ScanLine(size.Height - 1), size.Width, size.Height, -row),
              expected);
  }
}

std::string TargetName(const testing::TestParamInfo<std::int64_t>& info) {
  return hwy::TargetName(info.param);
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, PointKernels,
                         testing::ValuesIn(hwy::SupportedAndGeneratedTargets()), TargetName);

}  // namespace
