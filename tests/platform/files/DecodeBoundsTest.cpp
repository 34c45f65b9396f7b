// A picture whose decoded pixels pass the 1 GiB limit is refused with its size, before any
// pixel memory is taken; one just inside the limit is read (and here found truncated).
#include <algorithm>
#include <iterator>
#include <span>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/files/PictureFile.h"
#include "platform/files/QtReaders.h"
#include "tests/platform/files/TestFiles.h"
#include "tests/support/BmpBytes.h"
#include "tests/support/BombBytes.h"

namespace {

const std::string TooLarge = "GiB to decode; the limit is 1 GiB";

struct TRefusal {
  const char* Name;
  TBytes File;
  std::string Reason;
};

// Each file written under its name in `dir` and read by `read` (the codec layer's, or the
// window's with Qt's readers): refused for its reason.
void ExpectRefusals(const QTemporaryDir& dir, std::span<const TRefusal> cases,
                    TLoadedPicture (*read)(const std::string&, TOtherFormatReader) = ReadPicture) {
  for (const TRefusal& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.filePath(QString::fromLatin1(c.Name)).toStdString();
    WriteFileBytes(path, c.File);
    std::string error = "(no error)";
    try {
      read(path, nullptr);
    } catch (const EPictureError& refusal) {
      error = refusal.what();
    }
    EXPECT_EQ(error, "Cannot open '" + path + "': " + c.Reason);
  }
}

TEST(DecodeBounds, RefusesAPictureBeyondTheLimitWithItsSize) {
  const struct {
    std::int32_t Width, Height;
    const char* Reason;
  } cases[] = {
      // Exactly 1 GiB at 4 bytes a pixel, the most the reader decodes.
      {16384, 16384, "the file is truncated"},
      {16385, 16384, "the picture is 16385 x 16384 pixels, 1.0 GiB to decode; the limit is 1 GiB"},
      // Found by fuzzing: width x height x 4 overflowed 64 bits, passed the check, and the
      // reader then tried to allocate exabytes.
      {2147483647, 2147483647,
       "the picture is 2147483647 x 2147483647 pixels, 17179869168.0 GiB to decode; the limit is 1 GiB"},
      {2147483647, -2147483647,  // top-down rows
       "the picture is 2147483647 x 2147483647 pixels, 17179869168.0 GiB to decode; the limit is 1 GiB"},
      {1833059641, 1869771333,
       "the picture is 1833059641 x 1869771333 pixels, 12768068792.0 GiB to decode; the limit is 1 GiB"},
  };
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("claim.bmp")).toStdString();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
    // The headers alone, claiming the size, without any pixel data.
    WriteFileBytes(path, MakeBmp({.Width = c.Width, .Height = c.Height}));
    EXPECT_EQ(LoadError(path), "Cannot open '" + path + "': " + c.Reason);
  }
}

// Files that declare more than their decoder can hold, or make it work for seconds, refused
// from their headers before Qt decodes them, each with its size and the limit, whatever
// would have refused it later (Qt's own limits said "damaged" or "not a picture").
TEST(DecodeBounds, RefusesBombsFromTheirHeaders) {
  const TRefusal cases[] = {
      {"scans.jpg", JpegBytes(64, 64, 1, true, 100, 8),
       "the JPEG file has 101 scans; the limit is 100"},
      {"hundred-scans.jpg", JpegBytes(64, 64, 1, true, 99, 8), "the file is truncated"},
      {"empty-scans.jpg", JpegBytes(8000, 8000, 1, true, 10, 0),
       "the picture claims 8000 x 8000 pixels, more than its 0 bytes of data can hold"},
      // One bit for each block is enough data, but a progressive file keeps 128 bytes of
      // coefficients a block: 1.3 GiB beside the 0.5 GiB picture.
      {"coefficients.jpg", JpegBytes(12000, 12000, 3, true, 9, 3 * 1500 * 1500 / 8),
       "the picture is 12000 x 12000 pixels, 1.3 " + TooLarge},
      {"screen.gif", ScreenGifBytes(65535, 65535),
       "the picture is 65535 x 65535 pixels, 16.0 " + TooLarge},
      {"lossless.webp", LosslessWebpBytes(12000, 12000),
       "the picture is 12000 x 12000 pixels, 1.1 " + TooLarge},
      {"grey.pgm", PgmBytes(60000, 60000), "the picture is 60000 x 60000 pixels, 13.4 " + TooLarge},
      // Found by fuzzing: sizes of 40 bits made a size in KiB beyond 64 bits.
      {"claims.pgm",
       [] {
         const std::string text = "P6\n1099511627775 1099511627775 65535\n";
         return TBytes(text.begin(), text.end());
       }(),
       "the picture is 1099511627775 x 1099511627775 pixels, 4398046511104.0 " + TooLarge},
      {"tile.tif", TiledTiffBytes(256, 65536), "the picture is 256 x 256 pixels, 4.0 " + TooLarge},
      {"small-tile.tif", TiledTiffBytes(256, 256), "the picture data is damaged or truncated"},
      {"rle.tga", RleTgaBytes(65535, 65535),
       "the picture is 65535 x 65535 pixels, 16.0 " + TooLarge},
  };
  QTemporaryDir dir;
  ExpectRefusals(dir, cases);
}

// libjpeg skips what is not a marker between markers (with a warning): the checks read the
// markers as it does, so junk hides no bomb.
TEST(DecodeBounds, JunkBetweenJpegMarkersHidesNoBomb) {
  const TBytes bombs[] = {JpegBytes(64, 64, 1, true, 100, 8), JpegBytes(8000, 8000, 1, true, 10, 0),
                          JpegBytes(16000, 16000, 3, true, 40, 64)};
  const struct {
    std::uint8_t Before;  // the marker the junk goes before
    TBytes Junk;
  } junks[] = {{0xdb, {0}}, {0xc2, {0x12, 0x34}}, {0xda, {0xff, 0x00, 0xff, 0xff}}};
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("bomb.jpg")).toStdString();
  for (const TBytes& bomb : bombs) {
    WriteFileBytes(path, bomb);
    const std::string refusal = LoadError(path);
    ASSERT_NE(refusal, "(no error)");
    for (const auto& junk : junks) {
      SCOPED_TRACE(refusal + ", junk before marker " + std::to_string(junk.Before));
      TBytes file = bomb;
      const std::uint8_t marker[] = {0xff, junk.Before};
      file.insert(std::search(file.begin(), file.end(), std::begin(marker), std::end(marker)),
                  junk.Junk.begin(), junk.Junk.end());
      WriteFileBytes(path, file);
      EXPECT_EQ(LoadError(path), refusal);
    }
  }
}

// libjpeg visits every block of a scan's components in every scan, whatever the data: an
// arithmetic-coded scan needs none at all, a refinement scan a few bytes for 16384 blocks.
TEST(DecodeBounds, RefusesJpegScansThatDecodeTooManyBlocks) {
  const TRefusal cases[] = {
      {"arithmetic.jpg", ArithmeticJpegBytes(16384, 16384, 1, 99),
       "the JPEG file's 100 scans decode 420 million blocks; the limit is 24 million"},
      {"arithmetic-colour.jpg", ArithmeticJpegBytes(4000, 4000, 3, 97),
       "the JPEG file's 98 scans decode 25 million blocks; the limit is 24 million"},
      {"refinement.jpg", RefiningJpegBytes(4096, 4096, 99),
       "the JPEG file's 100 scans decode 27 million blocks; the limit is 24 million"},
  };
  QTemporaryDir dir;
  ExpectRefusals(dir, cases);
  // Within the limit, arithmetic-coded scans without data are a picture.
  const std::string small = dir.filePath(QStringLiteral("small.jpg")).toStdString();
  WriteFileBytes(small, ArithmeticJpegBytes(64, 48, 1, 9));
  const TBitmap picture = LoadPicture(small);
  EXPECT_EQ(picture.Width(), 64);
  EXPECT_EQ(picture.Height(), 48);
}

// Sizes that a decoder or Qt's reader refuses on its own terms (libpng past a million rows,
// Qt's XPM reader past 32767, its icon reader past its allocation limit), or that a GIF's
// frame takes beyond its screen: refused with the size and the limit, in the window too.
TEST(DecodeBounds, SaysTheSizeAndTheLimitWhicheverLayerWouldRefuse) {
  const TRefusal cases[] = {
      {"tall.png", PngHeaderBytes(1, 2147483647),
       "the picture is 1 x 2147483647 pixels, 8.0 " + TooLarge},
      {"wide.xpm", XpmBytes(60000, 60000), "the picture is 60000 x 60000 pixels, 13.4 " + TooLarge},
      {"icon.ico", IcoBytes(PngHeaderBytes(30000, 30000)),
       "the picture is 30000 x 30000 pixels, 3.4 " + TooLarge},
      {"frame.gif", GifBytes(1, 1, 60000, 60000),
       "the GIF file has a frame of 60000 x 60000 pixels on a screen of 1 x 1, 13.4 " + TooLarge},
  };
  QTemporaryDir dir;
  ExpectRefusals(dir, cases,
                 [](const std::string& path, TOtherFormatReader) { return ReadAnyPicture(path); });
  // Within the limit, a picture of more rows than libpng takes by default is read.
  const std::string tall = dir.filePath(QStringLiteral("tall.png")).toStdString();
  WriteFileBytes(tall, ZeroPngBytes(1, 1'500'000));
  EXPECT_EQ(LoadPicture(tall).Height(), 1'500'000);
}

}  // namespace
