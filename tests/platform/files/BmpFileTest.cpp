// BMP files whose bytes the test writes, read through LoadPicture, against pixels known by
// construction; and the writer's failures.
#include <cstring>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/files/BmpFile.h"
#include "platform/files/PictureFile.h"
#include "tests/imaging/Fixtures.h"
#include "tests/platform/files/TestFiles.h"
#include "tests/support/BmpBytes.h"

namespace {

// Palette entries blue, green, red, 0 from 0xRRGGBB values.
TBytes Palette(std::initializer_list<std::uint32_t> rgb, int entrySize = 4) {
  TBytes bytes;
  for (const std::uint32_t c : rgb) {
    for (int shift = 0; shift < 24; shift += 8) bytes.push_back(std::uint8_t(c >> shift));
    if (entrySize == 4) bytes.push_back(0);
  }
  return bytes;
}

TBytes GrayPalette() {
  TBytes bytes;
  for (int i = 0; i < 256; ++i) AppendLe32(bytes, std::uint32_t(i) * 0x010101);
  return bytes;
}

TBytes Le16s(std::initializer_list<std::uint32_t> values) {
  TBytes bytes;
  for (const std::uint32_t v : values) AppendLe16(bytes, v);
  return bytes;
}

TBytes Le32s(std::initializer_list<std::uint32_t> values) {
  TBytes bytes;
  for (const std::uint32_t v : values) AppendLe32(bytes, v);
  return bytes;
}

TBytes Concat(std::initializer_list<TBytes> parts) {
  TBytes bytes;
  for (const TBytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// Two 3-pixel rows of 24-bit data, each padded to 12 bytes, bottom row first.
const TBytes TwoRows24 = {3,    2,    1,    6,    5,    4,    9,    8,    7,    0, 0, 0,
                          0x0c, 0x0b, 0x0a, 0x0f, 0x0e, 0x0d, 0x12, 0x11, 0x10, 0, 0, 0};
const std::uint32_t C0 = 0x102030, C1 = 0x405060, C2 = 0x708090;

struct TVariant {
  const char* Name;
  TBmpFields Fields;
  TBitmap Expected;
};

std::vector<TVariant> Variants() {
  return {
      {"24-bit bottom-up, padded rows",
       {.Width = 3, .Height = 2, .Pixels = TwoRows24},
       RgbBitmap(3, 2, {0x0a0b0c, 0x0d0e0f, 0x101112, 0x010203, 0x040506, 0x070809})},
      {"24-bit top-down",
       {.Width = 3, .Height = -2, .Pixels = TwoRows24},
       RgbBitmap(3, 2, {0x010203, 0x040506, 0x070809, 0x0a0b0c, 0x0d0e0f, 0x101112})},
      {"32-bit, high byte unused",
       {.Width = 2, .Bits = 32, .Pixels = {3, 2, 1, 0xff, 6, 5, 4, 0}},
       RgbBitmap(2, 1, {0x010203, 0x040506})},
      // 5-bit 31 is full intensity (255, where Qt 6.4 gives 248); 16 is 16*255/31 = 131.6.
      {"16-bit 5-5-5",
       {.Width = 3, .Bits = 16, .Pixels = Concat({Le16s({0x7fff, 0x7c00, 0x4210}), {0, 0}})},
       RgbBitmap(3, 1, {0xffffff, 0xff0000, 0x848484})},
      // 1 of 31 is 8.2 and 1 of 63 is 4.05.
      {"16-bit 5-6-5 bitfields",
       {.Width = 2,
        .Bits = 16,
        .Compression = 3,
        .Masks = {0xf800, 0x07e0, 0x001f},
        .Pixels = Le16s({0xffff, 0x0821})},
       RgbBitmap(2, 1, {0xffffff, 0x080408})},
      // 512 of 1023 is 127.6, 256 of 1023 is 63.8, 1 of 1023 is 0.25.
      {"32-bit 10-10-10 bitfields",
       {.Width = 2,
        .Bits = 32,
        .Compression = 3,
        .Masks = {0x3ff00000, 0x000ffc00, 0x000003ff},
        .Pixels = Le32s({0x3fffffff, 512u << 20 | 256u << 10 | 1u})},
       RgbBitmap(2, 1, {0xffffff, 0x804000})},
      {"32-bit with alpha, V4 header: colours as stored",
       {.HeaderSize = 108,
        .Width = 2,
        .Bits = 32,
        .Compression = 3,
        .Masks = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000},
        .Pixels = Le32s({0x00102030, 0x80405060})},
       RgbBitmap(2, 1, {0x102030, 0x405060})},
      {"8-bit grey palette",
       {.Width = 4, .Bits = 8, .Palette = GrayPalette(), .Pixels = {0, 127, 128, 255}},
       RgbBitmap(4, 1, {0x000000, 0x7f7f7f, 0x808080, 0xffffff})},
      {"8-bit short palette: an index past it is black",
       {.Width = 3,
        .Bits = 8,
        .ColorsUsed = 2,
        .Palette = Palette({C0, C1}),
        .Pixels = {1, 0, 5, 0}},
       RgbBitmap(3, 1, {C1, C0, 0})},
      {"4-bit palette, odd width",
       {.Width = 3,
        .Height = 2,
        .Bits = 4,
        .ColorsUsed = 3,
        .Palette = Palette({C0, C1, C2}),
        .Pixels = {0x01, 0x20, 0, 0, 0x22, 0x00, 0, 0}},
       RgbBitmap(3, 2, {C2, C2, C0, C0, C1, C2})},
      {"1-bit palette, across a byte",
       {.Width = 9,
        .Bits = 1,
        .ColorsUsed = 2,
        .Palette = Palette({0x000000, 0xffffff}),
        .Pixels = {0xb0, 0x80, 0, 0}},
       RgbBitmap(9, 1, {0xffffff, 0, 0xffffff, 0xffffff, 0, 0, 0, 0, 0xffffff})},
      {"OS/2 header, 3-byte palette entries",
       {.HeaderSize = 12,
        .Width = 2,
        .Bits = 1,
        .Palette = Palette({C1, C2}, 3),
        .Pixels = {0x40, 0, 0, 0}},
       RgbBitmap(2, 1, {C1, C2})},
      // Bottom row: a run of four 1s. Middle: literal 2 0 1 (padded), one 2. Top: a move two
      // right, two 0s. Skipped pixels are black.
      {"RLE8: runs, literals, end of line, move, end of picture",
       {.Width = 4,
        .Height = 3,
        .Bits = 8,
        .Compression = 1,
        .ColorsUsed = 3,
        .Palette = Palette({C0, C1, C2}),
        .Pixels = {4, 1, 0, 0, 0, 3, 2, 0, 1, 0, 1, 2, 0, 0, 0, 2, 2, 0, 2, 0, 0, 1}},
       RgbBitmap(4, 3, {0, 0, C0, C0, C2, C0, C1, C2, C1, C1, C1, C1})},
      {"RLE4: alternating run and literal nibbles",
       {.Width = 6,
        .Bits = 4,
        .Compression = 2,
        .ColorsUsed = 3,
        .Palette = Palette({C0, C1, C2}),
        .Pixels = {3, 0x12, 0, 3, 0x20, 0x10, 0, 1}},
       RgbBitmap(6, 1, {C1, C2, C1, C2, C0, C1})},
  };
}

TEST(BmpRead, EveryVariantGivesItsPixels) {
  QTemporaryDir dir;
  for (const TVariant& variant : Variants()) {
    SCOPED_TRACE(variant.Name);
    const std::string path = dir.filePath("variant.bmp").toStdString();
    WriteFileBytes(path, MakeBmp(variant.Fields));
    TBitmap loaded;
    ASSERT_NO_THROW(loaded = LoadPicture(path));
    EXPECT_EQ(loaded, variant.Expected);
  }
}

TEST(BmpRead, RefusesTruncatedDamagedAndUnsupportedFiles) {
  const TBytes full24 = MakeBmp({.Width = 3, .Height = 2, .Pixels = TwoRows24});
  const TBytes rle = MakeBmp({.Width = 4,
                              .Height = 3,
                              .Bits = 8,
                              .Compression = 1,
                              .ColorsUsed = 1,
                              .Palette = Palette({C0}),
                              .Pixels = {4, 0, 0, 0, 4, 0}});
  const struct {
    const char* Name;
    TBytes File;
    const char* Reason;
  } cases[] = {
      {"rows cut short", TBytes(full24.begin(), full24.end() - 6), "the file is truncated"},
      {"pixel data missing", TBytes(full24.begin(), full24.end() - 24), "the file is truncated"},
      {"header cut short", TBytes(full24.begin(), full24.begin() + 30), "the file is truncated"},
      {"RLE stream ends before the last row", rle, "the file is truncated"},
      {"zero width", MakeBmp({.Width = 0, .Pixels = {0, 0, 0, 0}}),
       "the BMP header is damaged: it gives a size of 0 x 1 pixels"},
      {"2 bits a pixel", MakeBmp({.Bits = 2, .Pixels = {0, 0, 0, 0}}),
       "unsupported BMP variant (2 bits a pixel, compression 0)"},
      {"RLE8 on a 24-bit picture", MakeBmp({.Compression = 1, .Pixels = {0, 1}}),
       "unsupported BMP variant (24 bits a pixel, compression 1)"},
      {"unknown header size", MakeBmp({.HeaderSize = 20}), "unsupported BMP header of 20 bytes"},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.filePath("bad.bmp").toStdString();
    WriteFileBytes(path, c.File);
    EXPECT_EQ(LoadError(path), "Cannot open '" + path + "': " + c.Reason);
  }
}

// The size is refused from the header alone, before 40 GB would be taken.
TEST(BmpRead, RefusesAPictureBeyondTheDecodeLimitBySize) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("huge.bmp").toStdString();
  WriteFileBytes(path, MakeBmp({.Width = 100000, .Height = -100000}));
  EXPECT_EQ(LoadError(path), "Cannot open '" + path +
                                 "': the picture is 100000 x 100000 pixels, 37.3 GiB to decode; "
                                 "the limit is 1 GiB");
}

// /dev/full accepts nothing: the header's write fails for a small picture and a large one.
TEST(BmpWrite, ReportsAFailedWriteAlsoAtTheFinalFlush) {
  for (const int side : {1, 500}) {
    SCOPED_TRACE(side);
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    EXPECT_EQ(WriteBmp(RandomBitmap(side, side, 1), full.handle()), ENOSPC);
  }
}

// Rows bottom-up, each padded with zeros to a multiple of 4 bytes; the staging blocks the rows
// go through hold whole rows, so a picture several blocks high, its last block part full, and
// rows of every padding show each block's edges.
TEST(BmpWrite, WritesRowsBottomUpPaddedAcrossStagingBlocks) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const TSize size : {TSize{1, 1}, TSize{5, 3}, TSize{1023, 3000}, TSize{1366, 2049}}) {
    SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height);
    const TBitmap bitmap = RandomBitmap(size.Width, size.Height, 7);
    QFile file(dir.filePath(QStringLiteral("out.bmp")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(WriteBmp(bitmap, file.handle()), 0);
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    const std::size_t stride = (bitmap.RowBytes() + 3) / 4 * 4;
    ASSERT_EQ(std::size_t(written.size()), 54 + stride * std::size_t(size.Height));
    for (int fileRow = 0; fileRow < size.Height; ++fileRow) {
      const char* row = written.constData() + 54 + stride * std::size_t(fileRow);
      ASSERT_EQ(std::memcmp(row, bitmap.ScanLine(size.Height - 1 - fileRow), bitmap.RowBytes()), 0)
          << "file row " << fileRow;
      for (std::size_t i = bitmap.RowBytes(); i < stride; ++i) ASSERT_EQ(row[i], 0) << fileRow;
    }
  }
}

}  // namespace
