#include "platform/pages/PageHistogram.h"

#include "imaging/Explain.h"

THistogramFigure HistogramFigureOfPage(const TPageRecord& page) {
  THistogramFigure figure{GrayCountsOfPage(page), {}, {}};
  if (!page.Step) return figure;
  if (std::holds_alternative<TEqualizeStep>(*page.Step) ||
      std::holds_alternative<TStretchStep>(*page.Step)) {
    THistogram counted = GrayCountsOfPage(*page.Input);
    figure.Table = StepGrayTable(*page.Step, counted);
    if (figure.Table) figure.Input = counted;
  } else if (std::holds_alternative<TFilterStep>(*page.Step)) {
    figure.Input = GrayCountsOfPage(*page.Input);
  }
  return figure;
}
