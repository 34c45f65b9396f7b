// The 3x3 median on one thread beside OpenCV's medianBlur 3 on the same photos (built and run
// by bench/opencv-median.sh; OpenCV is no dependency of the program). Both write into memory
// already touched: ours takes the kept block, OpenCV reuses its output matrix.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/Photo.h"
#include "imaging/Median.h"
#include "imaging/Presets.h"
#include "imaging/RowBands.h"

namespace {

template <class Run>
double MedianMilliseconds(const Run& run) {
  std::vector<double> times;
  for (int i = 0; i < 15; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  SetThreadCount(1);
  cv::setNumThreads(1);
  const TMatrix<int> matrix = *PresetMatrix(PresetTypeMedian, 3);
  std::printf("3x3 median, one thread, median of 15 runs\n%-6s%14s%14s%10s\n", "size", "dipdesk",
              "medianBlur 3", "ratio");
  for (const TPhotoSize& size : PhotoSizes) {
    const TBitmap& photo = Photo(size);
    const cv::Mat source(photo.Height(), photo.Width(), CV_8UC3,
                         const_cast<std::uint8_t*>(photo.Bits()));
    cv::Mat blurred;
    cv::medianBlur(source, blurred, 3);
    TBitmap ours = MedianBitmap(photo, matrix);
    // Same interior bytes (the borders differ: OpenCV replicates the edge).
    for (int y = 1; y + 1 < photo.Height(); ++y)
      if (std::memcmp(ours.ScanLine(y) + 3, blurred.ptr(y) + 3, ours.RowBytes() - 6) != 0) {
        std::printf("row %d differs from medianBlur\n", y);
        return 1;
      }
    ours = TBitmap();  // its block is kept for the next result of its size
    const double mine = MedianMilliseconds([&] { (void)MedianBitmap(photo, matrix); });
    const double theirs = MedianMilliseconds([&] { cv::medianBlur(source, blurred, 3); });
    std::printf("%-6s%11.2f ms%11.2f ms%10.2f\n", size.Name, mine, theirs, mine / theirs);
  }
  return 0;
}
