// The codec layer gives the pixels Qt's readers gave before it (QImageReader with the
// orientation applied, then FromQImage): every picture Qt writes in every format and kind,
// the JPEG orientations, and PNM, GIF and TIFF variants written here byte by byte or by the
// libraries themselves.
#include <cstdlib>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <random>
#include <tiffio.h>

#include "platform/files/BitmapImage.h"
#include "platform/files/PictureFile.h"
#include "tests/platform/files/TestFiles.h"

namespace {

// Noise over gradients, with fully and partly transparent pixels where the kind has alpha.
QImage Sample(int width, int height, QImage::Format format, unsigned seed) {
  QImage image(width, height, QImage::Format_ARGB32);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int noise = int(random() % 64);
      const int alpha = (x + y) % 3 == 0 ? 0 : (x + y) % 3 == 1 ? 128 : 255;
      image.setPixel(
          x, y,
          qRgba((x * 7 + noise) & 255, (y * 5 + noise / 2) & 255, (x * y + noise) & 255, alpha));
    }
  if (format == QImage::Format_RGBA64) {
    QImage deep = image.convertToFormat(QImage::Format_RGBA64);
    for (int y = 0; y < height; ++y) {
      auto* p = reinterpret_cast<quint16*>(deep.scanLine(y));
      for (int i = 0; i < 4 * width; ++i) p[i] = quint16(p[i] ^ (random() & 0xff));
    }
    return deep;
  }
  if (format == QImage::Format_Grayscale16) {
    QImage deep(width, height, format);
    for (int y = 0; y < height; ++y) {
      auto* p = reinterpret_cast<quint16*>(deep.scanLine(y));
      for (int x = 0; x < width; ++x) p[x] = quint16(random());
    }
    return deep;
  }
  return image.convertToFormat(format);
}

TBitmap ThroughQt(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  reader.setAutoTransform(true);
  return FromQImage(reader.read());
}

void WriteQt(const QImage& image, const std::string& path, const char* format, int quality = -1,
             bool progressive = false) {
  QImageWriter writer(QString::fromStdString(path), format);
  writer.setQuality(quality);
  writer.setProgressiveScanWrite(progressive);
  ASSERT_TRUE(writer.write(image)) << path;
}

// Every byte as Qt decodes it, or within `tolerance` of it.
void ExpectAgreement(const std::string& path, int tolerance = 0) {
  SCOPED_TRACE(path);
  const TBitmap qt = ThroughQt(path);
  const TBitmap ours = LoadPicture(path);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  // Qt 6.8's WebP reader (Debian 13) reads back none of the lossless files its writer makes
  // (quality 100); libwebp reads them, so ours must.
  if (qt.Empty() && path.ends_with(".webp")) {
    EXPECT_FALSE(ours.Empty());
    return;
  }
#endif
  ASSERT_FALSE(qt.Empty());
  ASSERT_EQ(ours.Width(), qt.Width());
  ASSERT_EQ(ours.Height(), qt.Height());
  std::size_t differing = 0, first = 0;
  for (std::size_t i = 0; i < ours.ByteCount(); ++i)
    if (std::abs(ours.Bits()[i] - qt.Bits()[i]) > tolerance && differing++ == 0) first = i;
  EXPECT_EQ(differing, 0u) << "first at byte " << first << ": " << int(ours.Bits()[first])
                           << " against Qt's " << int(qt.Bits()[first]);
}

TEST(QtAgreement, EveryKindQtWritesInEveryFormat) {
  QTemporaryDir dir;
  const struct {
    const char* Format;
    const char* Suffix;
    std::vector<QImage::Format> Kinds;
    std::vector<int> Qualities;
  } formats[] = {
      {"png",
       "png",
       {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Grayscale8,
        QImage::Format_Grayscale16, QImage::Format_RGBA64, QImage::Format_Indexed8,
        QImage::Format_Mono},
       {-1}},
      {"jpeg", "jpg", {QImage::Format_RGB32, QImage::Format_Grayscale8}, {10, 75, 100}},
      {"tiff",
       "tif",
       {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
        QImage::Format_Grayscale8, QImage::Format_Grayscale16, QImage::Format_RGBA64,
        QImage::Format_Indexed8, QImage::Format_Mono},
       {-1}},
      {"webp", "webp", {QImage::Format_RGB32, QImage::Format_ARGB32}, {50, 100}},
      {"ppm", "ppm", {QImage::Format_RGB32}, {-1}},
      {"pgm", "pgm", {QImage::Format_Grayscale8}, {-1}},
      {"pbm", "pbm", {QImage::Format_Mono}, {-1}},
  };
  int n = 0;
  for (const auto& f : formats)
    for (const QImage::Format kind : f.Kinds)
      for (const int quality : f.Qualities)
        for (const QSize size : {QSize(1, 1), QSize(37, 23), QSize(64, 48)}) {
          const std::string path =
              dir.filePath(QStringLiteral("%1.%2").arg(n++).arg(QLatin1String(f.Suffix)))
                  .toStdString();
          WriteQt(Sample(size.width(), size.height(), kind, unsigned(n)), path, f.Format, quality);
          ExpectAgreement(path);
        }
  const std::string progressive = dir.filePath(QStringLiteral("progressive.jpg")).toStdString();
  WriteQt(Sample(61, 45, QImage::Format_RGB32, 9), progressive, "jpeg", 90, true);
  ExpectAgreement(progressive);
}

TEST(QtAgreement, JpegInEveryExifOrientation) {
  QTemporaryDir dir;
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(Sample(19, 11, QImage::Format_RGB32, 3).save(&buffer, "JPEG", 95));
  for (const bool bigEndian : {false, true})
    for (std::uint8_t orientation = 1; orientation <= 8; ++orientation) {
      // APP1 "Exif": a TIFF header and one entry, Orientation (0x0112), SHORT.
      const QByteArray exif =
          bigEndian ? QByteArray(
                          "\xff\xe1\x00\x22"
                          "Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0",
                          29) +
                          char(orientation) + QByteArray(6, 0)
                    : QByteArray(
                          "\xff\xe1\x00\x22"
                          "Exif\0\0II\x2a\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0",
                          28) +
                          char(orientation) + QByteArray(7, 0);
      const std::string path =
          dir.filePath(QStringLiteral("o%1%2.jpg").arg(orientation).arg(bigEndian)).toStdString();
      const QByteArray file = jpeg.left(2) + exif + jpeg.mid(2);
      WriteFileBytes(path, TBytes(file.begin(), file.end()));
      ExpectAgreement(path);
    }
}

// Adobe's CMYK JPEGs, stored inverted, and one in YCCK.
TEST(QtAgreement, CmykJpeg) {
  QTemporaryDir dir;
  std::mt19937 random(4);
  for (const J_COLOR_SPACE stored : {JCS_CMYK, JCS_YCCK}) {
    const std::string path =
        dir.filePath(QStringLiteral("cmyk%1.jpg").arg(int(stored))).toStdString();
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = 23;
    info.image_height = 17;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, stored);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(4 * 23);
    while (info.next_scanline < info.image_height) {
      for (JSAMPLE& sample : row) sample = JSAMPLE(random());
      JSAMPROW rows = row.data();
      jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
    // Qt 6.8 (Debian 13) rounds k * c / 255 where Qt 6.4, whose bytes the program keeps,
    // truncates it.
    ExpectAgreement(path, QT_VERSION >= QT_VERSION_CHECK(6, 8, 0) ? 1 : 0);
  }
}

TEST(QtAgreement, PnmOfEveryKindAndLargestValue) {
  QTemporaryDir dir;
  const std::string files[] = {
      "P1\n# plain\n3 2\n1 0 1\n0 1 0\n",
      "P2\n3 1\n100\n0 50 100\n",
      "P3\n2 1\n7\n1 2 3 4 5 6\n",
      "P2 2 2 65535 0 1000 40000 65535\n",
      std::string("P5\n2 1\n1000\n\x03\xe8\x01\xf4", 16),
      std::string("P6\n1 1\n99\n\x10\x20\x30", 14),
      std::string("P4\n10 2\n\xa5\x80\x5a\x40", 12),
  };
  int n = 0;
  for (const std::string& file : files) {
    const std::string path = dir.filePath(QStringLiteral("%1.pnm").arg(n++)).toStdString();
    WriteFileBytes(path, TBytes(file.begin(), file.end()));
    ExpectAgreement(path);
  }
}

// Frames smaller than the screen and placed in it, interlaced rows, a transparent index, a
// local colour table (over the whole screen: around a frame with a table of its own Qt leaves
// the memory as it found it).
TEST(QtAgreement, GifFirstFrameOnItsScreen) {
  QTemporaryDir dir;
  const struct {
    int ScreenWidth, ScreenHeight, Left, Top, Width, Height;
    bool Interlaced, Local;
    int Transparent, Background;
  } cases[] = {
      {8, 6, 0, 0, 8, 6, false, false, -1, 0},
      {20, 15, 3, 2, 9, 7, false, false, -1, 5},
      {20, 15, 3, 2, 9, 7, true, false, 4, 4},
      {17, 9, 0, 0, 17, 9, true, true, 2, 1},
      // A screen of no height takes the frame's (found by fuzzing).
      {12, 0, 0, 0, 5, 4, false, false, -1, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = dir.filePath(QStringLiteral("%1.gif").arg(n++)).toStdString();
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(gif, nullptr);
    EGifSetGifVersion(gif, true);
    GifColorType colours[16];
    for (int i = 0; i < 16; ++i)
      colours[i] = {GifByteType(i * 16), GifByteType(255 - i * 9), GifByteType(i * i)};
    ColorMapObject* global = GifMakeMapObject(16, colours);
    for (GifColorType& colour : colours) std::swap(colour.Red, colour.Blue);
    ColorMapObject* local = GifMakeMapObject(16, colours);
    EGifPutScreenDesc(gif, c.ScreenWidth, c.ScreenHeight, 4, c.Background, global);
    if (c.Transparent >= 0) {
      GraphicsControlBlock control{};
      control.TransparentColor = c.Transparent;
      GifByteType block[4];
      const std::size_t bytes = EGifGCBToExtension(&control, block);
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(bytes), block);
    }
    EGifPutImageDesc(gif, c.Left, c.Top, c.Width, c.Height, c.Interlaced,
                     c.Local ? local : nullptr);
    std::vector<GifPixelType> line(std::size_t(c.Width));
    for (int y = 0; y < c.Height; ++y) {
      for (int x = 0; x < c.Width; ++x) line[std::size_t(x)] = GifPixelType((x * 3 + y * 5) % 16);
      EGifPutLine(gif, line.data(), c.Width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    GifFreeMapObject(local);
    ExpectAgreement(path);
  }
}

// Layouts libtiff reads but Qt does not write: planar samples, tiles, a palette, 4-bit grey,
// LZW with a predictor, a turned picture.
TEST(QtAgreement, TiffLayouts) {
  QTemporaryDir dir;
  const struct {
    int Samples, Bits, Photometric, Planar, Compression, Orientation;
    bool Tiled;
  } cases[] = {
      {3, 8, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, COMPRESSION_NONE, 1, false},
      {3, 8, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, COMPRESSION_LZW, 1, true},
      {1, 4, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, COMPRESSION_NONE, 1, false},
      {1, 8, PHOTOMETRIC_MINISWHITE, PLANARCONFIG_CONTIG, COMPRESSION_NONE, 1, false},
      {3, 8, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, COMPRESSION_ADOBE_DEFLATE, 3, false},
      {3, 8, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, COMPRESSION_NONE, 6, false},
      {1, 8, PHOTOMETRIC_PALETTE, PLANARCONFIG_CONTIG, COMPRESSION_NONE, 1, false},
  };
  int n = 0;
  std::mt19937 random(5);
  for (const auto& c : cases) {
    const std::string path = dir.filePath(QStringLiteral("%1.tif").arg(n++)).toStdString();
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    const std::uint32_t width = 32, height = 32;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, c.Samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, c.Bits);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, c.Photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, c.Planar);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, c.Compression);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, c.Orientation);
    if (c.Compression != COMPRESSION_NONE) TIFFSetField(tiff, TIFFTAG_PREDICTOR, 2);
    std::vector<std::uint16_t> map(256);
    for (int i = 0; i < 256; ++i) map[std::size_t(i)] = std::uint16_t(i * 257 ^ (i << 3));
    if (c.Photometric == PHOTOMETRIC_PALETTE)
      TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data() + 0, map.data());
    const int planes = c.Planar == PLANARCONFIG_SEPARATE ? c.Samples : 1;
    if (c.Tiled) {
      TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
      TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
      std::vector<std::uint8_t> tile(std::size_t(TIFFTileSize(tiff)));
      for (std::uint32_t t = 0; t < TIFFNumberOfTiles(tiff); ++t) {
        for (std::uint8_t& b : tile) b = std::uint8_t(random());
        TIFFWriteEncodedTile(tiff, t, tile.data(), tsize_t(tile.size()));
      }
    } else {
      TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 8);
      std::vector<std::uint8_t> row(std::size_t(TIFFScanlineSize(tiff)));
      for (int plane = 0; plane < planes; ++plane)
        for (std::uint32_t y = 0; y < height; ++y) {
          for (std::uint8_t& b : row) b = std::uint8_t(random());
          TIFFWriteScanline(tiff, row.data(), y, std::uint16_t(plane));
        }
    }
    TIFFClose(tiff);
    ExpectAgreement(path);
  }
}

}  // namespace
