#include "platform/widgets/CanvasText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include "platform/files/BitmapImage.h"

// Like the canvas's own text output: the default font in black on the canvas's white brush.
void CanvasTextOut(TBitmap& surface, int x, int y, std::string_view utf8) {
  QImage view = WrapAsQImage(surface);
  if (view.isNull()) return;
  const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
  QPainter painter(&view);
  painter.setPen(Qt::black);
  painter.setBackground(Qt::white);
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.drawText(x, y + painter.fontMetrics().ascent(), text);
}
