// The picture, projected: F11 shows the active page's picture alone, full screen, its caption
// in a small bar at the top that fades after two seconds and comes back when the mouse moves.
// Every key of the window works there (the page's panel is lifted, not copied); Ctrl+Tab and
// Ctrl+Shift+Tab go between pages; Escape or F11 puts everything back as it was.
#pragma once

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QShortcut;
class QTabWidget;
class QTimer;
class TForm1;
class TTabSheet;

class TFullScreenController : public QObject {
  Q_OBJECT
public:
  // `pages` is the window's tab control.
  TFullScreenController(TForm1& form, QTabWidget* pages);

  bool FullScreen() const { return FStage != nullptr; }
  void SetFullScreen(bool on);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The active page's panel onto the stage, the one there before back to its page.
  void ShowPage(TTabSheet* page);
  void PutPanelBack();
  void PlacePanel();
  void ShowCaption();

  TForm1& FForm;
  QTabWidget* FPages;
  QList<QShortcut*> FStageKeys;  // Escape, Ctrl+Tab, Ctrl+Shift+Tab: only while full screen
  QWidget* FStage = nullptr;     // covers the whole window while full screen
  QLabel* FCaption = nullptr;
  QGraphicsOpacityEffect* FCaptionOpacity = nullptr;
  QPropertyAnimation* FCaptionFade = nullptr;
  QTimer* FCaptionShown = nullptr;
  QPointer<QWidget> FPanel;  // the lifted panel, and its place on its page
  QPointer<QWidget> FPanelPage;
  QMargins FPanelMargins;
  Qt::WindowStates FWindowStates;
};
