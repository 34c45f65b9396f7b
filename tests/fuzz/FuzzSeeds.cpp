// Writes the fuzz targets' seed corpora into the folder given, one subfolder a target: small
// pictures of every kind the loader reads (each with a tail of parameter bytes, see
// PictureFuzz.cpp), batch-tool command lines and grid cell texts.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include "platform/files/Codecs.h"
#include "tests/support/BmpBytes.h"
#include "tests/support/BombBytes.h"
#include "tests/support/ExifBytes.h"

namespace {

TBytes Palette(int entries, int entrySize) {
  TBytes palette;
  for (int i = 0; i < entries; ++i) {
    palette.insert(palette.end(),
                   {std::uint8_t(i * 40), std::uint8_t(255 - i * 30), std::uint8_t(i * 90)});
    if (entrySize == 4) palette.push_back(0);
  }
  return palette;
}

TBytes Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format)) std::fprintf(stderr, "fuzz-seeds: no %s writer\n", format);
  return TBytes(bytes.begin(), bytes.end());
}

QImage Gradient(int width, int height, QImage::Format format) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgba(x * 50, y * 60, (x + y) * 20, 128 + x));
  return image.convertToFormat(format);
}

// A JPEG with the block in an APP1 segment right after its SOI.
TBytes WithExif(TBytes jpeg, const std::string& block) {
  TBytes segment = {0xff,
                    0xe1,
                    std::uint8_t((block.size() + 8) >> 8),
                    std::uint8_t(block.size() + 8),
                    'E',
                    'x',
                    'i',
                    'f',
                    0,
                    0};
  segment.insert(segment.end(), block.begin(), block.end());
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

void Write(const QString& folder, const QString& name, const TBytes& bytes) {
  QDir().mkpath(folder);
  QFile file(folder + u'/' + name);
  if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char*>(bytes.data()),
                                                     qint64(bytes.size())) != qint64(bytes.size()))
    std::fprintf(stderr, "fuzz-seeds: cannot write %s\n", qPrintable(file.fileName()));
}

TBytes WithTail(TBytes file, const TBytes& tail) {
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

void WritePictures(const QString& folder) {
  // 24-bit, 2 x 2 bottom-up: rows padded to 4 bytes.
  const TBytes rgb24 =
      MakeBmp({.Width = 2,
               .Height = 2,
               .Bits = 24,
               .Pixels = {10, 20, 30, 40, 50, 60, 0, 0, 70, 80, 90, 100, 110, 120, 0, 0}});
  const struct {
    const char* Name;
    TBytes File;
  } pictures[] = {
      {"rgb24.bmp", rgb24},
      {"top-down32-v5.bmp",
       MakeBmp({.HeaderSize = 124,
                .Width = 2,
                .Height = -2,
                .Bits = 32,
                .Compression = 3,
                .Masks = {0xff0000, 0xff00, 0xff, 0xff000000},
                .Pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}})},
      {"bitfields565.bmp", MakeBmp({.Width = 3,
                                    .Height = 1,
                                    .Bits = 16,
                                    .Compression = 3,
                                    .Masks = {0xf800, 0x07e0, 0x001f},
                                    .Pixels = {0xff, 0xff, 0x1f, 0x00, 0xe0, 0x07, 0, 0}})},
      {"rgb555.bmp",
       MakeBmp(
           {.Width = 1, .Height = 2, .Bits = 16, .Pixels = {0xff, 0x7f, 0, 0, 0x1f, 0x00, 0, 0}})},
      {"palette8.bmp", MakeBmp({.Width = 3,
                                .Height = 2,
                                .Bits = 8,
                                .Palette = Palette(4, 4),
                                .Pixels = {0, 1, 2, 0, 3, 2, 1, 0}})},
      {"palette4.bmp", MakeBmp({.Width = 3,
                                .Height = 1,
                                .Bits = 4,
                                .Palette = Palette(16, 4),
                                .Pixels = {0x12, 0xf0, 0, 0}})},
      {"palette1-core.bmp", MakeBmp({.HeaderSize = 12,
                                     .Width = 9,
                                     .Height = 1,
                                     .Bits = 1,
                                     .Palette = Palette(2, 3),
                                     .Pixels = {0xa5, 0x80, 0, 0}})},
      {"rle8.bmp", MakeBmp({.Width = 4,
                            .Height = 2,
                            .Bits = 8,
                            .Compression = 1,
                            .Palette = Palette(4, 4),
                            .Pixels = {2, 1, 0, 3, 1, 2, 3, 0, 0, 0, 2, 1, 0, 1}})},
      {"rle4.bmp",
       MakeBmp({.Width = 5,
                .Height = 2,
                .Bits = 4,
                .Compression = 2,
                .Palette = Palette(16, 4),
                .Pixels = {3, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 1, 1, 4, 0x67, 0, 1}})},
      {"picture.png", Encoded(Gradient(3, 2, QImage::Format_ARGB32), "PNG")},
      {"grey.png", Encoded(Gradient(2, 3, QImage::Format_Grayscale8), "PNG")},
      {"photo.jpg", Encoded(Gradient(8, 8, QImage::Format_RGB32), "JPEG")},
      {"picture.ppm", Encoded(Gradient(2, 2, QImage::Format_RGB32), "PPM")},
      {"picture.tif", Encoded(Gradient(2, 2, QImage::Format_RGB32), "TIFF")},
      // EXIF with Exif and GPS directories, in a JPEG's block and in a TIFF's own directories.
      {"camera.jpg",
       WithExif(Encoded(Gradient(4, 2, QImage::Format_RGB32), "JPEG"), CameraExif(6))},
      {"camera.tif", EncodeTiff(TBitmap(4, 2), false, {CameraExif(6), "", false, false})},
      {"picture.webp", Encoded(Gradient(2, 2, QImage::Format_RGB32), "WEBP")},
      {"icon.ico", Encoded(Gradient(2, 2, QImage::Format_ARGB32), "ICO")},
      {"picture.xpm", Encoded(Gradient(2, 2, QImage::Format_Indexed8), "XPM")},
      // A 1 x 1 GIF with a two-colour table.
      {"pixel.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255,  0, 0, 0,  0,
                     255, ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 1, 0, ';'}},
      // The refusals from the headers, each a small file (BombBytes.h).
      {"scans.jpg", JpegBytes(16, 16, 1, true, 100, 4)},
      {"no-data.jpg", JpegBytes(8000, 8000, 3, false, 0, 16)},
      {"coefficients.jpg", JpegBytes(16, 16, 3, true, 9, 4)},
      {"arithmetic.jpg", ArithmeticJpegBytes(16, 16, 1, 9)},
      {"refinement.jpg", RefiningJpegBytes(16, 16, 9)},
      {"screen.gif", ScreenGifBytes(65535, 65535)},
      {"lossless.webp", LosslessWebpBytes(16383, 16383)},
      {"grey.pgm", PgmBytes(60000, 60000)},
      {"tile.tif", TiledTiffBytes(256, 65536)},
  };
  std::mt19937 random(1);
  TBytes randomTail(128);
  for (std::uint8_t& b : randomTail) b = std::uint8_t(random());
  for (const auto& picture : pictures)
    Write(folder, QString::fromLatin1(picture.Name), WithTail(picture.File, randomTail));
  // Tails whose every template cell is INT_MIN (3 x 3) or INT_MAX (5 x 5): see ConsumeTemplate.
  Write(folder, QStringLiteral("rgb24-int-min.bmp"), WithTail(rgb24, TBytes(128, 3)));
  Write(folder, QStringLiteral("rgb24-int-max.bmp"), WithTail(rgb24, TBytes(128, 4)));
}

// Command lines as CliArgsFuzz.cpp reads them: arguments separated by NUL bytes.
void WriteCommandLines(const QString& folder) {
  using namespace std::literals;
  const std::string_view lines[] = {
      "gray\0in.bmp\0out.bmp"sv,
      "equalize\0in.bmp\0out.bmp"sv,
      "histogram\0in.png\0out.bmp"sv,
      "stretch\0"
      "100\0"
      "50\0"
      "200\0"
      "220\0in.bmp\0out.bmp"sv,
      "filter\0blur\0"
      "3\0in.bmp\0out.bmp"sv,
      "filter\0median\0"
      "7\0in.bmp\0out.bmp"sv,
      "filter\0smooth\0--matrix\0"
      "1 2 1; 2 4 2; 1 2 1\0in.bmp\0out.bmp"sv,
      "filter\0blur\0--matrix\0-2147483648 -2147483648 -2147483648; -2147483648 "
      "-2147483648 -2147483648; -2147483648 -2147483648 -2147483648\0in\0out"sv,
      "filter\0median\0--matrix\0"
      "2147483647 0 1; 0 2147483647 0; +1 0 -1\0in\0out"sv,
      "filter\0blur\0--matrix\0"
      "0 0 0;0 0 0;0 0 0\0in\0out"sv,
      "run\0in.png\0out.png\0gray\0stretch:100,50,200,220\0filter:blur:0,-1,0/-1,5,-1/0,-1,0\0histogram"sv,
      "run\0-o\0dir\0a.jpg\0b.png\0--\0equalize\0filter:median:5"sv,
      "gray\0-j\0"
      "4\0--format\0webp\0-o\0dir\0--\0a.jpg\0-b.tif"sv,
      "filter\0smooth\0"
      "5\0--quality\0"
      "80\0-\0-"sv,
      "--help"sv,
      "--version"sv,
      "stretch\0--help"sv,
  };
  int index = 0;
  for (const std::string_view line : lines)
    Write(folder, QStringLiteral("line%1").arg(index++), TBytes(line.begin(), line.end()));
}

void WriteCellTexts(const QString& folder) {
  const char* const texts[] = {"0",           "1",          "-1",         "12",          " +7 ",
                               "-2147483648", "2147483647", "2147483648", "-2147483649", "1.5",
                               "1e3",         "0x10",       "",           " ",           "一"};
  int index = 0;
  for (const std::string text : texts)
    Write(folder, QStringLiteral("cell%1").arg(index++), TBytes(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz-seeds FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  WritePictures(folder + QStringLiteral("/picture"));
  WriteCommandLines(folder + QStringLiteral("/cli_args"));
  WriteCellTexts(folder + QStringLiteral("/str_to_int"));
  return 0;
}
