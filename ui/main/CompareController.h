// Before and after: while backslash is held, a result page's view shows the page it was made
// from (its record's MadeFrom) in the same region at the same zoom; Ctrl+backslash puts that
// page beside the result, input left, in the page's own panel, the two locked together. Fed by
// the window's page signals.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class TForm1;
class TImageView;
class TTabSheet;

class TCompareController : public QObject {
  Q_OBJECT
public:
  explicit TCompareController(TForm1& form);

private:
  // The caption of the page `page` was made from: its own less the last step.
  QString CaptionMadeFrom(TTabSheet* page) const;
  // While on, the active result page's view shows the page it was made from.
  void ShowMadeFrom(bool on);
  // The view of the page's input beside its result, once made.
  TImageView* MadeFromViewOfPage(TTabSheet* page) const;
  // The page's input beside its result while side by side is on, else hidden.
  void LayOutSideBySide(TTabSheet* page);

  TForm1& FForm;
  bool FSideBySide = false;
  QPointer<TTabSheet> FShowingMadeFrom;  // the page showing its input while backslash is held
};
