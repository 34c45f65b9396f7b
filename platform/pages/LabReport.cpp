#include "platform/pages/LabReport.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "imaging/Convolve.h"
#include "imaging/ExplainText.h"
#include "imaging/Histogram.h"
#include "platform/pages/PageCommand.h"

namespace {

// `text` as HTML character data; bytes that are not UTF-8 become U+FFFD.
std::string Escaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&':
        out += "&amp;";
        ++i;
        continue;
      case '<':
        out += "&lt;";
        ++i;
        continue;
      case '>':
        out += "&gt;";
        ++i;
        continue;
      case '"':
        out += "&quot;";
        ++i;
        continue;
      default: break;
    }
    const int length = c < 0x80         ? 1
                       : (c >> 5) == 6  ? 2
                       : (c >> 4) == 14 ? 3
                       : (c >> 3) == 30 ? 4
                                        : 0;
    bool valid = length > 0 && i + std::size_t(length) <= text.size() &&
                 (length > 1 || c >= 0x20 || c == '\n' || c == '\t');
    for (int k = 1; valid && k < length; ++k)
      valid = (static_cast<unsigned char>(text[i + k]) >> 6) == 2;
    if (valid) {
      out.append(text.substr(i, std::size_t(length)));
      i += std::size_t(length);
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::string Number(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The step and every parameter in words, as the window speaks.
std::string StepInWords(const TStep& step) {
  struct TWords {
    std::string operator()(TGrayStep) const {
      return "灰度变换：每个像素的灰度 GrayLevel = (R·9798 + G·19235 + B·3735) >> 15 "
             "写入蓝、绿、红三个通道（读源图）";
    }
    std::string operator()(TEqualizeStep) const {
      return "直方图均衡：table[g] = cumulative[g]·255 + 0.5 截断取整，cumulative[g] 为输入页"
             "灰度 0..g 的像素比例（单精度逐级累加）";
    }
    std::string operator()(THistogramStep) const { return "直方图"; }
    std::string operator()(const TStretchStep& s) const {
      return "线性拉伸变换：折点 (R1,S1) = (" + std::to_string(s.R1) + "," + std::to_string(s.S1) +
             ")，(R2,S2) = (" + std::to_string(s.R2) + "," + std::to_string(s.S2) +
             ")，经 (0,0) 与 (255,255) 的三段折线，整数除法向零截断";
    }
    std::string operator()(const TFilterStep& s) const {
      const std::string n = std::to_string(s.Matrix.Size());
      std::string words = StepTitle(s);
      words += "（类型“";
      words += FilterTypeText(s.Type);
      words += IsPresetTemplate(s) ? "”，预设模板 " : "”，输入的模板 ";
      words += n + "×" + n + "）";
      return words;
    }
  };
  return std::visit(TWords{}, step);
}

// The divisor of a weighted template and the rule that chose it, or the median's rule.
std::string TemplateRule(const TFilterStep& step) {
  if (step.Type == TFilterType::Median)
    return "中值：样本为权值非零处的 (w·v) mod 256，排序后取第 k/2 项（从 0 数起）";
  const TConvolveDivisor d = ConvolveDivisor(step.Matrix);
  const int n = step.Matrix.Size();
  if (d.AnyNegative)
    return "除数 " + std::to_string(d.Divisor) + " = n·n = " + std::to_string(n) + "×" +
           std::to_string(n) + "，因为有负权值（权值之和为 " + std::to_string(d.WeightSum) + "）";
  return "除数 " + std::to_string(d.Divisor) + " = 权值之和；和 / 除数向零截断，取低 8 位";
}

std::string TemplateGrid(const TMatrix<int>& matrix) {
  std::string html = "<table class=\"template\">";
  for (int r = 0; r < matrix.Size(); ++r) {
    html += "<tr>";
    for (int c = 0; c < matrix.Size(); ++c)
      html += "<td>" + std::to_string(matrix.At(r, c)) + "</td>";
    html += "</tr>";
  }
  return html + "</table>\n";
}

std::string Statistics(const THistogram& counts) {
  const THistogramSummary s = SummarizeHistogram(counts);
  const std::pair<const char*, std::string> rows[] = {
      {"像素数", std::to_string(s.Pixels)}, {"平均", Number(s.Mean, 3)},
      {"中位数", std::to_string(s.Median)}, {"最小", std::to_string(s.Minimum)},
      {"最大", std::to_string(s.Maximum)},  {"标准差", Number(s.StandardDeviation, 3)},
  };
  std::string html = "<table class=\"stats\"><tr>";
  for (const auto& row : rows) html += std::string("<th>") + row.first + "</th>";
  html += "</tr><tr>";
  for (const auto& row : rows) html += "<td>" + row.second + "</td>";
  return html + "</tr></table>\n";
}

constexpr const char* StyleSheet =
    R"(body { font-family: "WenQuanYi Micro Hei", sans-serif; margin: 2em; color: #000; }
h1 { font-size: 1.6em; }
section.page { border-top: 1px solid #888; padding-top: 1em; margin-top: 1.5em; }
h2.caption { font-size: 1.2em; }
figure { margin: 0.5em 0; }
img.picture { max-width: 100%; max-height: 60vh; image-rendering: pixelated; }
img.histogram { width: 480px; max-width: 100%; }
table { border-collapse: collapse; margin: 0.5em 0; }
td, th { border: 1px solid #999; padding: 0.15em 0.5em; text-align: right; }
table.template td { min-width: 2.5em; font-family: monospace; }
pre.command { white-space: pre-wrap; word-break: break-all; background: #f4f4f4; padding: 0.5em; }
@media print {
  body { margin: 0; }
  section.page { break-before: page; border-top: none; margin-top: 0; }
  section.page:first-of-type { break-before: auto; }
  section.page { break-inside: avoid; }
  img.picture { max-height: 9cm; }
  img.histogram { width: 9cm; }
  pre.command { background: none; border: 1px solid #999; }
}
)";

}  // namespace

std::vector<TReportPage> ReportPages(const std::vector<std::shared_ptr<const TPageRecord>>& pages,
                                     const std::vector<std::string>& captions) {
  std::vector<const TPageRecord*> records;
  for (const auto& page : pages) records.push_back(page.get());
  const std::vector<std::string> stems = PageFileStems(records);
  std::vector<TReportPage> report;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    char index[32];
    std::snprintf(index, sizeof index, "%02zu-", i);
    report.push_back({pages[i], captions[i], index + stems[i]});
  }
  return report;
}

TReportSource ReportSourceOf(const TPageRecord& source) {
  std::error_code error;
  const std::uintmax_t bytes =
      source.FileName.empty() ? 0 : std::filesystem::file_size(source.FileName, error);
  return {source.FileName, error ? 0 : bytes};
}

std::string ReportHtml(const TReportSource& source, const std::vector<TReportPage>& pages) {
  const std::string fileName = source.FileName.empty()
                                   ? std::string("（未从文件读入）")
                                   : std::filesystem::path(source.FileName).filename().string();
  std::string html = "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\"/>\n";
  html += "<title>实验报告：" + Escaped(fileName) + "</title>\n<style>\n";
  html += StyleSheet;
  html += "</style>\n</head>\n<body>\n<header>\n<h1>数字图像处理实验报告</h1>\n";
  html += "<p class=\"source\">源图文件：<span class=\"file\">" + Escaped(fileName) + "</span>";
  if (!pages.empty()) {
    const TBitmap& picture = *pages.front().Record->Picture;
    html +=
        "，" + std::to_string(picture.Width()) + " × " + std::to_string(picture.Height()) + " 像素";
  }
  if (source.Bytes) html += "，" + std::to_string(source.Bytes) + " 字节";
  html += "</p>\n<p>共 " + std::to_string(pages.size()) +
          " 页：源图与每个结果页，按标签顺序。</p>\n</header>\n";
  for (const TReportPage& page : pages) {
    const TPageRecord& record = *page.Record;
    const std::string name = Escaped(page.Name);
    html += "<section class=\"page\" id=\"" + name + "\">\n";
    html += "<h2 class=\"caption\">" + Escaped(page.Caption) + "</h2>\n";
    html +=
        "<p class=\"step\">" +
        (record.Step ? Escaped(StepInWords(*record.Step)) : std::string("源图：从文件读入的像素")) +
        "</p>\n";
    if (record.Step)
      if (const auto* filter = std::get_if<TFilterStep>(&*record.Step))
        html += TemplateGrid(filter->Matrix) + "<p class=\"rule\">" +
                Escaped(TemplateRule(*filter)) + "</p>\n";
    html += "<figure><img class=\"picture\" src=\"pages/" + name + ".png\" alt=\"" +
            Escaped(page.Caption) + "\"/></figure>\n";
    html += "<figure><img class=\"histogram\" src=\"histograms/" + name +
            ".png\" alt=\"直方图\"/><figcaption>直方图（<a href=\"histograms/" + name +
            ".csv\">数据 CSV</a>）</figcaption></figure>\n";
    html += Statistics(GrayCountsOfPage(record));
    if (const std::optional<std::string> command = RebuildCommand(record, page.Name + ".bmp"))
      html += "<pre class=\"command\">" + Escaped(*command) + "</pre>\n";
    html += "</section>\n";
  }
  return html + "</body>\n</html>\n";
}

std::string ReportRecipe(const std::vector<TReportPage>& pages) {
  std::string recipe =
      "#!/bin/sh\n# Rebuilds every result page of the report, as NN-NAME.bmp in the current "
      "folder.\nset -e\n";
  for (const TReportPage& page : pages) {
    if (!page.Record->Step) continue;
    const std::optional<std::string> command = RebuildCommand(*page.Record, page.Name + ".bmp");
    recipe += command ? *command + "\n" : "# " + page.Name + ": its source was read from no file\n";
  }
  return recipe;
}
