// The large-block store behind TBitmap: a freed block serves the next bitmap of its size, no
// block ever serves two live bitmaps, and a block made ready ahead has its pages in.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "imaging/Bitmap.h"
#include "tests/imaging/Fixtures.h"

namespace {

// 3 MB: large enough for the 2 MiB-aligned blocks that are kept.
constexpr int Side = 1024;

TBitmap Filled(int side, std::uint8_t value) {
  TBitmap bitmap(side, side);
  std::memset(bitmap.Bits(), value, bitmap.ByteCount());
  return bitmap;
}

bool AllBytesAre(const TBitmap& bitmap, std::uint8_t value) {
  for (std::size_t i = 0; i < bitmap.ByteCount(); ++i)
    if (bitmap.Bits()[i] != value) return false;
  return true;
}

TEST(BitmapBlocks, AFreedBlockServesTheNextBitmapOfItsSize) {
  const std::uint8_t* freed = nullptr;
  {
    const TBitmap first = Filled(Side, 1);
    freed = first.Bits();
  }
  const TBitmap other(Side + 512, Side);  // another size: a block of its own
  EXPECT_NE(other.Bits(), freed);
  const TBitmap next(Side, Side);
  EXPECT_EQ(next.Bits(), freed);
}

TEST(BitmapBlocks, LiveBitmapsNeverShareABlock) {
  // More bitmaps than blocks are kept, freed and made again in turns, each with its own bytes.
  std::vector<TBitmap> live;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 6; ++i) live.push_back(Filled(Side + 512 * (i % 2), std::uint8_t(i + 1)));
    for (int i = 0; i < 6; ++i)
      EXPECT_TRUE(AllBytesAre(live[live.size() - 6 + i], std::uint8_t(i + 1)));
    live.erase(live.begin(), live.begin() + 4);  // frees four, keeps two alive
  }
  TBitmap copy = live.back();  // a copy takes a block of its own, too
  std::memset(copy.Bits(), 99, copy.ByteCount());
  EXPECT_TRUE(AllBytesAre(live.back(), 6));
}

TEST(BitmapBlocks, APreparedBlockServesTheNextBitmapOfItsSizeWithItsPagesIn) {
  // Above 32 MiB, where a fresh block is memory of its own, untouched; each size its own, so
  // that no block another test freed is kept for it.
  for (const auto& [width, height] : {std::pair(3500, 3500), std::pair(3500, 3600)}) {
    SCOPED_TRACE(height);
    PrepareKeptBlock(width, height);
    const TBitmap next(width, height);
    EXPECT_TRUE(AllPagesResident(next));
  }
}

// A block of that size already kept stays, and so does any block for a size that is never
// kept (below 2 MiB, above 256 MiB).
TEST(BitmapBlocks, PreparingKeepsTheBlockKeptForThatSizeOrForNone) {
  const std::uint8_t* freed = nullptr;
  {
    const TBitmap first = Filled(Side, 1);
    freed = first.Bits();
  }
  for (const auto& [width, height] :
       {std::pair(Side, Side), std::pair(Side, 10), std::pair(100000, 1000), std::pair(0, 0)})
    PrepareKeptBlock(width, height);
  const TBitmap next(Side, Side);
  EXPECT_EQ(next.Bits(), freed);
}

}  // namespace
