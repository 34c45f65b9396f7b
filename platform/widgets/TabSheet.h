// A page of a tab control, owning its page record (PageRecord.h).
#pragma once

#include <memory>

#include <QWidget>

#include "platform/pages/PageRecord.h"

class TImageView;

class TTabSheet : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;

  // Replaced, not changed, when the page gets a new picture, so pages made from the old
  // record keep it.
  std::shared_ptr<TPageRecord> Record = std::make_shared<TPageRecord>();

  // The saved flag under the page's own name: reads and writes go to Record->Tag.
  class TTag {
  public:
    explicit TTag(TTabSheet& page) : FPage(page) {}
    TTag(const TTag&) = delete;
    TTag& operator=(const TTag&) = delete;
    operator int() const { return FPage.Record->Tag; }
    TTag& operator=(int tag) {
      FPage.Record->Tag = tag;
      return *this;
    }

  private:
    TTabSheet& FPage;
  };
  TTag Tag{*this};

  // The view that shows the page's picture, on a panel of the page (or lifted off it for a
  // while); set by whoever makes it, gone with the page.
  TImageView* View = nullptr;
};
