#include "Bitmap.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

std::uint8_t* AllocateBits(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  auto* bits = static_cast<std::uint8_t*>(std::malloc(bytes));
  if (!bits) throw std::bad_alloc();
  return bits;
}

}  // namespace

void TBitmap::TFreeBits::operator()(std::uint8_t* bits) const { std::free(bits); }

TBitmap::TBitmap(int width, int height) {
  if (width < 0 || height < 0) throw std::invalid_argument("bitmap size must not be negative");
  FWidth = width;
  FHeight = height;
  FBits.reset(AllocateBits(ByteCount()));
}

TBitmap::TBitmap(const TBitmap& other) : TBitmap(other.FWidth, other.FHeight) {
  if (other.ByteCount()) std::memcpy(Bits(), other.Bits(), ByteCount());
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) *this = TBitmap(other);
  return *this;
}

TBitmap::TBitmap(TBitmap&& other) noexcept
    : FWidth(other.FWidth), FHeight(other.FHeight), FBits(std::move(other.FBits)) {
  other.FWidth = other.FHeight = 0;
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  FWidth = other.FWidth;
  FHeight = other.FHeight;
  FBits = std::move(other.FBits);
  other.FWidth = other.FHeight = 0;
  return *this;
}

bool operator==(const TBitmap& a, const TBitmap& b) {
  return a.FWidth == b.FWidth && a.FHeight == b.FHeight &&
         (a.ByteCount() == 0 || std::memcmp(a.Bits(), b.Bits(), a.ByteCount()) == 0);
}
