// The EXIF a TIFF file and an EXIF block share: what is read of a block (and what is dropped of
// a damaged one), the block made of it, and the directories a TIFF output carries, read back
// by libtiff's own EXIF reader.
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>
#include <tiffio.h>

#include "platform/files/Codecs.h"
#include "platform/files/ExifTags.h"
#include "platform/files/PictureFile.h"
#include "tests/imaging/Fixtures.h"
#include "tests/platform/files/TestFiles.h"
#include "tests/support/ExifBytes.h"

namespace {

std::string Bytes(std::initializer_list<std::uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// CameraExif's tags as a TIFF keeps them, big-endian.
const TExifEntry Make{0x010f, 2, 5, std::string("Acme", 5)};
const TExifEntry Model{0x0110, 2, 6, std::string("Cam 9", 6)};
const TExifEntry Exposure{0x829a, 5, 1, Bytes({0, 0, 0, 1, 0, 0, 0, 250})};
const TExifEntry Taken{0x9003, 2, 20, std::string("2024:05:06 07:08:09", 20)};
const TExifEntry MakerNote{0x927c, 7, 7, Bytes({1, 2, 3, 4, 5, 6, 7})};
const TExifEntry North{0x0001, 2, 2, std::string("N", 2)};
const TExifEntry Latitude{0x0002, 5, 3, Bytes({0, 0, 0, 48, 0, 0, 0,    1,    0, 0, 0, 51,
                                               0, 0, 0, 1,  0, 0, 0x0b, 0xac, 0, 0, 0, 100})};

TExifEntry Orientation(int value) { return {0x0112, 3, 1, Bytes({0, std::uint8_t(value)})}; }

TExifTags CameraTags(int orientation) {
  return {{Make, Model, Orientation(orientation)}, {Exposure, Taken, MakerNote}, {North, Latitude}};
}

TEST(ExifTags, ReadsWhatATiffKeepsAndDropsWhatCannotBeRead) {
  const TExifField make{0x010f, 2, 5, Text(std::string("Acme", 5))};
  std::string countPastTheEnd = LittleEndianExif({{make}});
  countPastTheEnd[8] = countPastTheEnd[9] = char(0xff);
  const struct {
    const char* Name;
    std::string Block;
    TExifTags Tags;
  } cases[] = {
      {"a camera's", CameraExif(6), CameraTags(6)},
      {"the block made of it", ExifBlock(CameraTags(6)), CameraTags(6)},
      {"empty", "", {}},
      {"a header alone", "II*\0", {}},
      {"BigTIFF", std::string("II+\0\x08\0\0\0\x10\0\0\0\0\0\0\0", 16), {}},
      {"first directory past the end",
       std::string("II*\0\xf0\xff\xff\xff", 8) + std::string(8, 0),
       {}},
      {"its count past the end", countPastTheEnd, {{Make}, {}, {}}},
      {"Exif directory past the end",
       LittleEndianExif({{make, {0x8769, 4, 1, Le32s({0x7ffffff0})}}}),
       {{Make}, {}, {}}},
      {"value past the end",
       LittleEndianExif({{make, {0x0110, 2, 20, Le32s({0xfffffff0})}}}),
       {{Make}, {}, {}}},
      {"a count whose bytes overflow",
       LittleEndianExif({{make, {0x8769, 4, 1, {}, 1}}, {{0x829a, 12, 0x40000000, Le32s({8})}}}),
       {{Make}, {}, {}}},
      {"types a TIFF does not keep there",
       LittleEndianExif({{{0x010f, 3, 1, Le16s({7})},
                          {0x0112, 2, 2, Text(std::string("6", 2))},
                          {0x8769, 4, 1, {}, 1}},
                         {{0x0001, 0, 1, {}}, {0x0002, 14, 1, {}}, {0xa005, 4, 1, {}, 0}}}),
       {}},
      {"the Exif directory pointing back at the first",
       LittleEndianExif({{make, {0x8769, 4, 1, {}, 0}}}),
       {{Make}, {Make}, {}}},
      {"a repeated tag",
       LittleEndianExif({{make, {0x010f, 2, 2, Text(std::string("B", 2))}}}),
       {{Make}, {}, {}}},
      {"a maker note past what a JPEG holds",
       LittleEndianExif({{make, {0x8769, 4, 1, {}, 1}},
                         {{0x9003, 2, 20, Text(std::string("2024:05:06 07:08:09", 20))},
                          {0x927c, 7, 70000, TBytes(70000, 1)}}}),
       {{Make}, {Taken}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ReadExifTags(c.Block), c.Tags);
  }
}

TEST(ExifTags, MakeABlockOfTheirOwnOnlyWhenTheyDescribeSomething) {
  EXPECT_EQ(ExifBlock({}), "");
  EXPECT_EQ(ExifBlock({{Orientation(1)}, {}, {}}), "");
  // The first directory's one entry, its value in the entry, and no next directory.
  EXPECT_EQ(ExifBlock({{Make, Orientation(1)}, {}, {}}),
            std::string("MM\0*\0\0\0\x08\0\x02", 10) +
                std::string("\x01\x0f\0\x02\0\0\0\x05\0\0\0\x26", 12) +
                std::string("\x01\x12\0\x03\0\0\0\x01\0\x01\0\0", 12) + std::string(4, '\0') +
                std::string("Acme\0\0", 6));
}

// Every cut of a camera's block and every byte of it changed: what is read of it makes a block
// that reads back the same, and a TIFF of it holds the picture whatever the block.
TEST(ExifTags, DamagedBlocksNeverHarmThePicture) {
  const std::string camera = CameraExif(6);
  std::vector<std::string> blocks;
  for (std::size_t size = 0; size < camera.size(); ++size) blocks.push_back(camera.substr(0, size));
  std::mt19937 random(22);
  for (int i = 0; i < 1000; ++i) {
    std::string block = camera;
    block[random() % block.size()] = char(random());
    blocks.push_back(block);
  }
  const TBitmap picture = RandomBitmap(5, 3, 7);
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("p.tif")).toStdString();
  for (const std::string& block : blocks) {
    const TExifTags tags = ReadExifTags(block);
    const std::string made = ExifBlock(tags);
    if (!made.empty()) {
      EXPECT_EQ(ReadExifTags(made), tags);
    }
    const TEncoded tiff = EncodeTiff(picture, false, {block, "", false, false});
    WriteFileBytes(path, tiff);
    EXPECT_EQ(ReadPicture(path).Bitmap, Oriented(picture, ExifOrientation(block)));
  }
}

struct TTiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

std::string Field(TIFF* tiff, std::uint32_t tag) {
  const char* text = nullptr;
  return TIFFGetField(tiff, tag, &text) ? text : "(none)";
}

TEST(ExifTags, GoIntoATiffAsItsOwnDirectories) {
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("camera.tif")).toStdString();
  const TBitmap picture = RandomBitmap(7, 5, 3);
  WriteFileBytes(path, EncodeTiff(picture, false, {CameraExif(1), "", false, false}));

  const std::unique_ptr<TIFF, TTiffCloser> tiff(TIFFOpen(path.c_str(), "r"));
  ASSERT_TRUE(tiff);
  EXPECT_EQ(Field(tiff.get(), TIFFTAG_MAKE), "Acme");
  EXPECT_EQ(Field(tiff.get(), TIFFTAG_MODEL), "Cam 9");
  std::uint16_t orientation = 0;
  EXPECT_TRUE(TIFFGetField(tiff.get(), TIFFTAG_ORIENTATION, &orientation));
  EXPECT_EQ(orientation, 1);
  std::uint64_t exifAt = 0, gpsAt = 0;
  ASSERT_TRUE(TIFFGetField(tiff.get(), TIFFTAG_EXIFIFD, &exifAt));
  ASSERT_TRUE(TIFFGetField(tiff.get(), TIFFTAG_GPSIFD, &gpsAt));
  ASSERT_TRUE(TIFFReadEXIFDirectory(tiff.get(), exifAt));
  EXPECT_EQ(Field(tiff.get(), EXIFTAG_DATETIMEORIGINAL), "2024:05:06 07:08:09");
  std::uint32_t noteBytes = 0;
  const std::uint8_t* note = nullptr;
  ASSERT_TRUE(TIFFGetField(tiff.get(), EXIFTAG_MAKERNOTE, &noteBytes, &note));
  EXPECT_EQ(std::string(note, note + noteBytes), MakerNote.Value);
  ASSERT_TRUE(TIFFReadGPSDirectory(tiff.get(), gpsAt));
  EXPECT_EQ(Field(tiff.get(), GPSTAG_LATITUDEREF), "N");

  const TLoadedPicture loaded = ReadPicture(path);
  EXPECT_EQ(loaded.Bitmap, picture);
  EXPECT_EQ(loaded.Info.Exif, ExifBlock(CameraTags(1)));
}

}  // namespace
