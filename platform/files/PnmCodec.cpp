// PBM, PGM and PPM (P1 to P6), plain and raw, read and written by our own code.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/Codecs.h"
#include "platform/files/InputFile.h"

namespace {

// The file front to back through a buffer; nothing past its end.
class TReader {
public:
  explicit TReader(const TInputFile& file) : FFile(file) {}
  std::optional<std::uint8_t> Byte() {
    if (FAt == FBuffer.size()) {
      const std::uint64_t left = FFile.Size() - FPos;
      FBuffer.resize(std::size_t(std::min<std::uint64_t>(left, 1 << 16)));
      FFile.ReadAt(FPos, FBuffer);
      FPos += FBuffer.size();
      FAt = 0;
      if (FBuffer.empty()) return std::nullopt;
    }
    return FBuffer[FAt++];
  }
  // A decimal number after blanks and comments.
  std::optional<std::uint32_t> Number() {
    std::optional<std::uint8_t> c = AfterBlanks();
    if (!c || !std::isdigit(*c)) return std::nullopt;
    std::uint64_t value = 0;
    for (; c && std::isdigit(*c); c = Byte()) {
      value = value * 10 + std::uint64_t(*c - '0');
      if (value > 0xffffffffu) return std::nullopt;
    }
    return std::uint32_t(value);  // the blank after it is read
  }
  // The next 0 or 1 of a plain bitmap, which needs no blanks between its digits.
  std::optional<std::uint32_t> Bit() {
    const std::optional<std::uint8_t> c = AfterBlanks();
    if (!c || (*c != '0' && *c != '1')) return std::nullopt;
    return std::uint32_t(*c - '0');
  }

private:
  // The first byte that is neither a blank nor in a comment.
  std::optional<std::uint8_t> AfterBlanks() {
    std::optional<std::uint8_t> c = Byte();
    while (c && (std::isspace(*c) || *c == '#')) {
      if (*c == '#')
        while (c && *c != '\n') c = Byte();
      c = Byte();
    }
    return c;
  }

  const TInputFile& FFile;
  std::uint64_t FPos = 0;
  std::vector<std::uint8_t> FBuffer;
  std::size_t FAt = 0;
};

}  // namespace

TLoadedPicture DecodePnm(const TInputFile& file) {
  TReader in(file);
  const auto fail = [&file] {
    file.CheckUnchanged();
    throw EPictureError(TFileAction::Open, file.Path(), TFileFault::Damaged);
  };
  in.Byte();
  const int kind = *in.Byte() - '0';  // the signature was checked
  const bool bitmap = kind == 1 || kind == 4, plain = kind <= 3;
  const int channels = kind == 3 || kind == 6 ? 3 : 1;
  const std::optional<std::uint32_t> width = in.Number(), height = in.Number();
  const std::optional<std::uint32_t> largest = bitmap ? 1 : in.Number();
  if (!width || !height || !largest || *width == 0 || *height == 0 || *largest == 0 ||
      *largest > 65535 || *width > 0x7fffffff || *height > 0x7fffffff)
    fail();
  const std::uint32_t max = *largest;
  CheckDecodeBytes(file.Path(), *width, *height,
                   double(*width) * double(*height) * (max > 255 ? 8 : 4));
  TLoadedPicture loaded;
  loaded.Info.Deep = max > 255;
  TBitmap picture{int(*width), int(*height)};
  const auto sample = [&]() -> std::uint8_t {
    std::optional<std::uint32_t> v;
    if (plain) {
      v = bitmap ? in.Bit() : in.Number();
    } else {
      const std::optional<std::uint8_t> high = in.Byte();
      if (high && max > 255) {
        const std::optional<std::uint8_t> low = in.Byte();
        if (low) v = std::uint32_t(*high) << 8 | *low;
      } else if (high) {
        v = *high;
      }
    }
    if (!v) fail();
    if (bitmap) return *v ? 0 : 255;  // 1 is black
    // Scaled to 0..255 as Qt's reader scales: a half rounds down, and 16-bit values truncate.
    const std::uint32_t value = std::min(*v, max);
    return std::uint8_t(max > 255 ? value * 255 / max : (value * 255 + (max - 1) / 2) / max);
  };
  for (int y = 0; y < picture.Height(); ++y) {
    std::uint8_t* row = picture.ScanLine(y);
    if (kind == 4) {  // eight pixels a byte, each row starting a byte
      for (int x = 0; x < picture.Width(); x += 8) {
        const std::optional<std::uint8_t> bits = in.Byte();
        if (!bits) fail();
        for (int b = 0; b < 8 && x + b < picture.Width(); ++b)
          std::fill_n(row + 3 * (x + b), 3, (*bits >> (7 - b)) & 1 ? 0 : 255);
      }
      continue;
    }
    for (int x = 0; x < picture.Width(); ++x) {
      std::uint8_t* pixel = row + 3 * x;
      if (channels == 1) {
        std::fill_n(pixel, 3, sample());
      } else {
        pixel[2] = sample();
        pixel[1] = sample();
        pixel[0] = sample();
      }
    }
  }
  file.CheckUnchanged();
  loaded.Bitmap = std::move(picture);
  return loaded;
}

TEncoded EncodePpm(const TBitmap& bitmap) {
  const std::string header =
      "P6\n" + std::to_string(bitmap.Width()) + " " + std::to_string(bitmap.Height()) + "\n255\n";
  TEncoded out(header.begin(), header.end());
  out.resize(header.size() + bitmap.ByteCount());
  std::uint8_t* to = out.data() + header.size();
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* from = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, from += 3, to += 3) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
    }
  }
  return out;
}
