#include "ImageView.h"

#include <QPainter>

#include "BitmapImage.h"

TImageView::TImageView(QWidget* parent) : QWidget(parent) {}

void TImageView::SetPicture(TBitmap picture) {
  FShown = ToQImage(picture);
  FPicture = std::move(picture);
  update();
}

void TImageView::paintEvent(QPaintEvent*) {
  if (FShown.isNull()) return;
  QPainter painter(this);
  painter.drawImage((width() - FShown.width()) / 2, (height() - FShown.height()) / 2, FShown);
}
