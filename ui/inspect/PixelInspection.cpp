#include "ui/inspect/PixelInspection.h"

#include "imaging/ExplainText.h"

std::string TPixelInspection::Text(const std::shared_ptr<const TPageRecord>& page, int x, int y,
                                   std::optional<int> channel) {
  if (!page->Step) return DescribePagePixel(*page->Picture, x, y, std::nullopt);
  if (FPage != page) {
    FExplainer.emplace(page->Input->Picture, *page->Step);
    FPage = page;
  }
  return DescribePagePixel(*page->Picture, x, y, FExplainer->At(x, y), channel);
}
