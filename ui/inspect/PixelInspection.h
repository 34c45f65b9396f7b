// What the pixel inspector says of one pixel of a page (DescribePagePixel, ExplainText.h), with
// the explanation of the page's step from the page the step read. Keeps the explainer of the
// last page asked about, so moving over one page costs no recount.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "imaging/Explain.h"
#include "platform/pages/PageRecord.h"

class TPixelInspection {
public:
  // 0 <= x < width, 0 <= y < height of the page's picture. `channel` and `inputName` as in
  // DescribePixel.
  std::string Text(const std::shared_ptr<const TPageRecord>& page, int x, int y,
                   std::optional<int> channel, const std::string& inputName);

private:
  std::weak_ptr<const TPageRecord> FPage;  // the page FExplainer explains
  std::optional<TStepExplainer> FExplainer;
};
