#include "imaging/Bitmap.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace {

// A fresh result is written once, front to back. On 4 KiB pages the first touch of a 36 MB
// photo costs some 9000 page faults, more than most operations take; on 2 MiB pages it costs
// eighteen. So a large bitmap sits on 2 MiB-aligned memory that asks for transparent huge
// pages (Linux grants them to madvise'd memory by default).
constexpr std::size_t HugePageBytes = std::size_t(2) << 20;
constexpr std::size_t SmallPageBytes = 4096;  // the smallest page of any Linux machine

// Even eighteen faults cost some 3 ms for 36 MB, as much as a whole point operation, since the
// kernel clears every new page. So the last large block freed is kept, already touched, and
// the next bitmap of the same size takes it: a result made after a page of that size was
// closed is spared the faults. Only one, so closing pages gives nearly all memory back. The
// window also has that one block made ahead, off its own thread (PrepareKeptBlock), so that
// the first result of a size is spared them too.
constexpr std::size_t KeptBytesLimit = std::size_t(256) << 20;

struct TKeptBlock {
  std::uint8_t* Bits;
  std::size_t Bytes;
};

// Plain data, so it outlives every static bitmap. Bits is null when no block is kept.
constinit std::mutex KeptLock;
constinit TKeptBlock Kept = {};

std::uint8_t* TakeKeptBlock(std::size_t bytes) {
  const std::lock_guard<std::mutex> lock(KeptLock);
  if (!Kept.Bits || Kept.Bytes != bytes) return nullptr;
  return std::exchange(Kept.Bits, nullptr);
}

// Keeps the block in place of the one kept before. bytes <= KeptBytesLimit.
void KeepBlock(std::uint8_t* bits, std::size_t bytes) {
  std::uint8_t* dropped;
  {
    const std::lock_guard<std::mutex> lock(KeptLock);
    dropped = std::exchange(Kept, TKeptBlock{bits, bytes}).Bits;
  }
  std::free(dropped);  // outside the lock
}

std::size_t LargeBlockBytes(std::size_t bytes) {
  return (bytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
}

// A new large block, its pages not yet touched. rounded is a multiple of HugePageBytes.
std::uint8_t* FreshLargeBlock(std::size_t rounded) {
  auto* bits = static_cast<std::uint8_t*>(std::aligned_alloc(HugePageBytes, rounded));
  if (!bits) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(bits, rounded, MADV_HUGEPAGE);  // only a hint: small pages still work
#endif
  return bits;
}

// The block and its size as the deleter keeps it: 0 for a small one.
std::pair<std::uint8_t*, std::size_t> AllocateBits(std::size_t bytes) {
  if (bytes == 0) return {nullptr, 0};
  if (bytes < HugePageBytes) {
    auto* bits = static_cast<std::uint8_t*>(std::malloc(bytes));
    if (!bits) throw std::bad_alloc();
    return {bits, 0};
  }
  const std::size_t rounded = LargeBlockBytes(bytes);
  if (std::uint8_t* bits = TakeKeptBlock(rounded)) return {bits, rounded};
  return {FreshLargeBlock(rounded), rounded};
}

}  // namespace

void TBitmap::TFreeBits::operator()(std::uint8_t* bits) const {
  if (Bytes > 0 && Bytes <= KeptBytesLimit)
    KeepBlock(bits, Bytes);
  else
    std::free(bits);
}

TBitmap::TBitmap(int width, int height) {
  if (width < 0 || height < 0) throw std::invalid_argument("bitmap size must not be negative");
  FWidth = width;
  FHeight = height;
  const auto [bits, bytes] = AllocateBits(ByteCount());
  FBits = decltype(FBits)(bits, TFreeBits{bytes});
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

void PrepareKeptBlock(int width, int height) {
  if (width < 0 || height < 0) throw std::invalid_argument("bitmap size must not be negative");
  const std::size_t bytes = std::size_t(3) * std::size_t(width) * std::size_t(height);
  if (bytes < HugePageBytes) return;
  const std::size_t rounded = LargeBlockBytes(bytes);
  if (rounded > KeptBytesLimit) return;
  {
    const std::lock_guard<std::mutex> lock(KeptLock);
    if (Kept.Bits && Kept.Bytes == rounded) return;
  }
  std::uint8_t* bits = FreshLargeBlock(rounded);
  // One write to every small page: the kernel provides and clears them now, huge or not.
  for (std::size_t at = 0; at < rounded; at += SmallPageBytes) bits[at] = 0;
  KeepBlock(bits, rounded);
}

bool operator==(const TBitmap& a, const TBitmap& b) {
  return a.FWidth == b.FWidth && a.FHeight == b.FHeight &&
         (a.ByteCount() == 0 || std::memcmp(a.Bits(), b.Bits(), a.ByteCount()) == 0);
}
