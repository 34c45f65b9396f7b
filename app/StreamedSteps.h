// The batch tool's steps on a picture's rows as they are decoded (TRowSteps, PictureFile.h),
// giving the bytes ApplyStep gives on the whole picture:
//  - grey and stretch steps a row at a time, one table for a run of them;
//  - a template on strips of rows, with the h = n/2 rows of halo it needs above and below;
//    of each strip only the rows the whole picture would give are passed on (Convolve.h and
//    Median.h: a border band of h rows is a copy, and so is a picture too small for it);
//  - equalisation on the grey levels of the whole picture, one byte a pixel, counted as they
//    come and mapped once the last has come.
// Rows are blue, green and red until a step makes them grey, then one level a pixel.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "imaging/GrayTableType.h"
#include "imaging/Recipe.h"
#include "platform/files/PictureFile.h"

class TStreamedSteps final : public TRowSteps {
public:
  // Nothing for steps that need the whole picture (the histogram plot) and for a refused
  // template. `stripRows` are the rows a template makes at once; 0 chooses them by the
  // picture's width.
  static std::unique_ptr<TStreamedSteps> Of(const std::vector<TStep>& steps, int stripRows = 0);
  ~TStreamedSteps() override;

  bool Start(int width, int height, bool greyRows, TRowTaker take) override;
  void Row(const std::uint8_t* row) override;
  void Finish() override;
  int RowsAtOnce() const override { return FRowsAtOnce; }

  // The most a picture of this size takes in memory on its way through the steps and
  // StreamPicture: its strips and rows, the grey levels equalisation keeps, the grey levels
  // of a colour result while it is all grey, and the encoded file.
  std::int64_t BytesInFlight(std::int64_t width, std::int64_t height) const;

  class TStage;

private:
  struct TEqualizeLevels {};
  // A run of point steps as one table, a template, or equalisation.
  using TPart = std::variant<TGrayTable, TFilterStep, TEqualizeLevels>;

  TStreamedSteps(std::vector<TPart> parts, int stripRows);
  int StripRows(std::int64_t width) const;
  std::int64_t RowsAtOnce(std::int64_t width, std::int64_t height) const;
  // True when the rows after the first `parts` parts are grey: the picture's are, or some of
  // those parts is not a template.
  bool GreyAfter(std::size_t parts) const;

  std::vector<TPart> FParts;
  int FStripRows;
  std::vector<std::unique_ptr<TStage>> FStages;
  TRowTaker FTake;
  int FRowsAtOnce = 1;
  bool FGreyRows = false;  // the picture's own rows are grey levels
};
