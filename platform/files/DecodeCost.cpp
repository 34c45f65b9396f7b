#include "platform/files/DecodeCost.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <vector>

#include "platform/files/FileErrors.h"
#include "platform/files/InputFile.h"

namespace {

// The file read front to back through a small buffer; past its end every byte reads as 0.
class TByteStream {
public:
  TByteStream(const TInputFile& file, std::uint64_t at) : FFile(file), FPos(at) {}
  bool AtEnd() const { return FPos >= FFile.Size(); }
  std::uint64_t Pos() const { return FPos; }
  std::uint8_t Byte() {
    if (AtEnd()) return 0;
    if (FPos < FStart || FPos >= FStart + FBuffer.size()) {
      FStart = FPos;
      FBuffer.resize(std::size_t(std::min<std::uint64_t>(1 << 16, FFile.Size() - FPos)));
      FFile.ReadAt(FStart, FBuffer);
    }
    return FBuffer[std::size_t(FPos++ - FStart)];
  }
  // Each byte read in its own statement: the operands of | may be evaluated in any order.
  std::uint32_t Be16() {
    const std::uint32_t high = Byte();
    return high << 8 | Byte();
  }
  std::uint32_t Be32() {
    const std::uint32_t high = Be16();
    return high << 16 | Be16();
  }
  std::uint32_t Le16() {
    const std::uint32_t low = Byte();
    return low | std::uint32_t(Byte()) << 8;
  }
  std::uint32_t Le32() {
    const std::uint32_t low = Le16();
    return low | Le16() << 16;
  }
  void Skip(std::uint64_t bytes) { FPos += bytes; }
  void Seek(std::uint64_t at) { FPos = at; }

private:
  const TInputFile& FFile;
  std::uint64_t FPos;
  std::uint64_t FStart = 0;
  std::vector<std::uint8_t> FBuffer;
};

bool StartsWith(std::span<const std::uint8_t> head, std::string_view magic) {
  return head.size() >= magic.size() &&
         std::equal(magic.begin(), magic.end(), head.begin(),
                    [](char m, std::uint8_t h) { return std::uint8_t(m) == h; });
}

// The next marker as libjpeg finds it: bytes up to a 0xff are skipped, then 0xff fill bytes,
// and a 0xff 0x00 is skipped as well. 0 at the end of the file.
std::uint8_t NextJpegMarker(TByteStream& in) {
  while (!in.AtEnd()) {
    if (in.Byte() != 0xff) continue;
    std::uint8_t marker = in.Byte();
    while (marker == 0xff) marker = in.Byte();
    if (marker != 0) return marker;
  }
  return 0;
}

std::optional<TDecodeCost> JpegCost(const TInputFile& file) {
  struct TComponent {
    int Id, H, V;
    double Blocks = 0;
  };
  std::vector<TComponent> components;
  std::int64_t width = 0, height = 0;
  bool progressive = false, arithmetic = false;
  int scans = 0;
  double scanBlocks = 0;  // the blocks of each scan's components, summed over the scans
  std::uint64_t dataBytes = 0;
  TByteStream in(file, 2);
  for (std::uint8_t marker; (marker = NextJpegMarker(in)) != 0 && marker != 0xd9;) {
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;
    // libjpeg skips nothing more of a segment whose length is less than its own two bytes.
    const std::uint32_t length = std::max<std::uint32_t>(in.Be16(), 2);
    const std::uint64_t next = in.Pos() + length - 2;
    const bool frame =
        marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame && components.empty()) {
      in.Byte();  // sample precision
      height = in.Be16();
      width = in.Be16();
      const int count = in.Byte();
      for (int c = 0; c < count; ++c) {
        const int id = in.Byte();
        const int factors = in.Byte();
        in.Byte();
        components.push_back({id, std::max(1, factors >> 4), std::max(1, factors & 15)});
      }
      int hMax = 1, vMax = 1;
      for (const TComponent& c : components) {
        hMax = std::max(hMax, c.H);
        vMax = std::max(vMax, c.V);
      }
      for (TComponent& c : components)
        c.Blocks = std::ceil(std::ceil(double(width) * c.H / hMax) / 8) *
                   std::ceil(std::ceil(double(height) * c.V / vMax) / 8);
      progressive = (marker & 3) == 2;
      arithmetic = marker >= 0xc9;
    }
    if (marker == 0xda) {
      const int count = in.Byte();
      for (int c = 0; c < count; ++c) {
        const int id = in.Byte();
        in.Byte();
        for (const TComponent& component : components)
          if (component.Id == id) scanBlocks += component.Blocks;
      }
    }
    in.Seek(next);
    if (marker != 0xda) continue;
    // The entropy-coded data runs to the next marker that is not a stuffed 0xff 0x00 or a
    // restart marker.
    ++scans;
    std::uint64_t end = file.Size();
    while (!in.AtEnd()) {
      const std::uint64_t at = in.Pos();
      if (in.Byte() != 0xff) continue;
      const std::uint8_t after = in.Byte();
      if (after == 0 || (after >= 0xd0 && after <= 0xd7)) continue;
      end = at;
      break;
    }
    dataBytes += end - next;
    in.Seek(end);
  }
  if (scans > JpegScanLimit)
    throw EPictureError(TFileAction::Open, file.Path(), TFileFault::TooManyScans, {scans});
  if (components.empty() || width == 0 || height == 0) return std::nullopt;

  double blocks = 0;
  for (const TComponent& c : components) blocks += c.Blocks;
  // Every block's DC difference takes at least one bit of a Huffman code; arithmetic coding
  // can take less, down to none at all.
  if (!arithmetic && scans > 0 && double(dataBytes) * 8 < blocks)
    throw EPictureError(TFileAction::Open, file.Path(), TFileFault::TooLittleData,
                        {width, height, std::int64_t(dataBytes)});
  // Qt decodes grey into 1 byte a pixel and colour into 4; a progressive or many-scan file
  // keeps all 64 coefficients of every block, 2 bytes each, until its last scan.
  double bytes = double(width) * double(height) * (components.size() == 1 ? 1 : 4);
  if (progressive || scans > 1) bytes += blocks * 128;
  // libjpeg visits every block of a scan's components, however little data the scan has. A
  // picture too large to decode is refused for its size instead.
  if (bytes <= DecodeLimitBytes && scanBlocks > JpegScanBlockLimit)
    throw EPictureError(TFileAction::Open, file.Path(), TFileFault::TooManyScanBlocks,
                        {scans, std::int64_t(std::ceil(scanBlocks / 1e6))});
  return TDecodeCost{width, height, bytes};
}

std::optional<TDecodeCost> GifCost(const TInputFile& file) {
  TByteStream in(file, 6);
  const std::int64_t width = in.Le16(), height = in.Le16();
  const int flags = in.Byte();
  in.Skip(2);
  if (flags & 0x80) in.Skip(3u << ((flags & 7) + 1));
  const auto skipBlocks = [&in] {
    for (int size = in.Byte(); size > 0 && !in.AtEnd(); size = in.Byte()) in.Skip(size);
  };
  double largestFrame = 0;
  std::int64_t frameWidth = 0, frameHeight = 0;  // the largest frame's
  while (!in.AtEnd()) {
    const int introducer = in.Byte();
    if (introducer == 0x21) {
      in.Byte();
      skipBlocks();
    } else if (introducer == 0x2c) {
      in.Skip(4);
      const std::int64_t thisWidth = in.Le16(), thisHeight = in.Le16();
      if (double(thisWidth) * double(thisHeight) > largestFrame) {
        largestFrame = double(thisWidth) * double(thisHeight);
        frameWidth = thisWidth;
        frameHeight = thisHeight;
      }
      const int frameFlags = in.Byte();
      if (frameFlags & 0x80) in.Skip(3u << ((frameFlags & 7) + 1));
      in.Byte();  // LZW code size
      skipBlocks();
    } else {
      break;
    }
  }
  // Decoded onto the whole screen, 4 bytes a pixel, with a frame-sized copy for disposal. A
  // frame larger than the screen is what is too large, and is named.
  const double bytes = 4 * (double(width) * double(height) + largestFrame);
  if (bytes > DecodeLimitBytes && largestFrame > double(width) * double(height))
    throw EPictureError(TFileAction::Open, file.Path(), TFileFault::TooLargeFrame,
                        {frameWidth, frameHeight, width, height, std::int64_t(bytes / 1024)});
  return TDecodeCost{width, height, bytes};
}

std::optional<TDecodeCost> WebpCost(const TInputFile& file) {
  std::int64_t width = 0, height = 0;
  bool lossless = false, animated = false;
  TByteStream in(file, 12);
  while (!in.AtEnd()) {
    std::uint8_t fourcc[4];
    for (std::uint8_t& c : fourcc) c = in.Byte();
    const std::uint32_t size = in.Le32();
    const std::uint64_t next = in.Pos() + size + size % 2;
    const std::string_view name(reinterpret_cast<const char*>(fourcc), 4);
    if (name == "VP8X") {
      const int flags = in.Byte();
      in.Skip(3);
      width = 1 + (in.Le16() | std::int64_t(in.Byte()) << 16);
      height = 1 + (in.Le16() | std::int64_t(in.Byte()) << 16);
      animated = flags & 0x02;
    } else if (name == "VP8L" || name == "ALPH") {
      lossless = true;
      if (name == "VP8L" && width == 0 && in.Byte() == 0x2f) {
        const std::uint32_t bits = in.Le32();
        width = 1 + (bits & 0x3fff);
        height = 1 + (bits >> 14 & 0x3fff);
      }
    } else if (name == "VP8 " && width == 0) {
      in.Skip(6);
      width = in.Le16() & 0x3fff;
      height = in.Le16() & 0x3fff;
    }
    in.Seek(next);
  }
  if (width == 0 || height == 0) return std::nullopt;
  // 4 bytes a pixel of output; a lossless picture (or alpha) is decoded whole into a buffer of
  // its own first, and an animation is drawn onto a canvas beside its frame.
  const double picture = 4 * double(width) * double(height);
  return TDecodeCost{width, height, picture * (1 + lossless + animated)};
}

// PBM, PGM and PPM: "P1" to "P6", then width, height and (but for bitmaps) the largest value,
// separated by blanks and comments.
std::optional<TDecodeCost> PnmCost(std::span<const std::uint8_t> head) {
  std::size_t at = 2;
  const auto number = [&]() -> std::optional<std::int64_t> {
    while (at < head.size() && (std::isspace(head[at]) || head[at] == '#')) {
      if (head[at] == '#')
        while (at < head.size() && head[at] != '\n') ++at;
      else
        ++at;
    }
    std::int64_t value = 0;
    const std::size_t start = at;
    for (; at < head.size() && std::isdigit(head[at]) && value < (std::int64_t(1) << 40); ++at)
      value = value * 10 + (head[at] - '0');
    if (at == start) return std::nullopt;
    return value;
  };
  const auto width = number(), height = number();
  if (!width || !height) return std::nullopt;
  const bool bitmap = head[1] == '1' || head[1] == '4';
  const auto largest = bitmap ? std::optional<std::int64_t>(1) : number();
  if (!largest) return std::nullopt;
  return TDecodeCost{*width, *height, double(*width) * double(*height) * (*largest > 255 ? 8 : 4)};
}

// The first directory's picture and tile (or strip) sizes.
std::optional<TDecodeCost> TiffCost(const TInputFile& file, bool bigEndian) {
  TByteStream in(file, 4);
  const auto u16 = [&] { return bigEndian ? in.Be16() : in.Le16(); };
  const auto u32 = [&] {
    const std::uint32_t high = u16();
    return bigEndian ? high << 16 | u16() : high | u16() << 16;
  };
  in.Seek(u32());
  const int entries = int(u16());
  double width = 0, height = 0, tileWidth = 0, tileHeight = 0;
  double rowsPerStrip = 0;  // none: the picture is one strip
  double samples = 1, bits = 8;
  for (int i = 0; i < entries && !in.AtEnd(); ++i) {
    const std::uint32_t tag = u16(), type = u16(), count = u32();
    double value = type == 3 ? u16() : u32();
    if (type == 3) u16();  // a SHORT fills the first half of the field
    // More values than the field holds (bits of each of 3 samples) are elsewhere: its first is
    // taken as 8.
    if (count * (type == 3 ? 2 : 4) > 4) value = 8;
    switch (tag) {
      case 256: width = value; break;
      case 257: height = value; break;
      case 258: bits = value; break;
      case 277: samples = value; break;
      case 278: rowsPerStrip = value; break;
      case 322: tileWidth = value; break;
      case 323: tileHeight = value; break;
    }
  }
  if (width == 0 || height == 0) return std::nullopt;
  const double pixelBytes = std::max(1.0, samples * bits / 8);
  const double chunk =
      tileWidth > 0
          ? tileWidth * tileHeight * pixelBytes
          : width * (rowsPerStrip > 0 ? std::min(height, rowsPerStrip) : height) * pixelBytes;
  return TDecodeCost{std::int64_t(width), std::int64_t(height),
                     width * height * std::max(4.0, pixelBytes) + chunk};
}

// The header chunk comes first: width, height, bits a channel. 8 bytes a pixel for 16 bits
// a channel, 4 for the rest, as they are decoded.
std::optional<TDecodeCost> PngCost(const TInputFile& file, std::uint64_t at) {
  TByteStream in(file, at + 16);
  const std::int64_t width = in.Be32();
  const std::int64_t height = in.Be32();
  const int depth = in.Byte();
  if (width == 0 || height == 0) return std::nullopt;
  return TDecodeCost{width, height, double(width) * double(height) * (depth == 16 ? 8 : 4)};
}

// XPM: C source whose first string is "width height colours characters-a-pixel".
std::optional<TDecodeCost> XpmCost(std::span<const std::uint8_t> head) {
  const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  const std::size_t quote = text.find('"');
  if (quote == std::string_view::npos) return std::nullopt;
  std::int64_t sizes[2] = {};
  std::size_t at = quote + 1;
  for (std::int64_t& size : sizes) {
    while (at < text.size() && text[at] == ' ') ++at;
    const std::size_t start = at;
    for (; at < text.size() && std::isdigit(text[at]) && size < (std::int64_t(1) << 40); ++at)
      size = size * 10 + (text[at] - '0');
    if (at == start) return std::nullopt;
  }
  return TDecodeCost{sizes[0], sizes[1], 4 * double(sizes[0]) * double(sizes[1])};
}

// ICO: the first image (the one read) is a PNG or a BMP without its file header, whose
// height counts the mask's rows too.
std::optional<TDecodeCost> IcoCost(const TInputFile& file) {
  TByteStream in(file, 18);
  const std::uint64_t at = in.Le32();
  in.Seek(at);
  if (in.Be32() == 0x89504e47) return PngCost(file, at);
  in.Seek(at + 4);
  const std::int64_t width = std::int32_t(in.Le32()), height = std::int32_t(in.Le32()) / 2;
  if (width <= 0 || height == 0) return std::nullopt;
  return TDecodeCost{width, std::abs(height), 4 * double(width) * std::abs(double(height))};
}

// TGA has no signature: a file named so whose header gives a known image type.
std::optional<TDecodeCost> TgaCost(const std::string& path, std::span<const std::uint8_t> head) {
  if (head.size() < 18 || path.size() < 4) return std::nullopt;
  std::string extension = path.substr(path.size() - 4);
  std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
  const int type = head[2];
  if (extension != ".tga" || head[1] > 1 || !(type % 8 >= 1 && type % 8 <= 3 && type <= 11))
    return std::nullopt;
  const std::int64_t width = head[12] | head[13] << 8, height = head[14] | head[15] << 8;
  return TDecodeCost{width, height, 4 * double(width) * double(height)};
}

}  // namespace

std::optional<TDecodeCost> HeaderDecodeCost(const TInputFile& file,
                                            std::span<const std::uint8_t> head) {
  // libjpeg, and Qt's test for a JPEG, want only the start marker first.
  if (StartsWith(head, "\xff\xd8")) return JpegCost(file);
  if (StartsWith(head, "\x89PNG\r\n\x1a\n")) return PngCost(file, 0);
  if (StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a")) return GifCost(file);
  if (StartsWith(head, "/* XPM */")) return XpmCost(head);
  // Not CUR: its signature (0, 0, 2, 0) begins many a TGA file too.
  if (StartsWith(head, std::string_view("\0\0\1\0", 4)) && head.size() >= 22 &&
      (head[4] | head[5]) != 0)
    return IcoCost(file);
  if (StartsWith(head, "RIFF") && head.size() >= 12 && StartsWith(head.subspan(8), "WEBP"))
    return WebpCost(file);
  if (head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' &&
      std::isspace(head[2]))
    return PnmCost(head);
  if (StartsWith(head, std::string_view("II*\0", 4))) return TiffCost(file, false);
  if (StartsWith(head, std::string_view("MM\0*", 4))) return TiffCost(file, true);
  return TgaCost(file.Path(), head);
}
