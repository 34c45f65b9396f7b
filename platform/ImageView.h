// The image control: shows a TBitmap (Bitmap.h) unscaled. A picture that fits is centred; a
// larger one gets scroll bars and stays centred in the view until the user scrolls. The view
// shares the picture it is given (a page's record holds the same one) and paints from its
// bytes: it keeps no copy.
#pragma once

#include <memory>

#include <QScrollArea>

#include "Bitmap.h"

class TImageView : public QScrollArea {
  Q_OBJECT
public:
  explicit TImageView(QWidget* parent = nullptr);

  const TBitmap& Picture() const { return *FPicture; }
  const std::shared_ptr<const TBitmap>& PictureShared() const { return FPicture; }
  void SetPicture(std::shared_ptr<const TBitmap> picture);  // not null
  // A picture of the view's own (the plots).
  void SetPicture(TBitmap picture);

  // With pixel tips on, hovering over the picture shows the pixel's position, its red, green
  // and blue values and its GrayLevel in a tool tip.
  void SetPixelTips(bool on) { FPixelTips = on; }
  bool PixelTips() const { return FPixelTips; }

private:
  void CentreWhileUntouched();

  std::shared_ptr<const TBitmap> FPicture = std::make_shared<const TBitmap>();
  bool FPixelTips = false;
  bool FUntouched = true;  // no scrolling by the user since the picture was set
};
