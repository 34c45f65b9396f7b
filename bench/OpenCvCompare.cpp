// The operations on one thread beside OpenCV's on the same photos (built and run by
// bench/opencv.sh; OpenCV is no dependency of the program). The point operations take the
// colour photo to a three-channel grey result, as ours do: cvtColor to grey (other weights)
// and back, with equalizeHist or LUT between; the count is cvtColor and calcHist. The full
// medians beside
// medianBlur, which gives the same interior bytes; the blur presets beside blur and the smooth
// presets beside filter2D with the same weights, which do the same sums but round otherwise.
// Both write into memory already touched: ours takes the kept block, OpenCV reuses its output.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/Photo.h"
#include "imaging/Convolve.h"
#include "imaging/Equalize.h"
#include "imaging/Gray.h"
#include "imaging/Histogram.h"
#include "imaging/Median.h"
#include "imaging/Presets.h"
#include "imaging/RowBands.h"
#include "imaging/Stretch.h"

namespace {

double MedianMilliseconds(const std::function<void()>& run) {
  std::vector<double> times;
  for (int i = 0; i < 9; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Interior rows and columns of a template of this reach alike (OpenCV replicates the edge).
bool SameInterior(const TBitmap& ours, const cv::Mat& theirs, int reach) {
  for (int y = reach; y + reach < ours.Height(); ++y)
    if (std::memcmp(ours.ScanLine(y) + 3 * reach, theirs.ptr(y) + 3 * reach,
                    ours.RowBytes() - 6 * std::size_t(reach)) != 0)
      return false;
  return true;
}

// A full median square, as a user types it.
TMatrix<int> AllOnes(int side) {
  TMatrix<int> matrix(side);
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) matrix.SetAt(r, c, 1);
  return matrix;
}

void PrintRow(const std::string& name, double mine, double theirs, const char* what) {
  std::printf("%-16s%9.2f ms%9.2f ms%20s%9.2fx\n", name.c_str(), mine, theirs, what, theirs / mine);
}

// OpenCV's grey level of every pixel, mapped by `map` unless it is empty, as three equal
// channels.
void GreyMappedBack(const cv::Mat& source,
                    const std::function<void(const cv::Mat& grey, cv::Mat& mapped)>& map) {
  thread_local cv::Mat grey, mapped, out;  // reused, as our results take the kept block
  cv::cvtColor(source, grey, cv::COLOR_BGR2GRAY);
  if (!map) return cv::cvtColor(grey, out, cv::COLOR_GRAY2BGR);
  map(grey, mapped);
  cv::cvtColor(mapped, out, cv::COLOR_GRAY2BGR);
}

void ComparePointOperations(const TBitmap& photo, const cv::Mat& source) {
  cv::Mat grey, counts;
  const auto countGrey = [&] {
    cv::cvtColor(source, grey, cv::COLOR_BGR2GRAY);
    const int channel = 0, bins = 256;
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    cv::calcHist(&grey, 1, &channel, cv::Mat(), counts, 1, &bins, ranges);
  };
  PrintRow("grey", MedianMilliseconds([&] { (void)MakeGrayBitmap(photo); }),
           MedianMilliseconds([&] { GreyMappedBack(source, nullptr); }), "cvtColor");
  PrintRow("count", MedianMilliseconds([&] { (void)CountGrayLevels(photo); }),
           MedianMilliseconds(countGrey), "calcHist");
  PrintRow("equalise", MedianMilliseconds([&] { (void)EqualizeBitmap(photo); }),
           MedianMilliseconds([&] {
             GreyMappedBack(source, [](const cv::Mat& g, cv::Mat& m) { cv::equalizeHist(g, m); });
           }),
           "equalizeHist");
  const TGrayTable table = BuildStretchTable(100, 50, 200, 220);
  const cv::Mat lut(1, 256, CV_8U, const_cast<std::uint8_t*>(table.data()));
  PrintRow("stretch", MedianMilliseconds([&] { (void)StretchBitmap(photo, table); }),
           MedianMilliseconds([&] {
             GreyMappedBack(source, [&lut](const cv::Mat& g, cv::Mat& m) { cv::LUT(g, lut, m); });
           }),
           "LUT");
}

}  // namespace

int main() {
  SetThreadCount(1);
  cv::setNumThreads(1);
  const TPhotoSize& size = PhotoSizes[2];
  const TBitmap& photo = Photo(size);
  const cv::Mat source(photo.Height(), photo.Width(), CV_8UC3,
                       const_cast<std::uint8_t*>(photo.Bits()));
  std::printf("%s, one thread, median of 9 runs\n%-16s%12s%12s%20s%10s\n", size.Name, "operation",
              "dipdesk", "OpenCV", "", "speed-up");
  ComparePointOperations(photo, source);
  for (int side : {3, 5, 7}) {
    const int reach = side / 2;
    const std::string n = std::to_string(side) + "x" + std::to_string(side);
    cv::Mat out;
    {
      const TMatrix<int> matrix = AllOnes(side);
      cv::medianBlur(source, out, side);
      if (!SameInterior(MedianBitmap(photo, matrix), out, reach)) {
        std::printf("median %s differs from medianBlur\n", n.c_str());
        return 1;
      }
      const double mine = MedianMilliseconds([&] { (void)MedianBitmap(photo, matrix); });
      const double theirs = MedianMilliseconds([&] { cv::medianBlur(source, out, side); });
      PrintRow("median " + n, mine, theirs, "medianBlur");
    }
    const TMatrix<int> blur = *PresetMatrix(PresetTypeBlur, side);
    const double blurMine = MedianMilliseconds([&] { (void)ConvolveBitmap(photo, blur); });
    const double blurTheirs = MedianMilliseconds([&] {
      cv::blur(source, out, cv::Size(side, side), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    });
    PrintRow("blur " + n, blurMine, blurTheirs, "blur");
    const TMatrix<int> smooth = *PresetMatrix(PresetTypeSmooth, side);
    cv::Mat kernel(side, side, CV_32F);
    float sum = 0;
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) sum += float(smooth.At(r, c));
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) kernel.at<float>(r, c) = float(smooth.At(r, c)) / sum;
    const double smoothMine = MedianMilliseconds([&] { (void)ConvolveBitmap(photo, smooth); });
    const double smoothTheirs = MedianMilliseconds(
        [&] { cv::filter2D(source, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); });
    PrintRow("smooth " + n, smoothMine, smoothTheirs, "filter2D");
  }
  return 0;
}
