#include "platform/pages/PageRecord.h"

#include <set>
#include <vector>

THistogram GrayCountsOfPage(const TPageRecord& page) {
  return page.Histogram ? *page.Histogram : CountGrayLevels(*page.Picture);
}

void FreeUnreadPictures(std::span<const std::shared_ptr<TPageRecord>> open) {
  std::set<const TPageRecord*> read;  // the open pages' records and those they were made from
  std::vector<const TPageRecord*> reached;
  for (const std::shared_ptr<TPageRecord>& page : open) {
    read.insert(page.get());
    for (const TPageRecord* parent : {page->MadeFrom.get(), page->Input.get()})
      if (parent) read.insert(parent);
    reached.push_back(page.get());
  }
  const std::shared_ptr<const TBitmap> empty = std::make_shared<const TBitmap>();
  std::set<const TPageRecord*> seen;
  while (!reached.empty()) {
    const TPageRecord* record = reached.back();
    reached.pop_back();
    if (!seen.insert(record).second) continue;
    if (!read.contains(record)) {
      record->Picture = empty;
      record->Histogram.reset();
    }
    for (const TPageRecord* parent : {record->MadeFrom.get(), record->Input.get()})
      if (parent) reached.push_back(parent);
  }
}
