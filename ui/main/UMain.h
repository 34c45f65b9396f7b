// TForm1, the main window: the source page and result pages on the left, the five-section
// operation panel on the right. One class over several files, by command group:
//   UMain.cpp         construction, the operation panel's sections, splitter, close request
//   UMain_Pages.cpp   result pages
//   UMain_File.cpp    file commands, opening a file given on the command line or dropped
//   UMain_Point.cpp   point operations (grey, equalise, stretch, histogram save)
//   UMain_Filter.cpp  the filter command
// The window's additions are controllers fed by its page signals: the explaining windows
// (ExplainController.h), before and after (CompareController.h), the picture full screen
// (FullScreenController.h) and the lab report (ReportController.h).
// Every handler runs through Guarded (Guard.h); every question and dialog goes through
// Dialogs() (Dialogs.h).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "imaging/Bitmap.h"
#include "imaging/Matrix.h"
#include "imaging/Recipe.h"
#include "platform/pages/PageRecord.h"

namespace Ui {
class TForm1;
}
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class TExplainController;
class TImageView;
class TPanel;
class TTabSheet;

struct TSectionPair {
  TPanel* Header;
  TPanel* Content;
};

class TForm1 : public QWidget {
  Q_OBJECT
public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The operation panel (UMain.cpp).
  void HeadPanelClick(QObject* sender);
  void OpenSection(int index);
  void SplitterCanResize(int& newSize, bool& accept);
  void PanelTableContextResize();

  // Result pages (UMain_Pages.cpp). A page's Tag is its saved flag: 0 unsaved, 1 saved.
  TTabSheet* ActivePage() const;
  // The source page, then the result pages, in tab order.
  std::vector<TTabSheet*> PagesInTabOrder() const;
  // The page's file name without extension among all pages (PageFileStems, PageCommand.h).
  std::string FileStemOfPage(TTabSheet* page) const;
  // The page's caption, its key.
  QString CaptionOfPage(TTabSheet* page) const;
  // The page's record (PageRecord.h): its picture, saved flag and how it was made.
  const std::shared_ptr<TPageRecord>& RecordOfPage(TTabSheet* page) const;
  // ImageSource for the source page, else the image view inside the page's content panel.
  TImageView* ImageOfPage(TTabSheet* page) const;
  // False when a page captioned page's caption + "->" + name exists that the step made from
  // `input`, the page it reads: that page is then activated.
  bool NeedResultPage(TTabSheet* page, const QString& operationName,
                      const std::shared_ptr<const TPageRecord>& input);
  // A new active page captioned active caption + "->" + name, showing `bitmap`, which `step`
  // made while the page of `madeFrom` was active.
  void AddResultPage(TBitmap bitmap, const QString& operationName, TStep step,
                     std::shared_ptr<const TPageRecord> madeFrom);
  void PageControlImageChange();
  // "关闭当前页" can be pressed exactly when a result page is active.
  void UpdatePageCommands();
  // True when the page was written; false when the save dialog was cancelled.
  bool SavePage(TTabSheet* page);
  // For an unsaved page, asks `question` (Yes/No/Cancel) and saves on Yes. True when the page
  // may be closed: it was saved before or now, or the user answered No.
  bool OfferToSave(TTabSheet* page, const QString& question);
  // Offers every unsaved result page for saving, last first; false when the caller must stop.
  bool CloseUnsavedPages();

  // File commands (UMain_File.cpp).
  void SpeedButtonFileOpenClick();
  // "打开" with `path` already chosen: the command line's file and a dropped file.
  void OpenFile(const std::string& fileName);  // the file system's bytes (FileNames.h)
  // The source page gets a new record: `picture`, read from `fileName`.
  void SetSourcePicture(TBitmap picture, std::string fileName);
  void SpeedButtonSaveAsClick();
  void SpeedButtonCloseClick();
  void FormCloseQuery(bool& canClose);

  // Point operations (UMain_Point.cpp).
  void SpeedButtonGrayClick();
  void SpeedButtonEquilClick();
  void SpeedButtonConfirmClick();
  void SpeedButtonSaveTableClick();

  // The filter command (UMain_Filter.cpp).
  void SpeedButtonSetMatrixClick();
  // The template row by row in a message box without an owner: each element "%d" and a
  // space, each row ending in "\r\n".
  void ShowTemplate(const TMatrix<int>& matrix);

  // The inspector, the histogram window and copy as command.
  TExplainController& Explaining() const { return *FExplaining; }

signals:
  // The active page changed, or the picture it shows.
  void PageChanged(TTabSheet* page);
  // A result page and its picture's view were added, before the page becomes active.
  void PageAdded(TTabSheet* page, TImageView* view);

protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void FitInto(QSize room);
  void ConnectHandlers();
  void ConnectShortcuts();
  // The picture at `path` into the source page, then the active page's histogram.
  void LoadSource(std::string fileName);
  // DrawHistogram of the page's picture into ImageTable's picture.
  void PlotHistogram(const TPageRecord& page);
  // Deletes the page; the tab control picks the next active page (no page change of ours).
  void DestroyPage(TTabSheet* page);
  // After a page is closed or the source page gets a new record (PageRecord.h).
  void FreeUnreadPictures();
  static constexpr int FSectionCount = 5;

  std::unique_ptr<Ui::TForm1> ui;
  std::array<TSectionPair, FSectionCount> FSections{};
  int FOpenSection = 0;
  TExplainController* FExplaining;
};
