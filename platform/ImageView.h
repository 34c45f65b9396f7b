// The image control: holds a TBitmap (Bitmap.h) as its picture and shows it centred and
// unscaled; a picture larger than the view shows its middle part.
#pragma once

#include <QImage>
#include <QWidget>

#include "Bitmap.h"

class TImageView : public QWidget {
  Q_OBJECT
public:
  explicit TImageView(QWidget* parent = nullptr);

  const TBitmap& Picture() const { return FPicture; }
  void SetPicture(TBitmap picture);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  TBitmap FPicture;
  QImage FShown;  // FPicture converted once, not on every paint
};
