#include "platform/widgets/LabReportFiles.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "imaging/PointTable.h"
#include "imaging/RowBands.h"
#include "platform/files/FileErrors.h"
#include "platform/files/PictureFile.h"
#include "platform/pages/PageHistogram.h"
#include "platform/widgets/HistogramChart.h"

namespace {

// A fast zlib level: a 24 MP page in a fraction of a second, still lossless.
constexpr int ReportPngCompression = 1;

void MakeFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw EPictureError(TFileAction::Save, folder, TFileFault::System, {error.value()});
}

}  // namespace

void WriteLabReport(const std::string& folder, const TReportSource& source,
                    const std::vector<TReportPage>& pages,
                    const std::function<void(int done, int total)>& progress) {
  for (const std::string& sub : {folder, folder + "/pages", folder + "/histograms"})
    MakeFolder(sub);
  // Each task one file; the pictures first, the largest work.
  std::vector<std::function<void()>> tasks;
  for (const TReportPage& page : pages)
    tasks.push_back([&folder, &page] {
      SavePicture(*page.Record->Picture, folder + "/pages/" + page.Name + ".png",
                  {TPictureFormat::Png, 90, ReportPngCompression});
    });
  for (const TReportPage& page : pages)
    tasks.push_back([&folder, &page] {
      const THistogramFigure figure = HistogramFigureOfPage(*page.Record);
      const std::string base = folder + "/histograms/" + page.Name;
      SaveHistogramFigure(figure, {ReportFigureWidth, ReportFigureHeight}, false, base + ".png");
      SaveFileBytes(base + ".csv",
                    CsvText(HistogramTable(figure.Page, figure.Input, figure.Table)));
    });
  tasks.push_back([&] { SaveFileBytes(folder + "/index.html", ReportHtml(source, pages)); });
  tasks.push_back([&] {
    const std::string recipe = folder + "/recipe.sh";
    SaveFileBytes(recipe, ReportRecipe(pages));
    std::error_code ignored;  // a recipe that is not executable still runs as sh recipe.sh
    std::filesystem::permissions(recipe,
                                 std::filesystem::perms::owner_exec |
                                     std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, ignored);
  });

  const int total = int(tasks.size());
  std::atomic<int> next = 0, done = 0;
  std::mutex failureLock;
  std::exception_ptr failure;
  const auto work = [&] {
    for (int task; (task = next++) < total;) {
      try {
        tasks[std::size_t(task)]();
      } catch (...) {
        const std::lock_guard lock(failureLock);
        if (!failure) failure = std::current_exception();
        next = total;  // the others stop at their next file
      }
      progress(++done, total);
    }
  };
  {
    std::vector<std::jthread> workers;
    const int threads = std::min(total, std::max(1, ThreadCount()));
    for (int i = 1; i < threads; ++i) workers.emplace_back(work);
    work();
  }
  if (failure) std::rethrow_exception(failure);
}
