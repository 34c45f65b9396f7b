// Small picture files that declare huge pictures or make a decoder work hard, byte by byte:
// the reproducers of the decoding bombs for the tests, the fuzz seeds and bench/bombs.sh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/BmpBytes.h"

inline void AppendBe16(TBytes& b, std::uint32_t v) {
  b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
}
inline void AppendBe32(TBytes& b, std::uint32_t v) {
  AppendBe16(b, v >> 16);
  AppendBe16(b, v & 0xffff);
}

// Bits from the lowest of each byte up, as deflate and VP8L pack them.
class TBitWriter {
public:
  void Put(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) PutBit((value >> i) & 1);
  }
  // A Huffman code, sent from its highest bit (deflate).
  void PutCode(std::uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) PutBit((code >> i) & 1);
  }
  TBytes Take() { return std::move(FBytes); }

private:
  void PutBit(unsigned bit) {
    if (FUsed == 0) FBytes.push_back(0);
    FBytes.back() |= std::uint8_t(bit << FUsed);
    FUsed = (FUsed + 1) % 8;
  }
  TBytes FBytes;
  int FUsed = 0;
};

inline void JpegSegment(TBytes& jpeg, std::uint8_t marker, const TBytes& body) {
  jpeg.insert(jpeg.end(), {0xff, marker});
  AppendBe16(jpeg, std::uint32_t(body.size() + 2));
  jpeg.insert(jpeg.end(), body.begin(), body.end());
}

// The start of a JPEG: a quantisation table and the frame `marker` of `components`
// components, each sampled 1 x 1.
inline TBytes JpegStart(std::uint8_t marker, int width, int height, int components) {
  TBytes jpeg = {0xff, 0xd8};
  TBytes table = {0};
  table.insert(table.end(), 64, 1);
  JpegSegment(jpeg, 0xdb, table);
  TBytes frame = {8};
  AppendBe16(frame, std::uint32_t(height));
  AppendBe16(frame, std::uint32_t(width));
  frame.push_back(std::uint8_t(components));
  for (int c = 1; c <= components; ++c) frame.insert(frame.end(), {std::uint8_t(c), 0x11, 0});
  JpegSegment(jpeg, marker, frame);
  return jpeg;
}

// The scan header of a first scan of every component, DC only or (`lastCoefficient` 63) all.
inline TBytes JpegScanOfAll(int components, std::uint8_t lastCoefficient) {
  TBytes scan = {std::uint8_t(components)};
  for (int c = 1; c <= components; ++c) scan.insert(scan.end(), {std::uint8_t(c), 0});
  scan.insert(scan.end(), {0, lastCoefficient, 0});
  return scan;
}

// A JPEG of `components` components, each sampled 1 x 1, whose Huffman tables hold one 1-bit
// code each (DC difference 0, end of block): every block costs one bit a scan. A DC scan with
// `dcBytes` bytes of such codes, then `acScans` AC scans of the first component (progressive)
// with no data at all.
inline TBytes JpegBytes(int width, int height, int components, bool progressive, int acScans,
                        std::size_t dcBytes) {
  TBytes jpeg = JpegStart(progressive ? 0xc2 : 0xc0, width, height, components);
  for (const std::uint8_t tableClass : {0x00, 0x10}) {
    TBytes huffman = {tableClass, 1};
    huffman.insert(huffman.end(), 15, 0);
    huffman.push_back(0);  // the one symbol: DC category 0, or end of block
    JpegSegment(jpeg, 0xc4, huffman);
  }
  JpegSegment(jpeg, 0xda, JpegScanOfAll(components, progressive ? 0 : 63));
  jpeg.insert(jpeg.end(), dcBytes, 0);
  for (int i = 0; i < acScans; ++i) JpegSegment(jpeg, 0xda, {1, 1, 0, 1, 63, 0});
  jpeg.insert(jpeg.end(), {0xff, 0xd9});
  return jpeg;
}

// A progressive grey JPEG with one bit of data for each block (its DC scan), then
// `refineScans` AC refinement scans that each cover every block with runs of 16384 empty
// blocks: a few bytes a scan, and libjpeg still visits every block's coefficients.
inline TBytes RefiningJpegBytes(int width, int height, int refineScans) {
  const std::size_t blocks = std::size_t((width + 7) / 8) * std::size_t((height + 7) / 8);
  TBytes jpeg = JpegBytes(width, height, 1, true, 0, (blocks + 7) / 8);
  jpeg.erase(jpeg.end() - 2, jpeg.end());  // the end marker
  TBytes huffman = {0x11, 1};              // AC table 1: one 1-bit code, a run of 2^14 + 14 bits
  huffman.insert(huffman.end(), 15, 0);
  huffman.push_back(0xe0);
  JpegSegment(jpeg, 0xc4, huffman);
  for (int i = 0; i < refineScans; ++i) {
    JpegSegment(jpeg, 0xda, {1, 1, 0x01, 1, 63, 0x10});
    jpeg.insert(jpeg.end(), (blocks + 16383) / 16384 * 15 / 8 + 1, 0);
  }
  jpeg.insert(jpeg.end(), {0xff, 0xd9});
  return jpeg;
}

// A progressive arithmetic-coded JPEG of `components` components, each sampled 1 x 1: a DC
// scan of all, then `acScans` AC scans of the first, none with any data. Arithmetic decoding
// takes what is missing as zeros, so every block is decoded in every scan.
inline TBytes ArithmeticJpegBytes(int width, int height, int components, int acScans) {
  TBytes jpeg = JpegStart(0xca, width, height, components);
  JpegSegment(jpeg, 0xda, JpegScanOfAll(components, 0));
  for (int i = 0; i < acScans; ++i) JpegSegment(jpeg, 0xda, {1, 1, 0, 1, 63, 0});
  jpeg.insert(jpeg.end(), {0xff, 0xd9});
  return jpeg;
}

// A lossless WebP whose five prefix codes each hold one symbol: every pixel takes no bits.
inline TBytes LosslessWebpBytes(int width, int height) {
  TBitWriter bits;
  bits.Put(0x2f, 8);
  bits.Put(std::uint32_t(width - 1), 14);
  bits.Put(std::uint32_t(height - 1), 14);
  bits.Put(1, 1);                                            // alpha
  bits.Put(0, 3);                                            // version
  bits.Put(0, 1);                                            // no transform
  bits.Put(0, 1);                                            // no colour cache
  bits.Put(0, 1);                                            // no meta prefix codes
  for (int code = 0; code < 5; ++code) bits.Put(0b0001, 4);  // simple, 1 symbol, 1 bit: 0
  const TBytes data = bits.Take();
  TBytes webp = {'R', 'I', 'F', 'F'};
  AppendLe32(webp, std::uint32_t(4 + 8 + data.size() + data.size() % 2));
  webp.insert(webp.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'});
  AppendLe32(webp, std::uint32_t(data.size()));
  webp.insert(webp.end(), data.begin(), data.end());
  if (data.size() % 2) webp.push_back(0);
  return webp;
}

inline std::uint32_t PngCrc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t crc = 0xffffffff;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xedb88320 : crc >> 1;
  }
  return ~crc;
}

inline void PngChunk(TBytes& png, const char* type, const TBytes& data) {
  AppendBe32(png, std::uint32_t(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  AppendBe32(png, PngCrc32(png.data() + start, png.size() - start));
}

// A zlib stream of `total` zero bytes, deflated with the fixed codes: one literal, then copies
// of 258.
inline TBytes DeflatedZeros(std::uint64_t total) {
  TBitWriter bits;
  bits.Put(1, 1);         // final block
  bits.Put(1, 2);         // fixed codes
  bits.PutCode(0x30, 8);  // literal 0
  std::uint64_t left = total - 1;
  for (; left >= 258; left -= 258) {
    bits.PutCode(0xc5, 8);  // length 258
    bits.PutCode(0, 5);     // distance 1
  }
  for (; left > 0; --left) bits.PutCode(0x30, 8);
  bits.PutCode(0, 7);  // end of block
  TBytes data = bits.Take();
  data.insert(data.begin(), {0x78, 0x01});
  AppendBe32(data, std::uint32_t((total % 65521) << 16 | 1));  // Adler-32 of zeros
  return data;
}

// The signature and header of a `width` x `height` RGBA PNG.
inline TBytes PngHeader(std::uint32_t width, std::uint32_t height) {
  TBytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  TBytes header;
  AppendBe32(header, width);
  AppendBe32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});
  PngChunk(png, "IHDR", header);
  return png;
}

// An RGBA PNG of zeros.
inline TBytes ZeroPngBytes(int width, int height) {
  TBytes png = PngHeader(std::uint32_t(width), std::uint32_t(height));
  PngChunk(png, "IDAT", DeflatedZeros(std::uint64_t(height) * (1 + 4 * std::uint64_t(width))));
  PngChunk(png, "IEND", {});
  return png;
}

// A 1 x 1 PNG with `chunks` compressed text chunks (zTXt, or iTXt with its compression flag
// set) before its picture, each of `textBytes` zeros.
inline TBytes TextPngBytes(int chunks, std::uint64_t textBytes, bool international) {
  TBytes png = PngHeader(1, 1);
  TBytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
  if (international)
    text.insert(text.end(), {1, 0, 0, 0});  // compressed, deflate, no language or translation
  else
    text.push_back(0);  // deflate
  const TBytes zeros = DeflatedZeros(textBytes);
  text.insert(text.end(), zeros.begin(), zeros.end());
  for (int i = 0; i < chunks; ++i) PngChunk(png, international ? "iTXt" : "zTXt", text);
  PngChunk(png, "IDAT", DeflatedZeros(5));
  PngChunk(png, "IEND", {});
  return png;
}

// A GIF whose logical screen is `width` x `height` and whose one frame is `frameWidth` x
// `frameHeight` (a single pixel of data).
inline TBytes GifBytes(int width, int height, int frameWidth = 1, int frameHeight = 1) {
  TBytes gif = {'G', 'I', 'F', '8', '9', 'a'};
  AppendLe16(gif, std::uint32_t(width));
  AppendLe16(gif, std::uint32_t(height));
  gif.insert(gif.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // two colours
  gif.insert(gif.end(), {0x2c, 0, 0, 0, 0});
  AppendLe16(gif, std::uint32_t(frameWidth));
  AppendLe16(gif, std::uint32_t(frameHeight));
  gif.push_back(0);
  gif.insert(gif.end(), {2, 2, 0x44, 0x01, 0, 0x3b});  // clear, 0, end; trailer
  return gif;
}

// A GIF whose logical screen is `width` x `height` and whose one frame is a single pixel.
inline TBytes ScreenGifBytes(int width, int height) { return GifBytes(width, height); }

// An XPM header for `width` x `height` with one colour and one row of data.
inline TBytes XpmBytes(int width, int height) {
  const std::string text = "/* XPM */\nstatic char *bomb[] = {\n\"" + std::to_string(width) + " " +
                           std::to_string(height) + " 1 1\",\n\"a c #000000\",\n\"aaaa\"\n};\n";
  return TBytes(text.begin(), text.end());
}

// An icon file of one entry (its directory says 256 x 256) that holds `png`.
inline TBytes IcoBytes(const TBytes& png) {
  TBytes ico = {0, 0, 1, 0, 1, 0};
  ico.insert(ico.end(), {0, 0, 0, 0, 1, 0, 32, 0});
  AppendLe32(ico, std::uint32_t(png.size()));
  AppendLe32(ico, 22);
  ico.insert(ico.end(), png.begin(), png.end());
  return ico;
}

// A PNG header of `width` x `height` RGBA pixels with a few zeros of data.
inline TBytes PngHeaderBytes(std::uint32_t width, std::uint32_t height) {
  TBytes png = PngHeader(width, height);
  PngChunk(png, "IDAT", DeflatedZeros(16));
  PngChunk(png, "IEND", {});
  return png;
}

// A PGM header for `width` x `height` with a few bytes of grey.
inline TBytes PgmBytes(int width, int height) {
  const std::string header =
      "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  TBytes pgm(header.begin(), header.end());
  pgm.insert(pgm.end(), 64, 128);
  return pgm;
}

// A grey TIFF of `side` x `side` pixels in one tile of `tileSide` x `tileSide`, with 16 bytes
// of data.
inline TBytes TiledTiffBytes(std::uint32_t side, std::uint32_t tileSide) {
  TBytes tiff = {'I', 'I', 42, 0};
  AppendLe32(tiff, 8);
  const struct {
    std::uint16_t Tag, Type;
    std::uint32_t Value;
  } entries[] = {{256, 4, side}, {257, 4, side},     {258, 3, 8},        {259, 3, 1}, {262, 3, 1},
                 {277, 3, 1},    {322, 4, tileSide}, {323, 4, tileSide}, {324, 4, 0}, {325, 4, 16}};
  const std::uint32_t dataAt = 8 + 2 + 12 * std::uint32_t(std::size(entries)) + 4;
  AppendLe16(tiff, std::uint32_t(std::size(entries)));
  for (const auto& e : entries) {
    AppendLe16(tiff, e.Tag);
    AppendLe16(tiff, e.Type);
    AppendLe32(tiff, 1);
    const std::uint32_t value = e.Tag == 324 ? dataAt : e.Value;
    if (e.Type == 3) {
      AppendLe16(tiff, value);
      AppendLe16(tiff, 0);
    } else {
      AppendLe32(tiff, value);
    }
  }
  AppendLe32(tiff, 0);
  tiff.insert(tiff.end(), 16, 0);
  return tiff;
}

// A run-length TGA of `width` x `height` 24-bit pixels with a few runs of data.
inline TBytes RleTgaBytes(int width, int height) {
  TBytes tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  AppendLe16(tga, std::uint32_t(width));
  AppendLe16(tga, std::uint32_t(height));
  tga.insert(tga.end(), {24, 0x20});
  for (int i = 0; i < 16; ++i) tga.insert(tga.end(), {0xff, 10, 20, 30});
  return tga;
}
