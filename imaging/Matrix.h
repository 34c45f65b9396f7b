// TMatrix<T>: a square template of side n >= 1 with value semantics; element (r, c) is
// FData[r*n + c]. At() does no range check; SetAt() ignores any position outside the matrix.
#pragma once

#include <algorithm>
#include <memory>

template <class T>
class TMatrix {
public:
  explicit TMatrix(int size) : FSize(size < 1 ? 1 : size), FData(new T[Cells()]) {}
  TMatrix(const TMatrix& other) : FSize(other.FSize), FData(new T[Cells()]) {
    std::copy_n(other.FData.get(), Cells(), FData.get());
  }
  TMatrix& operator=(const TMatrix& other) {
    if (this != &other) {
      std::unique_ptr<T[]> data(new T[std::size_t(other.FSize) * std::size_t(other.FSize)]);
      std::copy_n(other.FData.get(), std::size_t(other.FSize) * std::size_t(other.FSize),
                  data.get());
      FSize = other.FSize;
      FData = std::move(data);
    }
    return *this;
  }
  ~TMatrix() = default;

  int Size() const { return FSize; }
  T At(int row, int column) const { return FData[std::size_t(row) * FSize + column]; }
  void SetAt(int row, int column, T value) {
    if (row >= 0 && row < FSize && column >= 0 && column < FSize)
      FData[std::size_t(row) * FSize + column] = value;
  }

private:
  std::size_t Cells() const { return std::size_t(FSize) * std::size_t(FSize); }

  int FSize;
  std::unique_ptr<T[]> FData;
};
