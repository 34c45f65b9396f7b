#include "imaging/ExplainText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view ChannelNames[3] = {"蓝", "绿", "红"};

template <class... T>
std::string Format(const char* format, T... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

std::string Number(std::int64_t value) { return std::to_string(value); }

// A numeric grid of n x n cells, right-aligned in columns of one width.
std::vector<std::string> GridRows(const std::vector<std::string>& cells, int n) {
  std::size_t width = 1;
  for (const std::string& cell : cells) width = std::max(width, cell.size());
  std::vector<std::string> rows;
  for (int r = 0; r < n; ++r) {
    std::string row;
    for (int c = 0; c < n; ++c) {
      const std::string& cell = cells[std::size_t(r) * n + c];
      row += std::string(width - cell.size() + (c > 0 ? 1 : 0), ' ') + cell;
    }
    rows.push_back(row);
  }
  return rows;
}

template <class T>
std::vector<std::string> Texts(const std::vector<T>& values) {
  std::vector<std::string> texts;
  for (const T& value : values) texts.push_back(Number(std::int64_t(value)));
  return texts;
}

std::vector<std::string> WeightTexts(const TMatrix<int>& matrix) {
  std::vector<std::string> texts;
  for (int r = 0; r < matrix.Size(); ++r)
    for (int c = 0; c < matrix.Size(); ++c) texts.push_back(Number(matrix.At(r, c)));
  return texts;
}

std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i)
    text += (i ? std::string(separator) : "") + parts[i];
  return text;
}

// Each line of `text` two spaces in.
std::string Indented(const std::string& text) {
  std::string indented = "  ";
  for (const char c : text) indented += c == '\n' ? std::string("\n  ") : std::string(1, c);
  return indented;
}

// The channels whose blocks are written, with their names: on a grey neighbourhood (R = G = B
// in every cell, as on a grey page) the three blocks would be one block three times.
template <class TChannel>
std::vector<std::pair<int, std::string>> ShownChannels(const std::array<TChannel, 3>& channels,
                                                       std::optional<int> channel) {
  if (channel) return {{*channel, std::string(ChannelNames[*channel])}};
  if (channels[0].Values == channels[1].Values && channels[1].Values == channels[2].Values)
    return {{0, "R = G = B"}};
  return {{0, std::string(ChannelNames[0])},
          {1, std::string(ChannelNames[1])},
          {2, std::string(ChannelNames[2])}};
}

struct TDescribe {
  std::optional<int> Channel;
  std::string_view InputName;
  std::string Text;

  void Line(const std::string& line) { Text += line + '\n'; }

  void operator()(const TGrayPixel& p) {
    Line(Format("灰度变换：源图中同一位置的像素 B G R = %d %d %d", p.Source.Blue, p.Source.Green,
                p.Source.Red));
    Line(Indented(DescribeGrayLevel(p.Source)));
    Line(Format("  灰度 %d 写入蓝、绿、红三个通道", p.Source.Gray));
  }

  void operator()(const TEqualizePixel& p) {
    const int g = p.Input.Gray;
    Line("直方图均衡：输入页中同一位置的像素");
    Line(Indented(DescribeGrayLevel(p.Input)));
    Line(Format("  count[%d] = %d，像素总数 %d", g, p.Count, p.Total));
    Line(Format("  累计比例 cumulative[%d] = %s（单精度，逐级累加 count[i] / %d，i ≤ %d）", g,
                CumulativeText(p.Cumulative).c_str(), p.Total, g));
    Line(Format("  cumulative[%d]·255 + 0.5 = %s", g, ScaledText(p.Scaled).c_str()));
    Line(Format("  截断取整 → table[%d] = %d，写入三个通道", g, p.Entry));
  }

  void operator()(const TStretchPixel& p) {
    const TStretchStep& s = p.Step;
    const TStretchEntry& e = p.Entry;
    const int g = e.Level;
    Line(Format("线性拉伸：(R1,S1) = (%d,%d)，(R2,S2) = (%d,%d)", s.R1, s.S1, s.R2, s.S2));
    Line(Indented(DescribeGrayLevel(p.Input)));
    if (e.Run == 1 && e.Divisor == 0) {
      Line(Format("  第 1 段（g ≤ R1 = %d）：R1 为 0，项为 0", s.R1));
    } else if (e.Run == 1) {
      Line(Format("  第 1 段（g ≤ R1 = %d）：S1·g / R1", s.R1));
      Line(Format("    = %d·%d / %d = %d / %d = %d", s.S1, g, s.R1, e.Numerator, e.Divisor,
                  e.Quotient));
    } else if (e.Run == 2) {
      Line(Format("  第 2 段（R1 = %d < g ≤ R2 = %d）：S1 + (S2 - S1)·(g - R1) / (R2 - R1)", s.R1,
                  s.R2));
      Line(Format("    = %d + (%d - %d)·(%d - %d) / (%d - %d) = %d + %d / %d = %d + %d = %d", s.S1,
                  s.S2, s.S1, g, s.R1, s.R2, s.R1, s.S1, e.Numerator, e.Divisor, s.S1, e.Quotient,
                  e.Value));
    } else {
      const std::string after = Format("g > R1 = %d 且 g > R2 = %d", s.R1, s.R2);
      if (e.Divisor == 0) {
        Line("  第 3 段（" + after + "）：g = 255，项为 255");
      } else {
        Line("  第 3 段（" + after + "）：S2 + (g - R2)·(255 - S2) / (255 - R2)");
        Line(Format("    = %d + (%d - %d)·(255 - %d) / (255 - %d) = %d + %d / %d = %d + %d = %d",
                    s.S2, g, s.R2, s.S2, s.R2, s.S2, e.Numerator, e.Divisor, s.S2, e.Quotient,
                    e.Value));
      }
    }
    if (e.Divisor != 0) Line("  整数除法向零截断");
    Line(Format("  → table[%d] = %d，写入三个通道", g, e.Value));
  }

  void operator()(const TWeightedPixel& p) {
    const int n = p.Matrix.Size();
    const TConvolveDivisor& d = p.Divisor;
    Line(Format("加权平均 %d×%d", n, n));
    if (d.AnyNegative)
      Line(Format("  除数 = n·n = %d，因为有负权值（权值之和为 %s）", n * n,
                  Number(d.WeightSum).c_str()));
    else
      Line("  除数 = 权值之和 = " + Number(d.Divisor));
    const std::vector<std::string> weights = GridRows(WeightTexts(p.Matrix), n);
    for (const auto& [c, name] : ShownChannels(p.Channels, Channel)) {
      const TWeightedChannel& channel = p.Channels[c];
      const std::vector<std::string> values = GridRows(Texts(channel.Values), n);
      const std::vector<std::string> products = GridRows(Texts(channel.Products), n);
      Line(name + "：邻域 × 模板 = 乘积");
      for (int r = 0; r < n; ++r) {
        const bool middle = r == n / 2;
        Line("    " + values[r] + (middle ? "  *  " : "     ") + weights[r] +
             (middle ? "  =  " : "     ") + products[r]);
      }
      const std::string division =
          Number(channel.Sum) + " / " + Number(d.Divisor) + " = " + Number(channel.Quotient);
      std::string last = "  和 = " + Number(channel.Sum) + "；" + division + "（向零截断）";
      if (channel.Quotient != channel.Value)
        last += " → " + Number(channel.Value) + "（取低 8 位）";
      Line(last);
    }
  }

  void operator()(const TMedianPixel& p) {
    const int n = p.Matrix.Size();
    const std::size_t k = p.Channels[0].Samples.size();
    if (k == 0) {
      Line(Format("中值 %d×%d：模板没有非零权值，不选样本，像素取源图的值", n, n));
      return;
    }
    Line(Format("中值 %d×%d：模板选中 %zu 个样本，样本 = (w·v) mod 256，权值为 0 的位置（.）不选",
                n, n, k));
    const std::vector<std::string> weights = GridRows(WeightTexts(p.Matrix), n);
    for (const auto& [c, name] : ShownChannels(p.Channels, Channel)) {
      const TMedianChannel& channel = p.Channels[c];
      std::vector<std::string> samples;
      for (int cell = 0, taken = 0; cell < n * n; ++cell)
        samples.push_back(p.Matrix.At(cell / n, cell % n) != 0 ? Number(channel.Samples[taken++])
                                                               : ".");
      const std::vector<std::string> values = GridRows(Texts(channel.Values), n);
      const std::vector<std::string> sampleRows = GridRows(samples, n);
      Line(name + "：邻域 v，模板 w → 样本");
      for (int r = 0; r < n; ++r)
        Line("    " + values[r] + "     " + weights[r] + (r == n / 2 ? " --> " : "     ") +
             sampleRows[r]);
      std::vector<std::string> sorted = Texts(channel.Sorted);
      sorted[k / 2] = "[" + sorted[k / 2] + "]";
      Line("    排序：" + Joined(sorted, " "));
      Line(Format("    第 k/2 = %zu/2 = %zu 项（从 0 数起）→ %d", k, k / 2, channel.Value));
    }
  }

  void operator()(const TBorderPixel& p) {
    const int h = p.Reach;
    // The band copies the page the step read, which is the source only for a first step.
    const std::string from =
        InputName.empty() ? std::string("输入页") : "“" + std::string(InputName) + "”";
    Line(Format("边框带（h = %d）：从%s复制，未经计算", h, from.c_str()));
    if (p.Width <= 2 * h || p.Height <= 2 * h)
      Line("  图片不比模板大，没有计算的像素，整幅复制");
    else
      Line(Format("  边框带以内是计算的像素：x = %d..%d，y = %d..%d", h, p.Width - h - 1, h,
                  p.Height - h - 1));
  }
};

}  // namespace

std::string DescribeGrayLevel(const TGrayLevelSum& level) {
  return Format(
      "GrayLevel = (R·9798 + G·19235 + B·3735) >> 15\n"
      "  = (%d·9798 + %d·19235 + %d·3735) >> 15 = %d >> 15 = %d",
      level.Red, level.Green, level.Blue, level.Sum, level.Gray);
}

std::string CumulativeText(float cumulative) { return Format("%.9g", double(cumulative)); }
std::string ScaledText(double scaled) {
  // Nine significant digits, cut rather than rounded (a rounded 100.99999994 would read 101,
  // where the truncation gives 100); "…" when digits were cut.
  const std::string exact = Format("%.40f", scaled);  // every digit of the double
  const std::size_t dot = exact.find('.');
  const std::size_t lead = exact.find_first_not_of("0.");
  std::size_t end = std::min(exact.size(), std::max(dot + 1, lead + 9 + (lead < dot ? 1 : 0)));
  const bool cut = exact.find_first_not_of('0', end) != std::string::npos;
  while (end > dot + 1 && exact[end - 1] == '0') --end;
  if (end == dot + 1) --end;
  return exact.substr(0, end) + (cut ? "…" : "");
}

std::string StepTitle(const TStep& step) {
  struct TTitle {
    std::string operator()(TGrayStep) const { return "灰度变换"; }
    std::string operator()(TEqualizeStep) const { return "直方图均衡"; }
    std::string operator()(THistogramStep) const { return "直方图"; }
    std::string operator()(const TStretchStep& s) const {
      return Format("线性拉伸 (%d,%d) (%d,%d)", s.R1, s.S1, s.R2, s.S2);
    }
    std::string operator()(const TFilterStep& s) const {
      const int n = s.Matrix.Size();
      return Format(s.Type == TFilterType::Median ? "中值滤波 %d×%d" : "加权平均 %d×%d", n, n);
    }
  };
  return std::visit(TTitle{}, step);
}

std::string DescribePixel(const TPixelExplanation& explanation, std::optional<int> channel,
                          std::string_view inputName) {
  TDescribe describe{channel, inputName, {}};
  std::visit(describe, explanation.Reason);
  describe.Line(Format("结果 B G R = %d %d %d", explanation.Result[0], explanation.Result[1],
                       explanation.Result[2]));
  return describe.Text;
}

std::string DescribePagePixel(const TBitmap& picture, int x, int y,
                              const std::optional<TPixelExplanation>& explanation,
                              std::optional<int> channel, std::string_view inputName) {
  const TGrayLevelSum level = GrayLevelSumAt(picture, x, y);
  std::string text = "像素 (" + std::to_string(x) + ", " + std::to_string(y) + ")，本页 " +
                     std::to_string(picture.Width()) + "×" + std::to_string(picture.Height()) +
                     "\n";
  text += "B G R = " + std::to_string(level.Blue) + " " + std::to_string(level.Green) + " " +
          std::to_string(level.Red) + "\n";
  text += DescribeGrayLevel(level) + "\n\n";
  if (!explanation) return text + "源图：从文件读入的像素\n";
  return text + DescribePixel(*explanation, channel, inputName);
}
