#include <gtest/gtest.h>

#include "imaging/Equalize.h"
#include "imaging/Gray.h"
#include "tests/imaging/Fixtures.h"
#include "tests/imaging/Reference.h"

namespace {

TEST(EqualizeBitmap, MatchesTheReferenceOnRandomPictures) {
  std::uint32_t seed = 30;
  for (const TSize& size : TestSizes) {
    SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
    TBitmap source = RandomBitmap(size.Width, size.Height, seed++);
    EXPECT_EQ(EqualizeBitmap(source), Ref::Equalize(source));
    // Few distinct levels: large steps in the table.
    for (std::size_t i = 0; i < source.ByteCount(); ++i) source.Bits()[i] &= 0xC3;
    EXPECT_EQ(EqualizeBitmap(source), Ref::Equalize(source));
  }
}

TEST(BuildEqualizeTable, NeverFallsAndEndsAt255) {
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    const TBitmap source = RandomBitmap(13 + seed, 7, seed);
    const TGrayTable table = BuildEqualizeTable(CountGrayLevels(source), (13 + seed) * 7);
    EXPECT_EQ(table, Ref::EqualizeTable(source));
    for (int i = 1; i < 256; ++i) EXPECT_LE(table[i - 1], table[i]) << i;
    EXPECT_EQ(table[255], 255);
  }
}

struct TEqualizeCase {
  const char* Name;
  std::vector<int> Levels;    // grey levels of the source pixels
  std::vector<int> Expected;  // grey levels of the result
};

TEST(EqualizeBitmap, WorkedExamples) {
  const TEqualizeCase cases[] = {
      {"one grey value maps to white", {90, 90, 90, 90}, {255, 255, 255, 255}},
      {"half black, half white", {0, 255, 0, 255}, {128, 255, 128, 255}},
      // cumulative[100] is the float just below 5/6: 212, where exact arithmetic gives 213.
      {"five of 100, one of 200", {100, 100, 200, 100, 100, 100}, {212, 212, 255, 212, 212, 212}},
      // Counts 4, 1, 2, 3: the float running sum at level 30 is 0.699999988 and gives 178; a
      // double running sum of the same float terms (0.70000001) and the exact 7/10 give 179.
      {"float running sum",
       {10, 10, 10, 10, 20, 30, 30, 40, 40, 40},
       {102, 102, 102, 102, 128, 178, 178, 255, 255, 255}},
  };
  for (const TEqualizeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int n = int(c.Levels.size());
    EXPECT_EQ(EqualizeBitmap(GrayBitmap(n, 1, c.Levels)), GrayBitmap(n, 1, c.Expected));
  }
}

TEST(EqualizeBitmap, ColourPictureComesOutGrayThroughItsGrayLevels) {
  const TBitmap source = RandomBitmap(31, 5, 4);
  EXPECT_EQ(EqualizeBitmap(source), EqualizeBitmap(MakeGrayBitmap(source)));
}

TEST(EqualizeBitmap, EmptySourceGivesEmptyResult) {
  const TBitmap result = EqualizeBitmap(TBitmap());
  EXPECT_EQ(result.Width(), 0);
  EXPECT_EQ(result.Height(), 0);
}

}  // namespace
