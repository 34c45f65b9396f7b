// LoadPicture and SavePicture through real files in a temporary folder.
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/files/BitmapImage.h"
#include "platform/files/PictureFile.h"
#include "tests/imaging/Fixtures.h"
#include "tests/platform/files/TestFiles.h"

namespace {

std::string PathIn(const QTemporaryDir& dir, const char* name) {
  return dir.filePath(QString::fromUtf8(name)).toStdString();
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::uint32_t Le32At(const TBytes& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

TEST(PictureFile, SavesA24BitBmpWhateverTheNameAndLoadsItBack) {
  QTemporaryDir dir;
  for (const int width : {1, 2, 3, 5}) {
    for (const char* name : {"picture.bmp", "picture.png"}) {
      SCOPED_TRACE(std::to_string(width) + " wide, " + name);
      const TBitmap bitmap = RandomBitmap(width, 3, unsigned(width));
      const std::string path = PathIn(dir, name);
      SavePicture(bitmap, path);

      const TBytes file = ReadFileBytes(path);
      const std::size_t stride = (3 * std::size_t(width) + 3) / 4 * 4;
      ASSERT_EQ(file.size(), 54 + 3 * stride);
      EXPECT_EQ(file[0], 'B');
      EXPECT_EQ(file[1], 'M');
      EXPECT_EQ(file[28], 24);          // bits a pixel
      EXPECT_EQ(Le32At(file, 30), 0u);  // no compression
      EXPECT_EQ(LoadPicture(path), bitmap);
      // Qt reads what we write: an independent check of the format.
      EXPECT_EQ(FromQImage(QImage(QString::fromStdString(path), "BMP")), bitmap);
    }
  }
}

TEST(PictureFile, ConvertsQImagesOfEveryKindTo24Bits) {
  QImage rgb(3, 1, QImage::Format_RGB32);
  rgb.setPixel(0, 0, 0x102030);
  rgb.setPixel(1, 0, 0xa0b0c0);
  rgb.setPixel(2, 0, 0xffffff);
  QImage palette(2, 1, QImage::Format_Indexed8);
  palette.setColorTable({qRgb(0x10, 0x20, 0x30), qRgb(0x40, 0x50, 0x60)});
  palette.setPixel(0, 0, 1);
  palette.setPixel(1, 0, 0);
  QImage grey(3, 1, QImage::Format_Grayscale8);
  grey.bits()[0] = 0;
  grey.bits()[1] = 100;
  grey.bits()[2] = 255;
  QImage deep(2, 1, QImage::Format_RGBX64);
  deep.setPixelColor(0, 0, QColor::fromRgba64(0xffff, 0x8080, 0x0000));
  deep.setPixelColor(1, 0, QColor::fromRgba64(0x0101, 0x2020, 0xfefe));
  // Alpha is dropped; the colours stay as stored, also where alpha is 0.
  QImage alpha(2, 1, QImage::Format_ARGB32);
  alpha.setPixel(0, 0, qRgba(10, 20, 30, 0));
  alpha.setPixel(1, 0, qRgba(200, 100, 50, 128));

  const struct {
    const char* Name;
    QImage Image;
    TBitmap Expected;
  } cases[] = {
      {"RGB", rgb, RgbBitmap(3, 1, {0x102030, 0xa0b0c0, 0xffffff})},
      {"palette", palette, RgbBitmap(2, 1, {0x405060, 0x102030})},
      {"grey", grey, RgbBitmap(3, 1, {0x000000, 0x646464, 0xffffff})},
      {"16 bits a channel", deep, RgbBitmap(2, 1, {0xff8000, 0x0120fe})},
      {"alpha", alpha, RgbBitmap(2, 1, {0x0a141e, 0xc86432})},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FromQImage(c.Image), c.Expected);
    // The same through a PNG file, which keeps each of these kinds.
    const std::string path = PathIn(dir, "picture.png");
    ASSERT_TRUE(c.Image.save(QString::fromStdString(path), "PNG"));
    EXPECT_EQ(LoadPicture(path), c.Expected);
  }
}

TEST(PictureFile, LoadsAJpegNearItsPixels) {
  QImage image(16, 8, QImage::Format_RGB32);
  image.fill(QColor(0x30, 0x80, 0xc0));
  QTemporaryDir dir;
  const std::string path = PathIn(dir, "photo.jpg");
  ASSERT_TRUE(image.save(QString::fromStdString(path), "JPEG", 95));
  const TBitmap loaded = LoadPicture(path);
  ASSERT_EQ(loaded.Width(), 16);
  ASSERT_EQ(loaded.Height(), 8);
  const int expected[3] = {0xc0, 0x80, 0x30};  // blue, green, red
  for (std::size_t i = 0; i < loaded.ByteCount(); ++i)
    EXPECT_NEAR(loaded.Bits()[i], expected[i % 3], 4) << "byte " << i;
}

// Every format Qt writes loads again through the header checks (a TIFF keeps its three
// samples' bits elsewhere than in its directory, a progressive JPEG has many scans): the
// lossless ones with their pixels, the JPEGs at their size.
TEST(PictureFile, LoadsWhatQtWritesInEveryFormat) {
  QImage image(40, 30, QImage::Format_RGB32);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) image.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) & 255));
  const TBitmap pixels = FromQImage(image);
  const struct {
    const char* Name;
    const char* Format;
    bool Progressive, Lossless;
  } cases[] = {{"p.png", "png", false, true},   {"p.tif", "tiff", false, true},
               {"p.ppm", "ppm", false, true},   {"p.webp", "webp", false, true},
               {"p.jpg", "jpeg", false, false}, {"q.jpg", "jpeg", true, false}};
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = PathIn(dir, c.Name);
    QImageWriter writer(QString::fromStdString(path), c.Format);
    writer.setQuality(100);  // lossless for WebP
    writer.setProgressiveScanWrite(c.Progressive);
    ASSERT_TRUE(writer.write(image));
    const TBitmap loaded = LoadPicture(path);
    EXPECT_EQ(loaded.Width(), 40);
    EXPECT_EQ(loaded.Height(), 30);
    if (c.Lossless) {
      EXPECT_EQ(loaded, pixels);
    }
  }
}

// A phone photo held sideways is stored as the sensor saw it, with an EXIF orientation that says
// how to turn it: 6 is "turn a quarter clockwise". A 16 x 24 picture whose top half is white
// is shown 24 x 16 with its right half white.
TEST(PictureFile, TurnsAJpegAsItsExifOrientationSays) {
  QImage image(16, 24, QImage::Format_Grayscale8);
  image.fill(0);
  for (int y = 0; y < 12; ++y) std::memset(image.scanLine(y), 255, 16);
  QTemporaryDir dir;
  const std::string path = PathIn(dir, "sideways.jpg");
  ASSERT_TRUE(image.save(QString::fromStdString(path), "JPEG", 100));
  TBytes jpeg = ReadFileBytes(path);
  // APP1 "Exif": a little-endian TIFF header and one IFD entry, Orientation (0x0112), SHORT, 6.
  const TBytes exif = {0xff, 0xe1, 0, 34, 'E', 'x', 'i', 'f', 0,    0,    'I', 'I',
                       42,   0,    8, 0,  0,   0,   1,   0,   0x12, 0x01, 3,   0,
                       1,    0,    0, 0,  6,   0,   0,   0,   0,    0,    0,   0};
  jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());  // right after SOI
  WriteFileBytes(path, jpeg);

  const TBitmap loaded = LoadPicture(path);
  ASSERT_EQ(loaded.Width(), 24);
  ASSERT_EQ(loaded.Height(), 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x)
      EXPECT_NEAR(loaded.ScanLine(y)[3 * x], x >= 12 ? 255 : 0, 8) << x << ", " << y;
}

std::uint32_t Crc32(const TBytes& bytes, std::size_t from) {
  std::uint32_t crc = 0xffffffff;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xedb88320 : crc >> 1;
  }
  return ~crc;
}

void AppendBe32(TBytes& bytes, std::uint32_t v) {
  bytes.insert(bytes.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8),
                             std::uint8_t(v)});
}

void AppendPngChunk(TBytes& png, const TBytes& typeAndData) {
  AppendBe32(png, std::uint32_t(typeAndData.size() - 4));
  png.insert(png.end(), typeAndData.begin(), typeAndData.end());
  AppendBe32(png, Crc32(typeAndData, 0));
}

// A PNG whose valid header claims `width` x `height` pixels, followed by an empty data chunk:
// the reader learns the size without decoding anything.
TBytes PngClaiming(std::uint32_t width, std::uint32_t height) {
  TBytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  TBytes header = {'I', 'H', 'D', 'R'};
  AppendBe32(header, width);
  AppendBe32(header, height);
  for (const std::uint8_t b : {8, 2, 0, 0, 0}) header.push_back(b);  // 8-bit RGB
  AppendPngChunk(png, header);
  AppendPngChunk(png, {'I', 'D', 'A', 'T'});
  return png;
}

TBytes EncodedBytes(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return TBytes(bytes.begin(), bytes.end());
}

TBytes FirstHalf(const TBytes& bytes) {
  return TBytes(bytes.begin(), bytes.begin() + bytes.size() / 2);
}

// One line that names the file and says what is wrong, and nothing from the decoders on stderr.
TEST(PictureFile, ExplainsAFileItCannotOpen) {
  QTemporaryDir dir;
  QImage noise(64, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) noise.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) & 255));
  const TBytes png = EncodedBytes(noise, "PNG");
  const TBytes jpeg = EncodedBytes(noise, "JPEG");

  const struct {
    const char* Name;
    std::optional<TBytes> File;  // none: no such file
    const char* Reason;
  } cases[] = {
      {"missing.png", std::nullopt, "no such file"},
      {"empty.png", TBytes{}, "the file is empty"},
      {"notes.png", TBytes{'h', 'e', 'l', 'l', 'o', '\n'},
       "not a picture file in a format this program reads"},
      {"truncated.png", FirstHalf(png), "the picture data is damaged or truncated"},
      {"truncated.jpg", FirstHalf(jpeg), "the file is truncated"},
      {"huge.png", PngClaiming(100000, 100000),
       "the picture is 100000 x 100000 pixels, 37.3 GiB to decode; the limit is 1 GiB"},
  };
  TStderrCapture stderrCapture;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = PathIn(dir, c.Name);
    if (c.File) WriteFileBytes(path, *c.File);
    EXPECT_EQ(LoadError(path), "Cannot open " + Quoted(path) + ": " + c.Reason);
  }
  const std::string folder = dir.path().toStdString();
  EXPECT_EQ(LoadError(folder), "Cannot open " + Quoted(folder) + ": it is a folder");
  EXPECT_EQ(stderrCapture.Text(), "");
}

// File names are bytes: "你好.bmp" and "你坏.bmp" in GBK are not UTF-8, and a lossy conversion
// (to U+FFFD) would make them one name. Each is written and read under its own name.
TEST(PictureFile, ReadsAndWritesANameThatIsNotUtf8UnderItsOwnBytes) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString() + "/";
  const std::string hello = folder + "\xc4\xe3\xba\xc3.bmp", bad = folder + "\xc4\xe3\xbb\xb5.bmp";
  const TBitmap first = RandomBitmap(3, 2, 1), second = RandomBitmap(2, 3, 2);
  SavePicture(first, hello);
  SavePicture(second, bad);
  EXPECT_EQ(LoadPicture(hello), first);
  EXPECT_EQ(LoadPicture(bad), second);
  EXPECT_EQ(LoadError(folder + "\xc4\xe3.bmp"),
            "Cannot open '" + folder + "'$'\\304\\343''.bmp': no such file");
}

// Root reads any file, so as root the load runs as "nobody" for the moment.
TEST(PictureFile, SaysPermissionDeniedForAFileItMayNotRead) {
  QTemporaryDir dir;
  ASSERT_EQ(chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
  const std::string path = PathIn(dir, "secret.bmp");
  SavePicture(RandomBitmap(2, 2, 7), path);
  ASSERT_EQ(chmod(path.c_str(), 0), 0);

  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(seteuid(65534), 0);
  }
  const std::string error = LoadError(path);
  if (root) {
    ASSERT_EQ(seteuid(0), 0);
  }
  EXPECT_EQ(error, "Cannot open " + Quoted(path) + ": permission denied");
}

TEST(PictureFile, RefusesATargetItCannotWriteAndCreatesNothing) {
  QTemporaryDir dir;
  const std::string fifo = PathIn(dir, "pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const TBitmap bitmap = RandomBitmap(3, 3, 3);
  const std::string folder = dir.path().toStdString();
  const std::string inMissingFolder = PathIn(dir, "missing/out.bmp");

  EXPECT_EQ(SaveError(bitmap, inMissingFolder),
            "Cannot save " + Quoted(inMissingFolder) + ": no such folder");
  EXPECT_EQ(SaveError(bitmap, folder), "Cannot save " + Quoted(folder) + ": it is a folder");
  EXPECT_EQ(SaveError(bitmap, fifo),
            "Cannot save " + Quoted(fifo) + ": not a regular file (a named pipe)");
  const std::string empty = PathIn(dir, "empty.bmp");
  EXPECT_EQ(SaveError(TBitmap(), empty), "Cannot save " + Quoted(empty) + ": the picture is empty");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            QStringList{QStringLiteral("pipe")});
}

// Every file and link in the folder and its subfolders, "name -> text" for a link.
QStringList FolderEntries(const QString& folder) {
  QStringList entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo entry(it.next());
    const QString name = QDir(folder).relativeFilePath(entry.filePath());
    entries << (entry.isSymLink() ? name + " -> " + entry.symLinkTarget() : name);
  }
  entries.sort();
  return entries;
}

// A save onto a symbolic link writes the file at the end of its chain, as editors and cp do:
// the links stay, no temporary file is left, and a link whose folder is missing is refused.
TEST(PictureFile, ASaveOntoASymbolicLinkWritesTheFileItPointsTo) {
  const struct {
    const char* Name;
    std::vector<std::pair<const char*, const char*>> Links;  // name, what it points to
    const char* Written;  // the file that gets the picture; null when the save is refused
    const char* Error;
  } cases[] = {
      {"relative", {{"out.bmp", "real.bmp"}}, "real.bmp", nullptr},
      {"into a folder", {{"out.bmp", "sub/real.bmp"}}, "sub/real.bmp", nullptr},
      {"absolute", {{"out.bmp", "@/sub/real.bmp"}}, "sub/real.bmp", nullptr},
      {"chain",
       {{"out.bmp", "sub/link.bmp"}, {"sub/link.bmp", "../real.bmp"}},
       "real.bmp",
       nullptr},
      {"dangling", {{"out.bmp", "sub/new.bmp"}}, "sub/new.bmp", nullptr},
      {"dangling into a missing folder",
       {{"out.bmp", "gone/new.bmp"}},
       nullptr,
       "it is a link into a folder that does not exist"},
      {"loop",
       {{"out.bmp", "other.bmp"}, {"other.bmp", "out.bmp"}},
       nullptr,
       "too many levels of symbolic links"},
      {"to a folder", {{"out.bmp", "sub"}}, nullptr, "it is a folder"},
  };
  const TBitmap picture = RandomBitmap(5, 4, 9);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const TBytes old = {'o', 'l', 'd'};
    WriteFileBytes(PathIn(dir, "real.bmp"), old);
    WriteFileBytes(PathIn(dir, "sub/real.bmp"), old);
    ASSERT_EQ(chmod(PathIn(dir, "real.bmp").c_str(), 0640), 0);
    for (const auto& [name, to] : c.Links) {
      std::string text = to;
      if (text.starts_with('@')) text = dir.path().toStdString() + text.substr(1);
      ASSERT_EQ(symlink(text.c_str(), PathIn(dir, name).c_str()), 0);
    }
    const QStringList before = FolderEntries(dir.path());
    const std::string out = PathIn(dir, "out.bmp");

    const std::string error = SaveError(picture, out);
    QStringList expected = before;
    if (c.Written) {
      EXPECT_EQ(error, "(no error)");
      EXPECT_EQ(LoadPicture(PathIn(dir, c.Written)), picture);
      if (!expected.contains(QString::fromUtf8(c.Written))) {
        expected << QString::fromUtf8(c.Written);
        expected.sort();
      }
    } else {
      EXPECT_EQ(error, "Cannot save " + Quoted(out) + ": " + c.Error);
    }
    EXPECT_EQ(FolderEntries(dir.path()), expected);  // every link as it was, nothing else new
    struct stat real = {};
    ASSERT_EQ(stat(PathIn(dir, "real.bmp").c_str(), &real), 0);
    EXPECT_EQ(real.st_mode & 07777, 0640u);  // a file written keeps its permissions
  }
}

// Lowers this process's file-size limit; a write past it fails with EFBIG instead of SIGXFSZ.
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &FSaved);
    rlimit limit = FSaved;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
    FSavedHandler = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FSaved);
    std::signal(SIGXFSZ, FSavedHandler);
  }

private:
  rlimit FSaved{};
  void (*FSavedHandler)(int) = nullptr;
};

// A picture small enough for QFile's buffer fails only at the final flush; a large one fails
// in a write. Either way the old file stays as it was and no temporary file is left.
TEST(PictureFile, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
  const struct {
    int Side;
    rlim_t Limit;
  } cases[] = {{10, 100}, {200, 4096}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Side);
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "out.bmp");
    const TBytes old = {'o', 'l', 'd'};
    WriteFileBytes(path, old);
    std::string error;
    {
      const TFileSizeLimit limit(c.Limit);
      error = SaveError(RandomBitmap(c.Side, c.Side, 5), path);
    }
    EXPECT_EQ(error, "Cannot save " + Quoted(path) + ": file too large");
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("out.bmp")});
  }
}

}  // namespace
