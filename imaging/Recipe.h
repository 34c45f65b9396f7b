// A page's recipe: the operations that made it, each with every parameter it ran with, and
// their one textual form, the batch tool's step words ("gray", "stretch:100,50,200,220",
// "filter:blur:0,-1,0/-1,5,-1/0,-1,0"). A word needs no quoting in sh.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "imaging/Bitmap.h"
#include "imaging/Matrix.h"

// The template dialog's three type texts, as the filters they choose.
enum class TFilterType { Blur, Smooth, Median };

// The type's word in a step: "blur", "smooth" or "median".
std::string_view FilterTypeStepWord(TFilterType type);

// The type's text in the template dialog: "模糊", "平滑" or "中值".
std::string_view FilterTypeText(TFilterType type);

// The filter of an exact type text ("模糊", "平滑", "中值"); nothing for any other text.
std::optional<TFilterType> FilterTypeOfText(std::string_view typeText);

// Shown when a weighted-average template has no non-zero weight.
inline constexpr std::string_view AllZeroTemplateRefusal = "所选矩阵元素不能全为零！";

// The median for TFilterType::Median, else the weighted average; no result when the weighted
// average refuses the template (AllZeroTemplateRefusal).
std::optional<TBitmap> TemplateFilterBitmap(const TBitmap& source, TFilterType type,
                                            const TMatrix<int>& matrix);

struct TGrayStep {};
struct TEqualizeStep {};
struct TStretchStep {
  int R1, S1, R2, S2;  // 0..255
};
struct TFilterStep {
  TFilterType Type;
  TMatrix<int> Matrix;  // 3, 5 or 7 wide
};
// The 127 x 87 histogram plot: only ever the last step of a batch run, never a page.
struct THistogramStep {};

using TStep = std::variant<TGrayStep, TEqualizeStep, TStretchStep, TFilterStep, THistogramStep>;

// True when the step's template is the preset of its type and size (Presets.h).
bool IsPresetTemplate(const TFilterStep& step);

// The step applied to `input`. Throws std::runtime_error(AllZeroTemplateRefusal) for a refused
// template.
TBitmap ApplyStep(const TBitmap& input, const TStep& step);

// Throws std::invalid_argument, saying what is wrong, for any word that is not a step.
TStep ParseStepWord(std::string_view word);
// The word that ParseStepWord reads back as `step`; a preset's template is written by its size.
std::string StepWord(const TStep& step);
