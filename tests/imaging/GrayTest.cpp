#include <gtest/gtest.h>

#include "imaging/Gray.h"
#include "imaging/GrayTable.h"
#include "tests/imaging/Fixtures.h"
#include "tests/imaging/Reference.h"

namespace {

struct TGrayCase {
  int Red, Green, Blue, Gray;
};

TEST(GrayLevel, NamedPixels) {
  const TGrayCase cases[] = {{255, 255, 255, 255}, {0, 0, 0, 0},    {255, 0, 0, 76},
                             {0, 255, 0, 149},     {0, 0, 255, 29}, {100, 150, 200, 140},
                             {10, 20, 30, 18}};
  for (const TGrayCase& c : cases) {
    EXPECT_EQ(GrayLevel(c.Red, c.Green, c.Blue), c.Gray)
        << c.Red << "," << c.Green << "," << c.Blue;
    const std::uint8_t pixel[3] = {std::uint8_t(c.Blue), std::uint8_t(c.Green),
                                   std::uint8_t(c.Red)};
    EXPECT_EQ(GrayLevelOf(pixel), c.Gray);
  }
}

TEST(GrayLevel, EqualChannelsKeepTheirValue) {
  for (int v = 0; v < 256; ++v) EXPECT_EQ(GrayLevel(v, v, v), v);
}

TEST(MakeGrayBitmap, MatchesTheReferenceOnRandomPictures) {
  std::uint32_t seed = 1;
  for (const TSize& size : TestSizes) {
    SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
    const TBitmap source = RandomBitmap(size.Width, size.Height, seed++);
    const TBitmap before = source;
    const TBitmap grey = MakeGrayBitmap(source);
    EXPECT_EQ(grey.Width(), size.Width);
    EXPECT_EQ(grey.Height(), size.Height);
    EXPECT_EQ(grey, Ref::MakeGray(source));
    EXPECT_EQ(source, before);
  }
}

TEST(MakeGrayBitmap, PureColoursAndGrayPictures) {
  struct TCase {
    std::uint8_t Blue, Green, Red, Gray;
  };
  for (const TCase& c :
       {TCase{0, 0, 255, 76}, TCase{0, 255, 0, 149}, TCase{255, 0, 0, 29}, TCase{93, 93, 93, 93}}) {
    TBitmap source(3, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) SetPixel(source, x, y, c.Blue, c.Green, c.Red);
    EXPECT_EQ(MakeGrayBitmap(source), FlatBitmap(3, 2, c.Gray));
  }
  const TBitmap grey = MakeGrayBitmap(RandomBitmap(7, 5, 3));
  EXPECT_EQ(MakeGrayBitmap(grey), grey);
}

TEST(MakeGrayBitmap, WidthOneRowsArePackedAtThreeBytes) {
  TBitmap source(1, 3);
  SetPixel(source, 0, 0, 0, 0, 255);
  SetPixel(source, 0, 1, 0, 255, 0);
  SetPixel(source, 0, 2, 255, 0, 0);
  const TBitmap grey = MakeGrayBitmap(source);
  const std::uint8_t expected[9] = {76, 76, 76, 149, 149, 149, 29, 29, 29};
  ASSERT_EQ(grey.ByteCount(), 9u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(grey.Bits()[i], expected[i]) << i;
}

TEST(MakeGrayBitmap, EmptySourceGivesEmptyResult) {
  const TBitmap result = MakeGrayBitmap(TBitmap());
  EXPECT_EQ(result.Width(), 0);
  EXPECT_EQ(result.Height(), 0);
}

TEST(MapGrayLevels, MapsTheGrayLevelThroughAnyTable) {
  TGrayTable table;
  for (int i = 0; i < 256; ++i) table[i] = std::uint8_t(i * 37 + 11);
  std::uint32_t seed = 100;
  for (const TSize& size : TestSizes) {
    SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
    const TBitmap source = RandomBitmap(size.Width, size.Height, seed++);
    EXPECT_EQ(MapGrayLevels(source, table), Ref::MapThroughTable(source, table));
  }
}

}  // namespace
