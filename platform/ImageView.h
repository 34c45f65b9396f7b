// The image control: holds a TBitmap (Bitmap.h) as its picture and shows it unscaled. A
// picture that fits is centred; a larger one gets scroll bars and stays centred in the view
// until the user scrolls. Painting reads the picture's own bytes: the view keeps no copy.
#pragma once

#include <QScrollArea>

#include "Bitmap.h"

class TImageView : public QScrollArea {
  Q_OBJECT
public:
  explicit TImageView(QWidget* parent = nullptr);

  const TBitmap& Picture() const { return FPicture; }
  void SetPicture(TBitmap picture);

  // With pixel tips on, hovering over the picture shows the pixel's position, its red, green
  // and blue values and its GrayLevel in a tool tip.
  void SetPixelTips(bool on) { FPixelTips = on; }
  bool PixelTips() const { return FPixelTips; }

private:
  void CentreWhileUntouched();

  TBitmap FPicture;
  bool FPixelTips = false;
  bool FUntouched = true;  // no scrolling by the user since the picture was set
};
