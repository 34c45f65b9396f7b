// dipdesk-bomb-files FOLDER: writes small picture files that declare huge pictures or make the
// decoder work hard (the reproducers of bench/bombs.sh), each built here byte by byte.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/BombBytes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dipdesk-bomb-files FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  // A byte after the start marker that libjpeg skips, as it skips anything between markers.
  const auto junkAfterStart = [](TBytes jpeg) {
    jpeg.insert(jpeg.begin() + 2, 0);
    return jpeg;
  };
  const struct {
    const char* Name;
    TBytes Bytes;
  } files[] = {
      {"scans-1000.jpg", JpegBytes(8000, 8000, 1, true, 1000, 0)},
      {"scans-10000.jpg", JpegBytes(8000, 8000, 1, true, 10000, 0)},
      {"progressive-16000.jpg", JpegBytes(16000, 16000, 3, true, 40, 64)},
      // The same with one bit of data for every block: refused for its coefficients' memory.
      {"progressive-16000-data.jpg", JpegBytes(16000, 16000, 3, true, 9, 3 * 2000 * 2000 / 8)},
      {"scans-1000-junk.jpg", junkAfterStart(JpegBytes(8000, 8000, 1, true, 1000, 0))},
      {"progressive-16000-junk.jpg", junkAfterStart(JpegBytes(16000, 16000, 3, true, 40, 64))},
      // No data at all: arithmetic decoding takes what is missing as zeros.
      {"arithmetic-16384.jpg", ArithmeticJpegBytes(16384, 16384, 1, 99)},
      {"refinement-16384.jpg", RefiningJpegBytes(16384, 16384, 99)},
      {"lossless-16383.webp", LosslessWebpBytes(16383, 16383)},
      {"rgba-16384.png", ZeroPngBytes(16384, 16384)},
      {"text-1000.png", TextPngBytes(1000, 8'000'000, false)},
      {"itext-1000.png", TextPngBytes(1000, 8'000'000, true)},
      {"screen-16000.gif", ScreenGifBytes(16000, 16000)},
      {"screen-65535.gif", ScreenGifBytes(65535, 65535)},
      {"frame-60000.gif", GifBytes(1, 1, 60000, 60000)},
      {"tall-2147483647.png", PngHeaderBytes(1, 2147483647)},
      {"wide-60000.xpm", XpmBytes(60000, 60000)},
      {"png-30000.ico", IcoBytes(PngHeaderBytes(30000, 30000))},
      {"grey-60000.pgm", PgmBytes(60000, 60000)},
      {"tile-65536.tif", TiledTiffBytes(256, 65536)},
      {"rle-65535.tga", RleTgaBytes(65535, 65535)},
      // The largest grey picture within the limit, as many scans as allowed, and just the data
      // its blocks need: refused for the blocks its scans decode.
      {"accepted-scans.jpg", JpegBytes(16384, 16384, 1, true, 99, 16384 / 8 * 16384 / 8 / 8)},
      // The most work an accepted JPEG may ask for: the most blocks its scans may decode, in
      // the slowest kinds of scan.
      {"accepted-refinement.jpg", RefiningJpegBytes(16384, 16384, 4)},
      {"accepted-arithmetic.jpg", ArithmeticJpegBytes(16384, 16384, 1, 4)},
  };
  for (const auto& file : files) {
    std::ofstream out(folder + "/" + file.Name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.Bytes.data()), std::streamsize(file.Bytes.size()));
    if (!out) {
      std::fprintf(stderr, "dipdesk-bomb-files: cannot write %s\n", file.Name);
      return 1;
    }
  }
  return 0;
}
