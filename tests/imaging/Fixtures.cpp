#include "tests/imaging/Fixtures.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <random>
#include <stdexcept>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#include "imaging/Presets.h"

const std::vector<TSize> TestSizes = {
    {0, 0}, {5, 0}, {0, 4},  {1, 1}, {1, 9},  {2, 7},  {3, 3},  {3, 17},   {5, 2},
    {6, 6}, {7, 7}, {7, 13}, {8, 9}, {33, 1}, {33, 9}, {65, 8}, {1001, 7}, {1003, 3},
};

TBitmap RandomBitmap(int width, int height, std::uint32_t seed) {
  TBitmap bitmap(width, height);
  std::mt19937 random(seed);
  for (std::size_t i = 0; i < bitmap.ByteCount(); ++i) bitmap.Bits()[i] = std::uint8_t(random());
  return bitmap;
}

TBitmap SwappedRedAndBlue(TBitmap bitmap) {
  for (std::size_t i = 0; i < bitmap.ByteCount(); i += 3)
    std::swap(bitmap.Bits()[i], bitmap.Bits()[i + 2]);
  return bitmap;
}

std::vector<std::uint8_t> RowsApart(const TBitmap& bitmap, std::size_t stride) {
  std::vector<std::uint8_t> rows(stride * std::size_t(bitmap.Height()));
  for (int y = 0; y < bitmap.Height(); ++y)
    std::copy_n(bitmap.ScanLine(y), bitmap.RowBytes(), rows.data() + stride * std::size_t(y));
  return rows;
}

bool AllPagesResident(const TBitmap& bitmap) {
  const auto pageBytes = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(bitmap.Bits()) / pageBytes * pageBytes;
  const std::size_t bytes =
      reinterpret_cast<std::uintptr_t>(bitmap.Bits()) + bitmap.ByteCount() - start;
  std::vector<unsigned char> resident((bytes + pageBytes - 1) / pageBytes);
  if (mincore(reinterpret_cast<void*>(start), bytes, resident.data()) != 0)
    throw std::runtime_error("mincore failed");
  return std::all_of(resident.begin(), resident.end(), [](unsigned char page) { return page & 1; });
}

TBitmap FlatBitmap(int width, int height, std::uint8_t value) {
  TBitmap bitmap(width, height);
  for (std::size_t i = 0; i < bitmap.ByteCount(); ++i) bitmap.Bits()[i] = value;
  return bitmap;
}

TBitmap GrayBitmap(int width, int height, const std::vector<int>& levels) {
  if (levels.size() != std::size_t(width) * std::size_t(height))
    throw std::invalid_argument("GrayBitmap: wrong number of levels");
  TBitmap bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) SetGray(bitmap, x, y, std::uint8_t(levels[y * width + x]));
  return bitmap;
}

void SetPixel(TBitmap& bitmap, int x, int y, std::uint8_t blue, std::uint8_t green,
              std::uint8_t red) {
  std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
  p[0] = blue;
  p[1] = green;
  p[2] = red;
}

TMatrix<int> MatrixOf(int side, std::initializer_list<int> weights) {
  if (weights.size() != std::size_t(side) * std::size_t(side))
    throw std::invalid_argument("MatrixOf: wrong number of weights");
  TMatrix<int> matrix(side);
  const int* weight = weights.begin();
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) matrix.SetAt(r, c, *weight++);
  return matrix;
}

TMatrix<int> RandomMatrix(int side, std::int64_t low, std::int64_t high, double zeroShare,
                          std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::int64_t> weight(low, high);
  std::bernoulli_distribution zero(zeroShare);
  TMatrix<int> matrix(side);
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) matrix.SetAt(r, c, zero(random) ? 0 : int(weight(random)));
  return matrix;
}

TMatrix<int> UniformMatrix(int side, int weight) {
  return RandomMatrix(side, weight, weight, 0.0, 0);
}

std::string TestNameOf(const std::string& name) {
  std::string id = name;
  for (char& c : id)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return id;
}

namespace {

TMatrix<int> SingleCell(int side, int row, int column, int weight) {
  TMatrix<int> matrix = RandomMatrix(side, 0, 0, 1.0, 0);
  matrix.SetAt(row, column, weight);
  return matrix;
}

TMatrix<int> WithZeroRows(TMatrix<int> matrix, std::initializer_list<int> rows) {
  for (int r : rows)
    for (int c = 0; c < matrix.Size(); ++c) matrix.SetAt(r, c, 0);
  return matrix;
}

// Side 3, centre `centre`, the eight others `others`.
TMatrix<int> Centred(int centre, int others) {
  return MatrixOf(3, {others, others, others, others, centre, others, others, others, others});
}

}  // namespace

std::vector<TNamedMatrix> FilterTemplates() {
  std::vector<TNamedMatrix> templates;
  const std::pair<std::string_view, const char*> presets[] = {
      {PresetTypeBlur, "blur"}, {PresetTypeSmooth, "smooth"}, {PresetTypeMedian, "median"}};
  for (const auto& [type, name] : presets)
    for (int side : {3, 5, 7})
      templates.push_back(
          {std::string("preset ") + name + " " + std::to_string(side), *PresetMatrix(type, side)});
  // 255 * 49 * 171000 < 2^31: the largest weights whose 32-bit sums cannot overflow.
  constexpr int Large = 171000;
  std::uint32_t seed = 1;
  for (int side : {3, 5, 7}) {
    const std::string n = std::to_string(side);
    templates.push_back({"small signed " + n, RandomMatrix(side, -3, 3, 0.3, seed++)});
    templates.push_back({"non-negative " + n, RandomMatrix(side, 0, 9, 0.2, seed++)});
    templates.push_back({"wide signed " + n, RandomMatrix(side, -1000, 1000, 0.1, seed++)});
    templates.push_back({"large " + n, RandomMatrix(side, -Large, Large, 0.0, seed++)});
    templates.push_back({"large positive " + n, RandomMatrix(side, Large / 2, Large, 0.0, seed++)});
    templates.push_back({"mostly zero " + n, RandomMatrix(side, -5, 5, 0.85, seed++)});
    templates.push_back({"top-left cell " + n, SingleCell(side, 0, 0, 1)});
    templates.push_back({"bottom-left cell " + n, SingleCell(side, side - 1, 0, 3)});
    templates.push_back({"all zero " + n, RandomMatrix(side, 0, 0, 1.0, 0)});
  }
  templates.push_back({"zero rows 5", WithZeroRows(RandomMatrix(5, -4, 9, 0.0, 90), {0, 3})});
  templates.push_back(
      {"middle row only 7", WithZeroRows(RandomMatrix(7, 1, 9, 0.0, 91), {0, 1, 2, 4, 5, 6})});
  templates.push_back({"zero sum with negative 3", MatrixOf(3, {0, -1, 0, -1, 4, -1, 0, -1, 0})});
  templates.push_back({"side 1", MatrixOf(1, {5})});
  return templates;
}

std::vector<TNamedMatrix> HugeTemplates() {
  constexpr int Min = std::numeric_limits<int>::min(), Max = std::numeric_limits<int>::max();
  std::vector<TNamedMatrix> templates;
  templates.push_back({"all max 3", MatrixOf(3, {Max, Max, Max, Max, Max, Max, Max, Max, Max})});
  templates.push_back({"all min 3", MatrixOf(3, {Min, Min, Min, Min, Min, Min, Min, Min, Min})});
  templates.push_back({"min and max 3", MatrixOf(3, {Max, Min, Max, 0, Max, 0, Min, Max, Min})});
  templates.push_back({"max sums past 2^32 5", MatrixOf(5, {Max, Max, 0, 0, 0,  //
                                                            0,   0,   0, 0, 0,  //
                                                            0,   0,   2, 0, 0,  //
                                                            0,   0,   0, 0, 0,  //
                                                            0,   0,   0, 0, 0})});
  std::uint32_t seed = 500;
  for (int side : {3, 5, 7})
    templates.push_back(
        {"full range " + std::to_string(side), RandomMatrix(side, Min, Max, 0.1, seed++)});
  templates.push_back({"full range positive 7", RandomMatrix(7, Max / 2, Max, 0.0, seed++)});
  return templates;
}

std::vector<TNamedMatrix> ConvolveKernelTemplates() {
  return {
      {"box of 3s 5", UniformMatrix(5, 3)},
      {"box 7", UniformMatrix(7, 1)},
      {"box of 1000s 3", UniformMatrix(3, 1000)},
      // 255 * 257 = 65535: the largest sums of 16 bits; 258 does not fit.
      {"positive sum 257", Centred(249, 1)},
      {"positive sum 258", Centred(250, 1)},
      // 186 has no exact 16-bit multiplier for sums up to 255 * 186.
      {"divisor 186", Centred(178, 1)},
      {"divisor 185", Centred(177, 1)},
      // With negative weights the sums span 255 * (129 + 128) = 65535 values at most, so
      // 130 at the centre no longer fits.
      {"signed span 257", Centred(129, -16)},
      {"signed span 258", Centred(130, -16)},
      {"mostly negative", Centred(-200, 7)},
      {"one negative in 7",
       [] {
         TMatrix<int> m = UniformMatrix(7, 2);
         m.SetAt(6, 0, -1);
         return m;
       }()},
      // Nested column boxes.
      {"smooth 3", *PresetMatrix(PresetTypeSmooth, 3)},
      {"smooth 5", *PresetMatrix(PresetTypeSmooth, 5)},
      {"smooth 7", *PresetMatrix(PresetTypeSmooth, 7)},
  };
}

std::vector<TNamedMatrix> MedianKernelTemplates() {
  std::vector<TNamedMatrix> templates;
  // k selected cells of a 5x5 in a fixed scattered order, weights mixing 1 with others.
  const int order[25] = {12, 0,  24, 7,  18, 3,  21, 10, 14, 1,  23, 6, 17,
                         9,  15, 2,  22, 5,  19, 11, 13, 4,  20, 8,  16};
  const int weights[5] = {1, 2, -1, 1, 257};
  for (int k : {1, 2, 3, 4, 5, 8, 9, 12, 13, 14, 16, 17, 24, 25}) {
    TMatrix<int> m = UniformMatrix(5, 0);
    for (int j = 0; j < k; ++j) m.SetAt(order[j] / 5, order[j] % 5, weights[j % 5]);
    templates.push_back({std::to_string(k) + " samples", m});
  }
  for (int side : {3, 5, 7})
    for (int weight : {2, -1, 257, 256}) {
      templates.push_back({"full " + std::to_string(side) + " of " + std::to_string(weight),
                           UniformMatrix(side, weight)});
    }
  TMatrix<int> mixed = UniformMatrix(7, 1);
  mixed.SetAt(3, 3, 2);
  templates.push_back({"full 7 of 1 and one 2", mixed});
  // Thirteen cells that two neighbouring rows share 8 and 6 of, as the diamond and the cross,
  // but lopsided, so that the shared and own cells are found above and below the right way;
  // and the diamond of 257, whose samples are the values themselves.
  templates.push_back({"13 sharing 8", MatrixOf(5, {1, 1, 1, 0, 0,  //
                                                    1, 1, 1, 1, 1,  //
                                                    0, 0, 1, 1, 1,  //
                                                    0, 0, 0, 1, 1,  //
                                                    0, 0, 0, 0, 0})});
  TMatrix<int> crossing = UniformMatrix(7, 0);
  for (int r = 0; r < 7; ++r) crossing.SetAt(r, 1, 1);
  for (int c = 0; c < 7; ++c) crossing.SetAt(4, c, 1);
  templates.push_back({"13 sharing 6", crossing});
  TMatrix<int> diamond = *PresetMatrix(PresetTypeMedian, 5);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c)
      if (diamond.At(r, c) != 0) diamond.SetAt(r, c, 257);
  templates.push_back({"diamond of 257", diamond});
  return templates;
}
