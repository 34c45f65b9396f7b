// Row bands: every operation gives the bytes of the plain reference with 1, 2, 3 and every
// core's threads, on pictures whose bands are one row, shorter than the template's border
// band, or lie wholly inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "imaging/Convolve.h"
#include "imaging/Equalize.h"
#include "imaging/Gray.h"
#include "imaging/Histogram.h"
#include "imaging/Median.h"
#include "imaging/RowBands.h"
#include "imaging/Stretch.h"
#include "tests/imaging/Fixtures.h"
#include "tests/imaging/Reference.h"

namespace {

// One row high, fewer rows than threads, a 7x7's border band as tall as a band of three, and
// odd widths for the vector tails.
const std::vector<TSize> BandSizes = {{1, 1}, {37, 1}, {5, 2},  {31, 2},  {29, 3},   {33, 5},
                                      {7, 7}, {40, 8}, {67, 9}, {65, 17}, {101, 31}, {1003, 7}};

// Bands every picture, however small, with the test's thread count.
class EveryThreadCount : public testing::TestWithParam<int> {
protected:
  void SetUp() override {
    SetThreadCount(GetParam());
    SetMinThreadedPixels(0);
  }
  void TearDown() override {
    SetThreadCount(0);
    SetMinThreadedPixels(DefaultMinThreadedPixels);
  }
};

TEST_P(EveryThreadCount, PointOperationsMatchTheReference) {
  const TGrayTable stretch = BuildStretchTable(100, 50, 200, 220);
  std::uint32_t seed = 300;
  for (const TSize& size : BandSizes) {
    SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
    const TBitmap source = RandomBitmap(size.Width, size.Height, seed++);
    EXPECT_EQ(MakeGrayBitmap(source), Ref::MakeGray(source));
    // The source read as RGB, its rows packed (one run a band) and apart (a run a row).
    const TBitmap grayOfRgb = Ref::MakeGray(SwappedRedAndBlue(source));
    const std::ptrdiff_t row = std::ptrdiff_t(source.RowBytes());
    EXPECT_EQ(MakeGrayBitmapOfRgb(source.Bits(), size.Width, size.Height, row), grayOfRgb);
    const std::vector<std::uint8_t> apart = RowsApart(source, source.RowBytes() + 2);
    EXPECT_EQ(MakeGrayBitmapOfRgb(apart.data(), size.Width, size.Height, row + 2), grayOfRgb);
    EXPECT_EQ(StretchBitmap(source, stretch), Ref::MapThroughTable(source, stretch));
    EXPECT_EQ(EqualizeBitmap(source), Ref::Equalize(source));
    const THistogram counts = CountGrayLevels(source), expected = Ref::CountGrayLevels(source);
    EXPECT_EQ(counts.Count, expected.Count);
    EXPECT_EQ(counts.Maximum, expected.Maximum);
  }
}

std::vector<TNamedMatrix> Joined(std::vector<TNamedMatrix> a, const std::vector<TNamedMatrix>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_P(EveryThreadCount, WeightedAverageMatchesTheReference) {
  for (const TNamedMatrix& t : Joined(FilterTemplates(), ConvolveKernelTemplates())) {
    SCOPED_TRACE(t.Name);
    std::uint32_t seed = 400;
    for (const TSize& size : BandSizes) {
      SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
      const TBitmap source = RandomBitmap(size.Width, size.Height, seed++);
      ASSERT_EQ(ConvolveBitmap(source, t.Matrix), Ref::Convolve<__int128>(source, t.Matrix));
    }
  }
}

TEST_P(EveryThreadCount, MedianMatchesTheReference) {
  for (const TNamedMatrix& t : Joined(FilterTemplates(), MedianKernelTemplates())) {
    SCOPED_TRACE(t.Name);
    std::uint32_t seed = 500;
    for (const TSize& size : BandSizes) {
      SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
      const TBitmap source = RandomBitmap(size.Width, size.Height, seed++);
      ASSERT_EQ(MedianBitmap(source, t.Matrix), Ref::Median(source, t.Matrix));
    }
  }
}

TEST_P(EveryThreadCount, BandsCoverEveryRowOnce) {
  for (int rows : {0, 1, 2, 3, 7, 100}) {
    const TRowBands bands(rows, 1);
    EXPECT_EQ(bands.Count(), std::max(1, std::min(rows, GetParam()))) << rows;
    std::mutex lock;
    std::vector<std::pair<int, int>> seen;
    bands.Run([&](int first, int end) {
      const std::lock_guard<std::mutex> guard(lock);
      seen.push_back({first, end});
    });
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(int(seen.size()), bands.Count());
    int next = 0;
    for (const auto& [first, end] : seen) {
      EXPECT_EQ(first, next) << rows;
      EXPECT_TRUE(end > first || rows == 0) << rows;
      next = end;
    }
    EXPECT_EQ(next, rows);
  }
}

TEST_P(EveryThreadCount, ABandsExceptionReachesTheCaller) {
  const TRowBands bands(100, 1);
  // The last band throws: with more than one, a band that another thread may run.
  EXPECT_THROW(bands.Run([](int, int end) {
    if (end == 100) throw std::runtime_error("band failed");
  }),
               std::runtime_error);
  // The pool still serves the next job.
  EXPECT_EQ(MakeGrayBitmap(RandomBitmap(31, 9, 1)), Ref::MakeGray(RandomBitmap(31, 9, 1)));
}

// Operations on several threads at once: one holds the pool, the others run their bands on
// their own thread.
TEST_P(EveryThreadCount, OperationsAtOnceFromSeveralThreads) {
  const TBitmap source = RandomBitmap(67, 40, 7);
  const TBitmap expected = Ref::Median(source, UniformMatrix(5, 1));
  std::vector<TBitmap> results(4);
  std::vector<std::thread> callers;
  for (TBitmap& result : results)
    callers.emplace_back([&] { result = MedianBitmap(source, UniformMatrix(5, 1)); });
  for (std::thread& caller : callers) caller.join();
  for (const TBitmap& result : results) EXPECT_EQ(result, expected);
}

// 1, 2, 3 and every core this process may use.
std::vector<int> ThreadCounts() {
  std::vector<int> counts = {1, 2, 3};
  if (ThreadCount() > 3) counts.push_back(ThreadCount());
  return counts;
}

INSTANTIATE_TEST_SUITE_P(Threads, EveryThreadCount, testing::ValuesIn(ThreadCounts()));

TEST(RowBands, SmallPicturesStayOnOneThread) {
  SetThreadCount(4);
  EXPECT_EQ(TRowBands(1, DefaultMinThreadedPixels - 1).Count(), 1);
  EXPECT_EQ(TRowBands(4, DefaultMinThreadedPixels / 4).Count(), 4);
  SetThreadCount(0);
}

// Run by CTest with DIPDESK_THREADS=3 (tests/imaging/CMakeLists.txt).
TEST(RowBands, ThreadCountFromTheEnvironment) {
  const char* text = std::getenv("DIPDESK_THREADS");
  if (!text) GTEST_SKIP() << "DIPDESK_THREADS is not set";
  EXPECT_EQ(ThreadCount(), std::atoi(text));
  SetThreadCount(5);
  EXPECT_EQ(ThreadCount(), 5);
  SetThreadCount(0);
  EXPECT_EQ(ThreadCount(), std::atoi(text));
}

}  // namespace
