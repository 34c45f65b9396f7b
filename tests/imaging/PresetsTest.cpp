#include <gtest/gtest.h>

#include "imaging/Presets.h"
#include "tests/imaging/Fixtures.h"

namespace {

void ExpectRows(const std::optional<TMatrix<int>>& matrix, int side, std::vector<int> rows) {
  ASSERT_TRUE(matrix.has_value());
  ASSERT_EQ(matrix->Size(), side);
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) EXPECT_EQ(matrix->At(r, c), rows[r * side + c]) << r << "," << c;
}

TEST(PresetMatrix, TheNinePresets) {
  ExpectRows(PresetMatrix(PresetTypeBlur, 3), 3, std::vector<int>(9, 1));
  ExpectRows(PresetMatrix(PresetTypeBlur, 5), 5, std::vector<int>(25, 1));
  ExpectRows(PresetMatrix(PresetTypeBlur, 7), 7, std::vector<int>(49, 1));
  ExpectRows(PresetMatrix(PresetTypeMedian, 3), 3, std::vector<int>(9, 1));
  ExpectRows(PresetMatrix(PresetTypeSmooth, 3), 3, {1, 2, 1, 2, 4, 2, 1, 2, 1});
  ExpectRows(PresetMatrix(PresetTypeSmooth, 5), 5,
             {1, 1, 1, 1, 1, 1, 4, 4, 4, 1, 1, 4, 12, 4, 1, 1, 4, 4, 4, 1, 1, 1, 1, 1, 1});
  ExpectRows(PresetMatrix(PresetTypeSmooth, 7), 7, {1, 1, 2, 2,  2, 1, 1,  //
                                                    1, 2, 2, 4,  2, 2, 1,  //
                                                    2, 2, 4, 8,  4, 2, 2,  //
                                                    2, 4, 8, 16, 8, 4, 2,  //
                                                    2, 2, 4, 8,  4, 2, 2,  //
                                                    1, 2, 2, 4,  2, 2, 1,  //
                                                    1, 1, 2, 2,  2, 1, 1});
  ExpectRows(PresetMatrix(PresetTypeMedian, 5), 5,
             {0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0});
  ExpectRows(PresetMatrix(PresetTypeMedian, 7), 7, {0, 0, 0, 1, 0, 0, 0,  //
                                                    0, 0, 0, 1, 0, 0, 0,  //
                                                    0, 0, 0, 1, 0, 0, 0,  //
                                                    1, 1, 1, 1, 1, 1, 1,  //
                                                    0, 0, 0, 1, 0, 0, 0,  //
                                                    0, 0, 0, 1, 0, 0, 0,  //
                                                    0, 0, 0, 1, 0, 0, 0});
}

TEST(PresetMatrix, TypeTextsAreTheProgramsOwn) {
  EXPECT_EQ(PresetTypeBlur, "模糊");
  EXPECT_EQ(PresetTypeSmooth, "平滑");
  EXPECT_EQ(PresetTypeMedian, "中值");
}

TEST(PresetMatrix, NothingForAnyOtherTypeTextOrSide) {
  for (std::string_view type : {"", "模糊 ", "blur", "中"})
    EXPECT_FALSE(PresetMatrix(type, 3)) << type;
  for (int side : {1, 4, 9}) EXPECT_FALSE(PresetMatrix(PresetTypeBlur, side)) << side;
}

}  // namespace
