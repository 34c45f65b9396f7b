#include "app/StreamedSteps.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "imaging/Convolve.h"
#include "imaging/Equalize.h"
#include "imaging/PointKernels.h"
#include "imaging/Stretch.h"

// One part of the steps: takes the rows of the part before it and gives its own to FNext.
class TStreamedSteps::TStage {
public:
  explicit TStage(TRowTaker next) : FNext(std::move(next)) {}
  virtual ~TStage() = default;
  virtual void Row(const std::uint8_t* row) = 0;
  virtual void Finish() {}  // after the last row: the rows still held

protected:
  const TRowTaker FNext;
};

namespace {

using TStage = TStreamedSteps::TStage;

// A run of point steps: a grey level a pixel through their table.
class TPointStage final : public TStage {
public:
  TPointStage(const TGrayTable& table, int width, bool greyIn, TRowTaker next)
      : TStage(std::move(next)), FTable(table), FGreyIn(greyIn), FLevels(std::size_t(width)) {}

  void Row(const std::uint8_t* row) override {
    if (FGreyIn)
      MapLevels(row, FLevels.data(), FLevels.size(), FTable);
    else
      MapGrayToLevels(row, FLevels.data(), FLevels.size(), FTable);
    FNext(FLevels.data());
  }

private:
  const TGrayTable FTable;
  const bool FGreyIn;
  std::vector<std::uint8_t> FLevels;
};

// A template on strips: each strip holds the rows it makes and h rows of halo above and
// below, runs the step on them as on a picture of their own and passes on the rows that come
// out as in the whole picture. Those are all but its first h rows (unless it starts the
// picture) and its last h (unless it ends it); the last 2h rows begin the next strip.
class TTemplateStage final : public TStage {
public:
  TTemplateStage(const TFilterStep& step, int width, int height, int stripRows, bool grey,
                 TRowTaker next)
      : TStage(std::move(next)),
        FStep(step),
        FReach(step.Matrix.Size() / 2),
        FHeight(height),
        FGrey(grey),
        FStrip(width, std::min(height, stripRows + 2 * FReach)),
        FLevels(grey ? std::size_t(width) : 0) {}

  void Row(const std::uint8_t* row) override {
    std::uint8_t* into = FStrip.ScanLine(FFilled++);
    if (FGrey) {
      std::memcpy(into, row, std::size_t(FStrip.Width()));
      ExpandGrayLevels(into, std::size_t(FStrip.Width()), SameGrayLevels);
    } else {
      std::memcpy(into, row, FStrip.RowBytes());
    }
    if (FFilled == FStrip.Height() || FFirst + FFilled == FHeight) Filter();
  }

private:
  void Filter() {
    const bool last = FFirst + FFilled == FHeight;
    // Not one ?: expression, which would copy the strip.
    const TBitmap result =
        FFilled == FStrip.Height() ? ApplyStep(FStrip, FStep) : ApplyStep(FirstRows(), FStep);
    const int end = last ? FFilled : FFilled - FReach;
    for (int y = FFirst == 0 ? 0 : FReach; y < end; ++y) Give(result.ScanLine(y));
    if (last) return;
    const int halo = 2 * FReach;
    std::memmove(FStrip.ScanLine(0), FStrip.ScanLine(FFilled - halo),
                 std::size_t(halo) * FStrip.RowBytes());
    FFirst += FFilled - halo;
    FFilled = halo;
  }

  // The picture's last strip, shorter than the others.
  TBitmap FirstRows() const {
    TBitmap rows(FStrip.Width(), FFilled);
    std::memcpy(rows.Bits(), FStrip.Bits(), rows.ByteCount());
    return rows;
  }

  void Give(const std::uint8_t* row) {
    if (!FGrey) return FNext(row);
    // R = G = B, whose grey level is that value
    MapGrayToLevels(row, FLevels.data(), FLevels.size(), SameGrayLevels);
    FNext(FLevels.data());
  }

  const TStep FStep;
  const int FReach, FHeight;
  const bool FGrey;  // the rows are grey levels, made three channels for the step
  TBitmap FStrip;
  int FFirst = 0;   // the picture's row that is the strip's first
  int FFilled = 0;  // the strip's rows that hold one
  std::vector<std::uint8_t> FLevels;
};

// Equalisation: every grey level kept and counted, the table built after the last row.
class TEqualizeStage final : public TStage {
public:
  TEqualizeStage(int width, int height, bool greyIn, TRowTaker next)
      : TStage(std::move(next)),
        FWidth(std::size_t(width)),
        FHeight(height),
        FGreyIn(greyIn),
        FLevels(std::make_unique_for_overwrite<std::uint8_t[]>(FWidth * std::size_t(height))) {}

  void Row(const std::uint8_t* row) override {
    std::uint8_t* levels = FLevels.get() + FWidth * std::size_t(FRows++);
    if (!FGreyIn) return CountGrayPixels(row, FWidth, FHistogram.Count, levels);
    std::memcpy(levels, row, FWidth);
    for (std::size_t x = 0; x < FWidth; ++x) ++FHistogram.Count[levels[x]];
  }

  void Finish() override {
    const TGrayTable table =
        BuildEqualizeTable(FHistogram, std::int32_t(FWidth * std::size_t(FHeight)));
    for (int y = 0; y < FHeight; ++y) {
      std::uint8_t* levels = FLevels.get() + FWidth * std::size_t(y);
      MapLevels(levels, levels, FWidth, table);
      FNext(levels);
    }
  }

private:
  const std::size_t FWidth;
  const int FHeight;
  const bool FGreyIn;
  std::unique_ptr<std::uint8_t[]> FLevels;
  THistogram FHistogram;
  int FRows = 0;
};

}  // namespace

std::unique_ptr<TStreamedSteps> TStreamedSteps::Of(const std::vector<TStep>& steps, int stripRows) {
  // Adds a step to the parts; false for one that takes the whole picture. Every kind of step
  // says, so a new one cannot stream unseen.
  struct TAdd {
    std::vector<TPart>& Parts;
    // After a point step the picture is grey, and each later one maps a level through its
    // table: a run of them is one table of the first one's grey levels.
    bool Point(const TGrayTable& next) const {
      if (Parts.empty() || !std::holds_alternative<TGrayTable>(Parts.back()))
        Parts.emplace_back(SameGrayLevels);
      for (std::uint8_t& entry : std::get<TGrayTable>(Parts.back())) entry = next[entry];
      return true;
    }
    bool operator()(TGrayStep) const { return Point(SameGrayLevels); }
    bool operator()(const TStretchStep& s) const {
      return Point(BuildStretchTable(s.R1, s.S1, s.R2, s.S2));
    }
    bool operator()(TEqualizeStep) const {
      Parts.emplace_back(TEqualizeLevels{});
      return true;
    }
    bool operator()(const TFilterStep& filter) const {
      // A refused template is refused after the whole picture is read, as without streaming.
      if (filter.Type != TFilterType::Median && ConvolveDivisor(filter.Matrix).Divisor == 0)
        return false;
      Parts.emplace_back(filter);
      return true;
    }
    bool operator()(THistogramStep) const { return false; }
  };
  std::vector<TPart> parts;
  for (const TStep& step : steps)
    if (!std::visit(TAdd{parts}, step)) return nullptr;
  return std::unique_ptr<TStreamedSteps>(new TStreamedSteps(std::move(parts), stripRows));
}

TStreamedSteps::TStreamedSteps(std::vector<TPart> parts, int stripRows)
    : FParts(std::move(parts)), FStripRows(stripRows) {}

TStreamedSteps::~TStreamedSteps() = default;

int TStreamedSteps::StripRows(std::int64_t width) const {
  if (FStripRows > 0) return FStripRows;
  // A million pixels: enough for the step to spread them over the threads (RowBands.h), and
  // a block that Bitmap.cpp keeps for the next strip's result, so that takes no fresh pages.
  const std::int64_t rows = StreamedRunPixels / std::max<std::int64_t>(width, 1);
  return int(std::clamp<std::int64_t>(rows, 16, 1 << 20));
}

std::int64_t TStreamedSteps::RowsAtOnce(std::int64_t width, std::int64_t height) const {
  std::int64_t rows = 1;
  for (const TPart& part : FParts) {
    if (const auto* filter = std::get_if<TFilterStep>(&part))
      rows = std::max<std::int64_t>(rows, StripRows(width) + filter->Matrix.Size());
    if (std::holds_alternative<TEqualizeLevels>(part)) rows = height;
  }
  return std::min(rows, height);
}

bool TStreamedSteps::GreyAfter(std::size_t parts) const {
  return FGreyRows ||
         std::any_of(FParts.begin(), FParts.begin() + std::ptrdiff_t(parts),
                     [](const TPart& part) { return !std::holds_alternative<TFilterStep>(part); });
}

bool TStreamedSteps::Start(int width, int height, bool greyRows, TRowTaker take) {
  FTake = std::move(take);
  FGreyRows = greyRows;
  FRowsAtOnce = int(RowsAtOnce(width, height));
  FStages.clear();
  // Made from the last part to the first, each given the one after it.
  TRowTaker next = FTake;
  for (std::size_t i = FParts.size(); i-- > 0;) {
    const bool greyIn = GreyAfter(i);
    const TPart& part = FParts[i];
    std::unique_ptr<TStage> stage;
    if (const auto* table = std::get_if<TGrayTable>(&part))
      stage = std::make_unique<TPointStage>(*table, width, greyIn, std::move(next));
    else if (const auto* filter = std::get_if<TFilterStep>(&part))
      stage = std::make_unique<TTemplateStage>(*filter, width, height, StripRows(width), greyIn,
                                               std::move(next));
    else
      stage = std::make_unique<TEqualizeStage>(width, height, greyIn, std::move(next));
    next = [to = stage.get()](const std::uint8_t* row) { to->Row(row); };
    FStages.push_back(std::move(stage));
  }
  std::reverse(FStages.begin(), FStages.end());
  return GreyAfter(FParts.size());
}

void TStreamedSteps::Row(const std::uint8_t* row) {
  if (FStages.empty()) return FTake(row);
  FStages.front()->Row(row);
}

void TStreamedSteps::Finish() {
  for (const std::unique_ptr<TStage>& stage : FStages) stage->Finish();
}

std::int64_t TStreamedSteps::BytesInFlight(std::int64_t width, std::int64_t height) const {
  const std::int64_t pixels = width * height;
  const bool grey = GreyAfter(FParts.size());
  // The decoded rows; the encoded file, at most about the result's own bytes; and a colour
  // result's grey levels while it is all grey.
  std::int64_t bytes = (StreamedRowsAhead(width, RowsAtOnce(width, height)) + 1) * 3 * width +
                       (grey ? pixels : 4 * pixels);
  for (const TPart& part : FParts) {
    if (std::holds_alternative<TGrayTable>(part)) bytes += width;
    if (std::holds_alternative<TEqualizeLevels>(part)) bytes += pixels;
    // The strip, the step's result of it and the copy of a last, shorter one.
    if (const auto* filter = std::get_if<TFilterStep>(&part))
      bytes += 3 * 3 * width * (StripRows(width) + filter->Matrix.Size());
  }
  return bytes;
}
