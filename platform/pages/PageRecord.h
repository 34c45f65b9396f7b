// What the window knows of a page beside its widgets: the picture it shows, whether it was
// saved, and how it was made. Each tab page owns its record (TabSheet.h); the page's image
// view shows the record's picture, and the captions stay the pages' keys.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "imaging/Bitmap.h"
#include "imaging/Histogram.h"
#include "imaging/Recipe.h"

// Between a page's caption and the name of the step that made a page from it.
inline constexpr char CaptionArrow[] = "->";

struct TPageRecord {
  // Never null, and changed only by FreeUnreadPictures: shared with the page's view and with
  // the records of pages made from this one, so a page made from it keeps it after this page
  // is closed.
  mutable std::shared_ptr<const TBitmap> Picture = std::make_shared<const TBitmap>();
  // The saved flag, the page's Tag: 0 when the page is made, 1 after a successful save.
  int Tag = 0;
  // The page that was active when the operation ran; null for the source page.
  std::shared_ptr<const TPageRecord> MadeFrom;
  // The page whose picture the step read: MadeFrom, except for the grey step, which always
  // reads the source page whatever page is active. Null for the source page.
  std::shared_ptr<const TPageRecord> Input;
  // The operation with every parameter it ran with; none for the source page.
  std::optional<TStep> Step;
  // The source page's file, as given to the picture loader; empty for result pages and
  // before a file is opened.
  std::string FileName;
  // The counts of Picture's grey levels once the window has plotted them, or taken them from
  // the input's (StepHistogram), so that a 24 MP picture is counted once, not on every page
  // change; emptied with Picture.
  mutable std::optional<THistogram> Histogram;
};

// The counts of the page's grey levels: its kept ones, else counted afresh (and not kept, so
// that worker threads may ask).
THistogram GrayCountsOfPage(const TPageRecord& page);

// Once a page is closed, its record stays with the pages made from it (their steps, the
// copied command, the inspector's walk back), but its picture only as long as an open page
// reads it: one made from it directly. Every other record that the open pages' records reach
// has its picture emptied, so a chain of closed pages holds no pictures. `open` are the
// records of the open pages.
void FreeUnreadPictures(std::span<const std::shared_ptr<TPageRecord>> open);
