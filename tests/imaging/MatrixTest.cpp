#include <gtest/gtest.h>

#include "imaging/Matrix.h"
#include "tests/imaging/Fixtures.h"

namespace {

TMatrix<int> Numbered(int side, int first) {
  TMatrix<int> matrix(side);
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) matrix.SetAt(r, c, first + r * side + c);
  return matrix;
}

void ExpectNumbered(const TMatrix<int>& matrix, int side, int first) {
  ASSERT_EQ(matrix.Size(), side);
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) EXPECT_EQ(matrix.At(r, c), first + r * side + c);
}

TEST(TMatrix, SideBelowOneBecomesOne) {
  for (int side : {0, -1, -100}) EXPECT_EQ(TMatrix<int>(side).Size(), 1);
  EXPECT_EQ(TMatrix<int>(7).Size(), 7);
}

TEST(TMatrix, SetAtStoresRowByRowAndIgnoresOutsidePositions) {
  TMatrix<int> matrix = Numbered(3, 10);
  for (auto [row, column] : {std::pair{3, 0}, {-1, 0}, {0, 3}, {0, -1}, {3, 3}, {-1, -1}})
    matrix.SetAt(row, column, 999);
  ExpectNumbered(matrix, 3, 10);
  matrix.SetAt(1, 2, -5);
  EXPECT_EQ(matrix.At(1, 2), -5);
  EXPECT_EQ(matrix.At(2, 1), 17);
}

TEST(TMatrix, CopiesAreIndependent) {
  const TMatrix<int> a = Numbered(5, 0);
  TMatrix<int> copied(a);
  TMatrix<int> assigned(3);
  assigned = a;
  copied.SetAt(0, 0, 100);
  assigned.SetAt(4, 4, 100);
  ExpectNumbered(a, 5, 0);
  EXPECT_EQ(copied.At(0, 0), 100);
  EXPECT_EQ(assigned.At(4, 4), 100);
  EXPECT_EQ(copied.At(4, 4), 24);
}

TEST(TMatrix, AssigningALargerMatrixTakesItsSideAndValues) {
  TMatrix<int> matrix = Numbered(3, 0);
  matrix = Numbered(7, 1);
  ExpectNumbered(matrix, 7, 1);
}

TEST(TMatrix, SelfAssignmentKeepsSideAndValues) {
  TMatrix<int> matrix = Numbered(5, 3);
  TMatrix<int>& same = matrix;
  matrix = same;
  ExpectNumbered(matrix, 5, 3);
}

}  // namespace
