// The pixel inspector: a tool window of the main window that shows, for the pixel under the
// mouse or a pinned one, how the page's step computed it (PixelInspection.h), and walks back
// one step at a time, the same pixel in the page each step read, down to the source.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QPoint>
#include <QString>
#include <QWidget>

#include "platform/pages/PageRecord.h"
#include "ui/inspect/PixelInspection.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TInspectorWindow : public QWidget {
  Q_OBJECT
public:
  // The caption of a page open in the window, empty for one that is not.
  using TCaptionOf = std::function<QString(const TPageRecord& page)>;

  // `captionOf` names the page a step read, from which a border pixel is copied.
  TInspectorWindow(QWidget* owner, TCaptionOf captionOf);

  // The mouse is over `pixel` of a page: shown unless a pixel is pinned.
  void Follow(std::shared_ptr<const TPageRecord> page, const QString& caption, QPoint pixel);
  // Shows `pixel` of the page and keeps it until another pin or "跟随鼠标".
  void Pin(std::shared_ptr<const TPageRecord> page, const QString& caption, QPoint pixel);

  bool Pinned() const { return FPinned; }
  QPoint Pixel() const { return FPixel; }
  // The page shown: the one followed or pinned, or a page it was made from after StepBack;
  // null once that page is closed and nothing else keeps it.
  std::shared_ptr<const TPageRecord> ShownPage() const {
    return FTrail.empty() ? nullptr : FTrail.back().lock();
  }
  QString Text() const;
  // The place line and the whole computation, as "复制" puts it on the clipboard.
  QString CopiedText() const;

  // The keyboard into the text, which a screen reader then reads.
  void FocusText();

  // One step back: the same pixel in the page the shown page's step read.
  void StepBack();
  // Back toward the page followed or pinned.
  void StepForward();
  // An arrow key moves the pixel one step within the picture and pins it; false for any other
  // key. The window's own keys, and the pages' while a pixel is pinned.
  bool NudgeByArrowKey(const QKeyEvent& event);

signals:
  // The window shows `pixel` of `page`; a null page when it is hidden.
  void PixelShown(std::shared_ptr<const TPageRecord> page, QPoint pixel);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  void Show(std::shared_ptr<const TPageRecord> page, const QString& caption, QPoint pixel);
  void Refresh();

  QLabel* FPlace;
  QPushButton* FBack;
  QPushButton* FForward;
  QPushButton* FFollow;
  QPushButton* FCopy;
  QComboBox* FChannel;
  QPlainTextEdit* FText;

  TCaptionOf FCaptionOf;
  TPixelInspection FInspection;
  // The page followed or pinned, then each page walked back to; never empty once shown. Not
  // kept: closing a page frees its picture even while this window names it.
  std::vector<std::weak_ptr<const TPageRecord>> FTrail;
  QString FCaption;
  QPoint FPixel;
  bool FPinned = false;
};
