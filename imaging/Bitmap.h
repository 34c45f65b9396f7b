// TBitmap: the 24-bit picture every operation reads and writes.
//
// Contract (every other file refers here instead of restating it):
//  - Width() x Height() pixels, both >= 0. 0 x 0 is the empty picture (before any file is
//    opened); every operation accepts it.
//  - Rows run top to bottom: ScanLine(0) is the top row.
//  - A pixel is 3 bytes in the order blue, green, red; pixel x of a row is at bytes 3x..3x+2.
//  - Rows are packed at exactly 3 * Width() bytes, with nothing between them, so the whole
//    picture is one block of ByteCount() = 3 * Width() * Height() bytes starting at Bits().
//  - A TBitmap owns its pixels and is a value: copying copies them. Operations take
//    `const TBitmap&`, never change it, and return a new TBitmap that the caller owns.
//  - A freshly sized bitmap's bytes are unspecified; an operation writes every byte it returns.
//
// GrayLevel is the grey level 0..255 of one pixel: (R*9798 + G*19235 + B*3735) >> 15. The
// weights add up to 2^15, so a pixel with R = G = B keeps its value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class TBitmap {
public:
  TBitmap() = default;
  TBitmap(int width, int height);

  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);
  TBitmap(TBitmap&& other) noexcept;
  TBitmap& operator=(TBitmap&& other) noexcept;
  ~TBitmap() = default;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }

  std::size_t RowBytes() const { return std::size_t(3) * std::size_t(FWidth); }
  std::size_t ByteCount() const { return RowBytes() * std::size_t(FHeight); }

  std::uint8_t* Bits() { return FBits.get(); }
  const std::uint8_t* Bits() const { return FBits.get(); }
  std::uint8_t* ScanLine(int y) { return FBits.get() + RowBytes() * std::size_t(y); }
  const std::uint8_t* ScanLine(int y) const { return FBits.get() + RowBytes() * std::size_t(y); }

  friend bool operator==(const TBitmap& a, const TBitmap& b);

private:
  // Frees the pixels, or keeps a large block for the next bitmap of its size (Bitmap.cpp).
  struct TFreeBits {
    std::size_t Bytes;  // the block's size when it is a large one, else 0
    void operator()(std::uint8_t* bits) const;
  };

  int FWidth = 0;
  int FHeight = 0;
  std::unique_ptr<std::uint8_t[], TFreeBits> FBits;
};

// Makes the block that the next bitmap of width x height takes ready, its pages touched, so
// that bitmap is spared the page faults: a block of that size already kept stays, one of
// another size is freed for it. Nothing for a size whose blocks are not kept (below 2 MiB,
// above 256 MiB). The faults of the whole block are paid on the calling thread.
void PrepareKeptBlock(int width, int height);

constexpr int GrayLevel(int red, int green, int blue) {
  return (red * 9798 + green * 19235 + blue * 3735) >> 15;
}

// GrayLevel of the pixel at p (blue, green, red).
constexpr int GrayLevelOf(const std::uint8_t* p) { return GrayLevel(p[2], p[1], p[0]); }
