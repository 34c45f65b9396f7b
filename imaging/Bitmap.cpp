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

// Even eighteen faults cost some 3 ms for 36 MB, as much as a whole point operation, since the
// kernel clears every new page. So the last large block freed is kept, already touched, and
// the next bitmap of the same size takes it: a result made after a page of that size was
// closed is spared the faults. Only one, so closing pages gives nearly all memory back.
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

// The block and its size as the deleter keeps it: 0 for a small one.
std::pair<std::uint8_t*, std::size_t> AllocateBits(std::size_t bytes) {
  if (bytes == 0) return {nullptr, 0};
  if (bytes < HugePageBytes) {
    auto* bits = static_cast<std::uint8_t*>(std::malloc(bytes));
    if (!bits) throw std::bad_alloc();
    return {bits, 0};
  }
  const std::size_t rounded = (bytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
  if (std::uint8_t* bits = TakeKeptBlock(rounded)) return {bits, rounded};
  auto* bits = static_cast<std::uint8_t*>(std::aligned_alloc(HugePageBytes, rounded));
  if (!bits) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(bits, rounded, MADV_HUGEPAGE);  // only a hint: small pages still work
#endif
  return {bits, rounded};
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

bool operator==(const TBitmap& a, const TBitmap& b) {
  return a.FWidth == b.FWidth && a.FHeight == b.FHeight &&
         (a.ByteCount() == 0 || std::memcmp(a.Bits(), b.Bits(), a.ByteCount()) == 0);
}
