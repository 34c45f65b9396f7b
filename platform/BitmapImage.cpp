#include "BitmapImage.h"

#include <cstring>
#include <new>

QImage ToQImage(const TBitmap& bitmap) {
  if (bitmap.Empty()) return QImage();
  // copy() detaches from our bytes and pads the rows as QImage likes them.
  return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), qsizetype(bitmap.RowBytes()),
                QImage::Format_BGR888)
      .copy();
}

TBitmap FromQImage(const QImage& image) {
  if (image.isNull()) return TBitmap();
  QImage opaque = image;
  if (image.hasAlphaChannel()) {
    // Straight (not premultiplied) ARGB read as RGB32 drops alpha and keeps the colours as
    // stored; converting an alpha format straight to 24 bits would blend it onto black.
    opaque = image.convertToFormat(QImage::Format_ARGB32);
    if (opaque.isNull() || !opaque.reinterpretAsFormat(QImage::Format_RGB32))
      throw std::bad_alloc();
  }
  const QImage bgr = opaque.convertToFormat(QImage::Format_BGR888);
  if (bgr.isNull()) throw std::bad_alloc();

  TBitmap bitmap(bgr.width(), bgr.height());
  for (int y = 0; y < bitmap.Height(); ++y)
    std::memcpy(bitmap.ScanLine(y), bgr.constScanLine(y), bitmap.RowBytes());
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
