#include "tests/support/MainWindowFixture.h"

#include "imaging/Histogram.h"
#include "platform/files/BitmapImage.h"

void PrintTo(const TBitmap& bitmap, std::ostream* out) {
  *out << bitmap.Width() << "x" << bitmap.Height() << " bitmap";
}

QString window_text::UnsavedQuestion(const QString& caption) {
  return QStringLiteral("图片\"") + caption + QStringLiteral("\"没有保存，是否继续操作并保存");
}

TBitmap HistogramOf(const TBitmap& bitmap) {
  TBitmap plot(HistogramPlotWidth, HistogramPlotHeight);
  DrawHistogram(bitmap, plot);
  return plot;
}

QString TPictureFolder::WritePng(const char* name, const TBitmap& bitmap) const {
  const QString path = PathOf(name);
  EXPECT_TRUE(ToQImage(bitmap).save(path, "PNG"));
  return path;
}
