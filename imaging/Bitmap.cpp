#include "Bitmap.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace {

// A fresh result is written once, front to back. On 4 KiB pages the first touch of a 36 MB
// photo costs some 9000 page faults, more than most operations take; on 2 MiB pages it costs
// eighteen. So a large bitmap sits on 2 MiB-aligned memory that asks for transparent huge
// pages (Linux grants them to madvise'd memory by default).
constexpr std::size_t HugePageBytes = std::size_t(2) << 20;

std::uint8_t* AllocateBits(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  std::uint8_t* bits = nullptr;
  if (bytes >= HugePageBytes) {
    const std::size_t rounded = (bytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
    bits = static_cast<std::uint8_t*>(std::aligned_alloc(HugePageBytes, rounded));
#ifdef MADV_HUGEPAGE
    if (bits) madvise(bits, rounded, MADV_HUGEPAGE);  // only a hint: small pages still work
#endif
  } else {
    bits = static_cast<std::uint8_t*>(std::malloc(bytes));
  }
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
