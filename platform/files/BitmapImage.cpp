#include "platform/files/BitmapImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

QImage ToQImage(const TBitmap& bitmap) {
  if (bitmap.Empty()) return QImage();
  // copy() detaches from our bytes and pads the rows as QImage likes them.
  return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), qsizetype(bitmap.RowBytes()),
                QImage::Format_BGR888)
      .copy();
}

namespace {

// Returns the whole pages between `from` and `to` to the system; they read as zeros after.
void GiveBack(const uchar* from, const uchar* to) {
  const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const std::uintptr_t start = (std::uintptr_t(from) + page - 1) & ~(page - 1);
  const std::uintptr_t end = std::uintptr_t(to) & ~(page - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

void DropFourthBytes(const uchar* from, std::uint8_t* to, int width) {
  for (int x = 0; x < width; ++x, from += 4, to += 3) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
  }
}

// Rows y .. y + rows - 1 of `image` as 24 bits, in a small image of their own.
QImage BgrBand(const QImage& image, int y, int rows) {
  QImage band(image.constScanLine(y), image.width(), rows, image.bytesPerLine(), image.format());
  if (image.colorCount() > 0) band.setColorTable(image.colorTable());
  if (band.hasAlphaChannel()) {
    // Straight (not premultiplied) ARGB read as RGB32 drops alpha and keeps the colours as
    // stored; converting an alpha format straight to 24 bits would blend it onto black.
    band = band.convertToFormat(QImage::Format_ARGB32);
    if (band.isNull() || !band.reinterpretAsFormat(QImage::Format_RGB32)) throw std::bad_alloc();
  }
  band = band.convertToFormat(QImage::Format_BGR888);
  if (band.isNull()) throw std::bad_alloc();
  return band;
}

}  // namespace

TBitmap FromQImage(QImage image) {
  if (image.isNull()) return TBitmap();
  TBitmap bitmap(image.width(), image.height());
  // An image that is nobody else's gives back the memory of the rows already converted, so
  // the decoded picture and the bitmap are not held at once.
  const bool mine = image.isDetached();
  // What most decoders give: blue, green, red and a fourth byte, alpha as stored or unused.
  const bool fourBytes =
      image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
  const uchar* const start = image.constBits();
  const int bandRows = int(std::max<qsizetype>(1, (qsizetype(1) << 20) / image.bytesPerLine()));
  for (int y = 0; y < bitmap.Height(); y += bandRows) {
    const int rows = std::min(bandRows, bitmap.Height() - y);
    if (fourBytes) {
      for (int r = y; r < y + rows; ++r)
        DropFourthBytes(image.constScanLine(r), bitmap.ScanLine(r), bitmap.Width());
    } else {
      const QImage band = BgrBand(image, y, rows);
      for (int r = 0; r < rows; ++r)
        std::memcpy(bitmap.ScanLine(y + r), band.constScanLine(r), bitmap.RowBytes());
    }
    if (mine) GiveBack(start, image.constScanLine(y + rows - 1) + image.bytesPerLine());
  }
  return bitmap;
}

QImage WrapAsQImage(TBitmap& bitmap) {
  if (bitmap.Empty()) return QImage();
  return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), qsizetype(bitmap.RowBytes()),
                QImage::Format_BGR888);
}

QImage WrapAsQImage(const TBitmap& bitmap) {
  if (bitmap.Empty()) return QImage();
  return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), qsizetype(bitmap.RowBytes()),
                QImage::Format_BGR888);
}
