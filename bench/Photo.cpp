#include "bench/Photo.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace {

std::uint32_t Hash(std::uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352dU;
  v ^= v >> 15;
  v *= 0x846ca68bU;
  v ^= v >> 16;
  return v;
}

std::uint8_t Clamp(int v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

TBitmap MakePhoto(int width, int height) {
  TBitmap photo(width, height);
  // Separable waves per channel, plus a diagonal edge: cheap to make, smooth like a scene.
  std::vector<int> column[3], row[3];
  for (int c = 0; c < 3; ++c) {
    column[c].resize(width);
    row[c].resize(height);
    for (int x = 0; x < width; ++x)
      column[c][x] = int(60 * std::sin(x * (0.0021 + 0.0007 * c) + c));
    for (int y = 0; y < height; ++y)
      row[c][y] = int(50 * std::cos(y * (0.0017 + 0.0005 * c) + 2 * c));
  }
  for (int y = 0; y < height; ++y) {
    std::uint8_t* p = photo.ScanLine(y);
    for (int x = 0; x < width; ++x, p += 3) {
      const std::uint32_t noise = Hash(std::uint32_t(y) * 0x9e3779b9U + std::uint32_t(x));
      const int edge = 3 * x > 2 * y + width ? 40 : -20;
      for (int c = 0; c < 3; ++c)
        p[c] = Clamp(120 + column[c][x] + row[c][y] + edge + int((noise >> (8 * c)) & 7) - 3);
    }
  }
  return photo;
}

}  // namespace

const TBitmap& Photo(const TPhotoSize& size) {
  static std::map<int, TBitmap> photos;
  auto [it, made] = photos.try_emplace(size.Width * size.Height);
  if (made) it->second = MakePhoto(size.Width, size.Height);
  return it->second;
}
