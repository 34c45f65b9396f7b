#include "ui/inspect/PixelInspection.h"

#include "imaging/ExplainText.h"

std::string TPixelInspection::Text(const std::shared_ptr<const TPageRecord>& page, int x, int y,
                                   std::optional<int> channel) {
  const TBitmap& picture = *page->Picture;
  const TGrayLevelSum level = GrayLevelSumAt(picture, x, y);
  std::string text = "像素 (" + std::to_string(x) + ", " + std::to_string(y) + ")，本页 " +
                     std::to_string(picture.Width()) + "×" + std::to_string(picture.Height()) +
                     "\n";
  text += "B G R = " + std::to_string(level.Blue) + " " + std::to_string(level.Green) + " " +
          std::to_string(level.Red) + "\n";
  text += DescribeGrayLevel(level) + "\n\n";
  if (!page->Step) return text + "源图：从文件读入的像素\n";
  if (FPage != page) {
    FExplainer.emplace(page->Input->Picture, *page->Step);
    FPage = page;
  }
  return text + DescribePixel(FExplainer->At(x, y), channel);
}
