// A picture whose decoded pixels pass the 1 GiB limit is refused with its size, before any
// pixel memory is taken; one just inside the limit is read (and here found truncated).
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "PictureFile.h"
#include "TestFiles.h"

namespace {

// The headers of a 24-bit BMP of `width` x `height` pixels, without any pixel data.
TBytes BmpHeaderClaiming(std::int32_t width, std::int32_t height) {
  TBytes bmp = {'B', 'M'};
  AppendLe32(bmp, 54);
  AppendLe32(bmp, 0);
  AppendLe32(bmp, 54);
  AppendLe32(bmp, 40);
  AppendLe32(bmp, std::uint32_t(width));
  AppendLe32(bmp, std::uint32_t(height));
  AppendLe16(bmp, 1);
  AppendLe16(bmp, 24);
  for (int i = 0; i < 6; ++i) AppendLe32(bmp, 0);
  return bmp;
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
    WriteFileBytes(path, BmpHeaderClaiming(c.Width, c.Height));
    EXPECT_EQ(LoadError(path), "Cannot open \"" + path + "\": " + c.Reason);
  }
}

}  // namespace
