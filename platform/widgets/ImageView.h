// The image control: shows a TBitmap (Bitmap.h) as its picture, at a zoom factor that starts
// at 1:1. A picture that fits is centred; a larger one gets scroll bars and starts at its
// middle. Painting scales only the part in sight, straight from the picture's own bytes
// (ScaledView.h): the view keeps no copy.
//
// A page's view (SetPageView) is the one a user looks at pictures with: Ctrl+wheel zooms it
// about the mouse, a middle-button double-click fits the picture in it, hovering tips the
// pixel under the mouse, and it reports that pixel to whoever listens. From 8x a thin grid
// parts the pixels, from 32x each pixel shows its value. Views that share a region
// (ShareRegionWith) show the same picture point at their middle at the same zoom: scrolling
// or zooming one moves them all.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QPointF>
#include <QRect>
#include <QScrollArea>

#include "imaging/Bitmap.h"

class QLabel;
class QWheelEvent;
class QTimer;

// The zoom and the picture point at the middle of every view that shares it, and the pixels
// they all frame.
class TViewRegion : public QObject {
  Q_OBJECT
public:
  double Zoom = 1;
  // True as at the start: the picture centred. Else Centre is the picture point (in pixels,
  // continuous) at the middle of the views.
  bool Centred = true;
  QPointF Centre;
  // Rectangles of picture pixels, each framed just outside its edge.
  std::vector<QRect> Marks;

signals:
  // The region moved; `by` is the view that moved it and already shows it, if any.
  void Changed(const QObject* by);
  // Marks changed from `before`.
  void MarksChanged(const std::vector<QRect>& before);
};

class TImageView : public QScrollArea {
  Q_OBJECT
public:
  explicit TImageView(QWidget* parent = nullptr);

  const TBitmap& Picture() const { return *FPicture; }
  const std::shared_ptr<const TBitmap>& PictureShared() const { return FPicture; }
  // Keeps the region: the new picture shows where the old one was.
  void SetPicture(TBitmap picture);
  void SetPicture(std::shared_ptr<const TBitmap> picture);

  // Shows `other` in place of the picture, in the same region, with `note` in the corner,
  // until called with null.
  void ShowInstead(std::shared_ptr<const TBitmap> other, const QString& note);

  // What a screen reader calls the view, and its scroll bars after it.
  void SetAccessibleName(const QString& name);

  // A caption in the corner while nothing else is said there; empty for none.
  void SetCaption(const QString& caption);

  void SetPageView(bool on);
  bool PageView() const { return FPageView; }

  // The zoom factor: scaled picture pixels per picture pixel.
  double Zoom() const { return FRegion->Zoom; }
  // The factors Ctrl+plus and Ctrl+minus step through.
  static const std::vector<double>& ZoomSteps();
  // To the next step in or out, about the view's middle.
  void ZoomIn();
  void ZoomOut();
  // To `zoom` with the picture point under `anchor` (viewport coordinates) kept in place.
  void ZoomAbout(double zoom, QPointF anchor);
  // 1:1 about the view's middle.
  void ZoomActualSize();
  // The whole picture in the view, centred.
  void ZoomToFit();
  // Back to the start: 1:1, centred.
  void ShowFromStart();
  // Frames `marks` (rectangles of picture pixels) in every view of the region, in black or
  // white, whichever reads on the pixels under the frame; none for an empty list.
  void SetMarks(std::vector<QRect> marks);
  const std::vector<QRect>& Marks() const { return FRegion->Marks; }
  // From now on this view shows the region `other` shows.
  void ShareRegionWith(const TImageView& other);

  // The picture pixel shown at `at` (viewport coordinates), if the picture is there.
  std::optional<QPoint> PixelAt(QPoint at) const;
  // "800%": how the zoom factor reads in the corner and in the pixel tip.
  static QString ZoomText(double zoom);

signals:
  // The mouse moved onto picture pixel `pixel` (page views only).
  void PixelHovered(QPoint pixel);
  // The left button went down on picture pixel `pixel`.
  void PixelClicked(QPoint pixel);
  // A context menu was asked for over picture pixel `pixel`, at `globalPos` on the screen.
  void PixelMenuRequested(QPoint pixel, QPoint globalPos);

protected:
  void wheelEvent(QWheelEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  friend class TPictureCanvas;

  static std::optional<double> NextZoomStep(double zoom, bool in);
  // To `zoom` about `anchor`, or about the middle keeping the centre.
  void ZoomTo(double zoom, std::optional<QPointF> anchor);
  // Ctrl+wheel at `at` (viewport coordinates) on a page view; false for other wheel turns.
  bool WheelZoom(QWheelEvent* event, QPointF at);
  void JoinRegion(std::shared_ptr<TViewRegion> region);
  // The canvas sized for the region's zoom, then placed at its centre.
  void ApplyRegion();
  void PlaceRegion();
  // The centre this view shows now, into the region, for the other views.
  void TakeRegion();
  QPointF CentreShown() const;
  // The middle of the viewport: the centre of the pixel at half its width and height.
  QPointF Middle() const;
  QSize ScaledSize(double zoom) const;
  double ZoomLimit() const;
  // What is painted: the picture, or what is shown instead of it.
  const TBitmap& Shown() const { return FInstead ? *FInstead : *FPicture; }
  void ShowZoomFactor();
  void UpdateCornerLabel();

  std::shared_ptr<const TBitmap> FPicture;
  std::shared_ptr<const TBitmap> FInstead;
  QString FNote;
  QString FCaption;
  std::shared_ptr<TViewRegion> FRegion;
  bool FPageView = false;
  bool FPlacing = false;             // scroll bar moves made by PlaceRegion are not the user's
  double FShownZoom = 1;             // the zoom the canvas has
  int FWheelRest = 0;                // wheel turns short of one step
  std::optional<bool> FGrayPicture;  // of what is shown, found out when first needed
  QLabel* FCornerLabel;              // the zoom factor for a moment, else the note or caption
  QTimer* FZoomShownTimer;
};
