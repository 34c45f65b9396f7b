// The explaining windows of the main window: the pixel inspector follows the mouse over any
// page's picture and pins a clicked pixel; the histogram window follows the active page; a
// page's context menu (on its tab or its picture) opens them and copies the page as a
// dipdesk-cli command. Fed by the window's page signals; the tool windows are made when first
// shown and owned by the window.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QObject>
#include <QPoint>

class QMenu;
class QSpinBox;
class QTabWidget;
class TForm1;
class THistogramWindow;
class TImageView;
class TInspectorWindow;
struct TPageRecord;
class TTabSheet;

class TExplainController : public QObject {
  Q_OBJECT
public:
  // `pages` is the window's tab control, its first page the source; a double click on
  // `histogramPlot` opens the histogram window, which previews the stretch through the break
  // points R1, S1, R2, S2 as they are typed.
  TExplainController(TForm1& form, QTabWidget* pages, TImageView* histogramPlot,
                     std::array<QSpinBox*, 4> breakPoints);

  TInspectorWindow* ShowInspector();
  THistogramWindow* ShowHistogramWindow();
  // The dipdesk-cli line that rebuilds the page from its source file, on the clipboard.
  void CopyPageCommand(TTabSheet* page);

signals:
  // A page's context menu is about to show: other additions add their entries.
  void PageMenuOpening(QMenu* menu, TTabSheet* page);

private:
  void ConnectShortcuts();
  // The mouse over the page's picture feeds the inspector; its context menu.
  void ExplainPageView(TTabSheet* page, TImageView* view);
  void ShowPageMenu(TTabSheet* page, const QPoint& globalPos, std::optional<QPoint> pixel);
  // "界面缩放": the scales offered, the kept one checked; a choice is kept for the next start.
  void AddScaleMenu(QMenu& menu);
  // Every page's view frames the pixel the inspector shows and, on a filtered page, the block
  // the template reads; a page of the window that the inspector walked back to becomes active.
  void MarkInspected(const std::shared_ptr<const TPageRecord>& page, QPoint pixel);
  // The break points into the histogram window while all four hold numbers.
  void PreviewBreakPoints();
  // The histogram window follows the active page.
  void HistogramWindowFollow();

  TForm1& FForm;
  QTabWidget* FPages;
  std::array<QSpinBox*, 4> FBreakPoints;
  TInspectorWindow* FInspector = nullptr;
  THistogramWindow* FHistogramWindow = nullptr;
};
