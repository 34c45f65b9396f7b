#include "Gray.h"

#include "GrayTable.h"

namespace {

constexpr TGrayTable IdentityTable() {
  TGrayTable table{};
  for (int i = 0; i < 256; ++i) table[i] = std::uint8_t(i);
  return table;
}

}  // namespace

TBitmap MakeGrayBitmap(const TBitmap& source) {
  static constexpr TGrayTable Identity = IdentityTable();
  return MapGrayLevels(source, Identity);
}
