// What dipdesk-cli keeps of a file beside its pixels, and what it says it lost: the EXIF block
// (its Orientation set to 1, the picture having been turned) and the colour profile go into
// every JPEG, PNG, TIFF and WebP result unless --strip; a 16-bit or transparent input gives a note
// on stderr unless --quiet.
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "imaging/ShellEscape.h"
#include "platform/files/BitmapImage.h"
#include "platform/files/Codecs.h"
#include "platform/files/PictureFile.h"
#include "tests/cli/CliProcess.h"
#include "tests/imaging/Fixtures.h"
#include "tests/platform/files/TestFiles.h"
#include "tests/support/ExifBytes.h"

namespace {

// An EXIF block, big-endian: Orientation (0x0112) `orientation` and a second entry that must
// come through as it is (0x0131, Software, a 4-byte ASCII "dip" in the field).
std::string Exif(int orientation) {
  return std::string("MM\0*\0\0\0\x08\0\x02", 10) + std::string("\x01\x12\0\x03\0\0\0\x01\0", 9) +
         char(orientation) + std::string("\0\0", 2) + std::string("\x01\x31\0\x02\0\0\0\x04", 8) +
         std::string("dip\0", 4) + std::string(4, '\0');
}

// A profile as libpng takes it: a header of the colour space and its illuminant D50, one tag
// (the white point), and data enough that it does not compress to less than libpng reads of
// the chunk at first (it calls a profile "too short" then).
std::string Profile(const char* colourSpace) {
  std::string icc(388, '\0');
  icc[2] = 1;
  icc[3] = char(388 - 256);
  icc.replace(12, 4, "mntr");
  icc.replace(16, 4, colourSpace);
  icc.replace(20, 4, "XYZ ");
  icc.replace(36, 4, "acsp");
  icc.replace(68, 12, std::string("\0\0\xf6\xd6\0\x01\0\0\0\0\xd3\x2d", 12));
  icc[131] = 1;
  icc.replace(132, 12, std::string("wtpt\0\0\0\x90\0\0\0\x14", 12));
  icc.replace(144, 4, "XYZ ");
  for (std::size_t i = 164; i < icc.size(); ++i) icc[i] = char(i * i * 31 + i / 3);
  return icc;
}

TEST(CliMetadata, KeepsExifUprightAndTheProfileUnlessStripped) {
  QTemporaryDir dir;
  const std::string in = dir.filePath(QStringLiteral("sideways.jpg")).toStdString();
  const TBitmap picture = RandomBitmap(16, 24, 3);
  SavePicture(picture, in, {.Format = TPictureFormat::Jpeg},
              {Exif(6), Profile("RGB "), false, false});
  const TLoadedPicture source = ReadPicture(in);
  ASSERT_EQ(source.Bitmap.Width(), 24);  // turned
  ASSERT_EQ(ExifOrientation(source.Info.Exif), 1);
  const std::string upright = Exif(1);
  EXPECT_EQ(source.Info.Exif, upright);

  const struct {
    const char* Name;
    const char* Step;
    bool Strip;
    std::string Exif, Icc;
  } cases[] = {
      {"out.jpg", "filter:blur:3", false, upright, Profile("RGB ")},
      {"out.png", "filter:blur:3", false, upright, Profile("RGB ")},
      {"out.webp", "filter:blur:3", false, upright, Profile("RGB ")},
      // A TIFF keeps the block's tags in its own directories: they make the same block here.
      {"out.tif", "filter:blur:3", false, upright, Profile("RGB ")},
      // A grey result has no use for a colour profile of RGB.
      {"grey.png", "gray", false, upright, ""},
      {"stripped.jpg", "filter:blur:3", true, "", ""},
      {"stripped.png", "filter:blur:3", true, "", ""},
      {"stripped.webp", "filter:blur:3", true, "", ""},
      {"stripped.tif", "filter:blur:3", true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string out = dir.filePath(QString::fromLatin1(c.Name)).toStdString();
    QStringList args = {QStringLiteral("run"), QString::fromStdString(in),
                        QString::fromStdString(out), QString::fromLatin1(c.Step)};
    if (c.Strip) args << QStringLiteral("--strip");
    const TRun run = RunCli(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const TLoadedPicture result = ReadPicture(out);
    EXPECT_EQ(result.Bitmap.Width(), 24);  // not turned again
    EXPECT_EQ(result.Info.Exif, c.Exif);
    EXPECT_EQ(result.Info.Icc, c.Icc);
  }
}

// What exiftool, a reader of its own, finds of a file's EXIF: the tags a TIFF keeps, numbers
// as numbers, one "-Group:Tag=value" line each.
std::string ExifToolSays(const std::string& path) {
  const TRun run = RunShell(
      "exiftool -args -n -G1 -IFD0:Make -IFD0:Model -IFD0:Orientation -ExifIFD:DateTimeOriginal "
      "-ExifIFD:ExposureTime -GPS:GPSLatitudeRef -GPS:GPSLatitude " +
      ShellEscaped(path));
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  return run.Out;
}

const std::string CameraTags =
    "-IFD0:Make=Acme\n-IFD0:Model=Cam 9\n-IFD0:Orientation=1\n"
    "-ExifIFD:DateTimeOriginal=2024:05:06 07:08:09\n-ExifIFD:ExposureTime=0.004\n"
    "-GPS:GPSLatitudeRef=N\n-GPS:GPSLatitude=48.8583\n";

// A camera's JPEG, held sideways, through a TIFF and back; a TIFF whose EXIF exiftool wrote.
TEST(CliMetadata, KeepsExifThroughTiffBothWays) {
  QTemporaryDir dir;
  const auto path = [&](const char* name) {
    return dir.filePath(QString::fromLatin1(name)).toStdString();
  };
  SavePicture(RandomBitmap(16, 24, 5), path("camera.jpg"), {.Format = TPictureFormat::Jpeg},
              {CameraExif(6), "", false, false});
  SavePicture(RandomBitmap(16, 24, 6), path("written.tif"), {.Format = TPictureFormat::Tiff});
  const TRun written = RunShell(
      "exiftool -q -overwrite_original -Make=Zed -Model=Z1 '-DateTimeOriginal=2023:01:02 03:04:05' "
      "-GPSLatitude=12.5 -GPSLatitudeRef=S -Orientation#=6 " +
      ShellEscaped(path("written.tif")));
  ASSERT_EQ(written.ExitCode, 0) << written.Err;

  const struct {
    const char* In;
    const char* Out;
    bool Strip;
    std::string Tags;
  } cases[] = {
      {"camera.jpg", "camera.tif", false, CameraTags},
      {"camera.tif", "again.jpg", false, CameraTags},
      {"camera.jpg", "stripped.tif", true, ""},
      {"written.tif", "written.jpg", false,
       "-IFD0:Make=Zed\n-IFD0:Model=Z1\n-IFD0:Orientation=1\n"
       "-ExifIFD:DateTimeOriginal=2023:01:02 03:04:05\n-GPS:GPSLatitudeRef=S\n"
       "-GPS:GPSLatitude=12.5\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.In) + " -> " + c.Out);
    QStringList args = Args({"run", path(c.In), path(c.Out), "filter:blur:3"});
    if (c.Strip) args << QStringLiteral("--strip");
    const TRun run = RunCli(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(ExifToolSays(path(c.Out)), c.Tags);
    EXPECT_EQ(ReadPicture(path(c.Out)).Bitmap.Width(), 24);  // turned once
  }
}

// A block that cannot be read: the TIFF holds the picture, and no EXIF.
TEST(CliMetadata, AMalformedBlockGivesATiffWithNoExif) {
  QTemporaryDir dir;
  const auto path = [&](const char* name) {
    return dir.filePath(QString::fromLatin1(name)).toStdString();
  };
  const TBitmap picture = RandomBitmap(16, 24, 7);
  SavePicture(picture, path("plain.jpg"), {.Format = TPictureFormat::Jpeg});
  ASSERT_EQ(RunCli(Args({"gray", path("plain.jpg"), path("plain.tif")})).ExitCode, 0);
  const TBitmap expected = ReadPicture(path("plain.tif")).Bitmap;

  const std::string blocks[] = {
      std::string("II*\0\xf0\xff\xff\xff", 8) + std::string(8, '\0'),
      LittleEndianExif({{{0x010f, 2, 20, Le32s({0xfffffff0})},
                         {0x8769, 4, 1, Le32s({0x7ffffff0})},
                         {0x8825, 4, 1, Le32s({0xffffff00})}}}),
  };
  for (const std::string& block : blocks) {
    SavePicture(picture, path("damaged.jpg"), {.Format = TPictureFormat::Jpeg},
                {block, "", false, false});
    const TRun run = RunCli(Args({"gray", path("damaged.jpg"), path("damaged.tif")}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const TLoadedPicture result = ReadPicture(path("damaged.tif"));
    EXPECT_EQ(result.Bitmap, expected);
    EXPECT_EQ(result.Info.Exif, "");
    EXPECT_EQ(ExifToolSays(path("damaged.tif")), "-IFD0:Orientation=1\n");
  }
}

TEST(CliMetadata, NotesDeepAndTransparentInputsUnlessQuiet) {
  QTemporaryDir dir;
  QImage deep(4, 3, QImage::Format_RGBX64);
  deep.fill(QColor::fromRgba64(0x1234, 0x5678, 0x9abc));
  QImage transparent = ToQImage(RandomBitmap(4, 3, 1)).convertToFormat(QImage::Format_ARGB32);
  transparent.setPixel(0, 0, qRgba(10, 20, 30, 0));
  const std::string deepPath = dir.filePath(QStringLiteral("deep.png")).toStdString();
  const std::string alphaPath = dir.filePath(QStringLiteral("alpha.png")).toStdString();
  ASSERT_TRUE(deep.save(QString::fromStdString(deepPath)));
  ASSERT_TRUE(transparent.save(QString::fromStdString(alphaPath)));
  const std::string out = dir.filePath(QStringLiteral("out")).toStdString();

  const struct {
    std::string In;
    bool Quiet;
    std::string Err;
  } cases[] = {
      {deepPath, false, "dipdesk-cli: " + ShellEscaped(deepPath) + ": reduced to 8 bits\n"},
      {alphaPath, false,
       "dipdesk-cli: " + ShellEscaped(alphaPath) +
           ": alpha dropped: the colour under transparent pixels is used\n"},
      {deepPath, true, ""},
      {alphaPath, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.In + (c.Quiet ? " --quiet" : ""));
    QStringList args = {QStringLiteral("gray"), QStringLiteral("-o"), QString::fromStdString(out),
                        QString::fromStdString(c.In)};
    if (c.Quiet) args << QStringLiteral("--quiet");
    const TRun run = RunCli(args);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, c.Err);
  }
}

}  // namespace
