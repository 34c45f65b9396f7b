#include "ui/inspect/PixelInspection.h"

#include "imaging/ExplainText.h"

std::string TPixelInspection::Text(const std::shared_ptr<const TPageRecord>& page, int x, int y,
                                   std::optional<int> channel, const std::string& inputName) {
  if (!page->Step) return DescribePagePixel(*page->Picture, x, y, std::nullopt);
  if (FPage.lock() != page) {
    // The explainer is used only while its page lives, and with it the input it reads, so it
    // keeps nothing alive: a closed page's pictures go with it.
    const std::shared_ptr<const TBitmap> input(std::shared_ptr<const TBitmap>(),
                                               page->Input->Picture.get());
    FExplainer.emplace(input, *page->Step);
    FPage = page;
  }
  return DescribePagePixel(*page->Picture, x, y, FExplainer->At(x, y), channel, inputName);
}
