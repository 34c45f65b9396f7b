#include "app/Batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "imaging/RowBands.h"
#include "imaging/ShellEscape.h"

namespace {

using TClock = std::chrono::steady_clock;

// What one picture in flight takes at most: Qt's 4-byte decode, the 24-bit source, a step's
// result, the result of the step after it, and the encoded file.
constexpr std::int64_t BytesPerPixelInFlight = 16;

// Memory the system can give without swapping (MemAvailable), 3/4 of it kept for pictures.
std::int64_t PictureMemoryBudget() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::int64_t kib = 0;
  while (meminfo >> key >> kib)
    if (key == "MemAvailable:") return kib * 1024 / 4 * 3;
  return std::int64_t(sysconf(_SC_AVPHYS_PAGES)) * sysconf(_SC_PAGESIZE) / 4 * 3;
}

// Lets a picture start only while the pictures in flight fit in the budget; one always may.
class TMemoryBudget {
public:
  explicit TMemoryBudget(std::int64_t bytes) : FFree(bytes), FTotal(bytes) {}

  void Take(std::int64_t bytes) {
    std::unique_lock<std::mutex> lock(FLock);
    FChanged.wait(lock, [&] { return bytes <= FFree || FFree == FTotal; });
    FFree -= bytes;
  }
  void Give(std::int64_t bytes) {
    {
      const std::lock_guard<std::mutex> lock(FLock);
      FFree += bytes;
    }
    FChanged.notify_all();
  }

private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::int64_t FFree, FTotal;
};

// Failure lines and, on a terminal, the progress bar: files done / total, rate, time left.
class TProgress {
public:
  TProgress(std::FILE* out, std::size_t total, bool bar)
      : FOut(out), FTotal(total), FBar(bar), FStart(TClock::now()) {
    Draw();
  }
  ~TProgress() {
    if (FBar) std::fputc('\n', FOut);
    std::fflush(FOut);
  }

  void Done(const std::string& failure) {
    const std::lock_guard<std::mutex> lock(FLock);
    ++FDone;
    if (!failure.empty()) {
      if (FBar) std::fputs("\r\033[K", FOut);
      std::fprintf(FOut, "dipdesk-cli: %s\n", failure.c_str());
    }
    Draw();
  }

private:
  void Draw() {
    if (!FBar) return;
    const double seconds = std::chrono::duration<double>(TClock::now() - FStart).count();
    const double rate = seconds > 0 ? double(FDone) / seconds : 0;
    constexpr int Width = 30;
    const int filled = int(Width * FDone / std::max<std::size_t>(FTotal, 1));
    std::string bar(std::size_t(filled), '#');
    bar.resize(Width, '.');
    std::fprintf(FOut, "\r[%s] %zu/%zu  %.1f files/s", bar.c_str(), FDone, FTotal, rate);
    if (rate > 0 && FDone < FTotal) {
      const long left = long(double(FTotal - FDone) / rate + 0.5);
      std::fprintf(FOut, "  ETA %ld:%02ld", left / 60, left % 60);
    }
    std::fputs("\033[K", FOut);
    std::fflush(FOut);
  }

  std::mutex FLock;
  std::FILE* FOut;
  const std::size_t FTotal;
  const bool FBar;
  const TClock::time_point FStart;
  std::size_t FDone = 0;
};

// Makes one picture; the failure's one line, empty when it was made.
std::string RunJob(const TJob& job, const std::vector<TStep>& steps) {
  try {
    TBitmap picture = job.In == "-" ? LoadPictureFromStandardInput() : LoadPicture(job.In);
    for (const TStep& step : steps) picture = ApplyStep(picture, step);
    if (job.Out == "-")
      WritePictureToStandardOutput(picture, job.Encoding);
    else
      SavePicture(picture, job.Out, job.Encoding);
    return {};
  } catch (const std::bad_alloc&) {
    return "not enough memory for " + ShellEscaped(job.In);
  } catch (const std::exception& error) {
    return error.what();
  }
}

}  // namespace

int RunJobs(const TCommand& command, std::FILE* messages) {
  const std::vector<TJob>& jobs = command.Jobs;
  TProgress progress(messages, jobs.size(),
                     jobs.size() > 1 && !command.Quiet && isatty(fileno(messages)));
  TMemoryBudget budget(PictureMemoryBudget());
  std::atomic<std::size_t> next = 0;
  std::atomic<int> failed = 0;
  const auto work = [&] {
    for (std::size_t i; (i = next++) < jobs.size();) {
      const TJob& job = jobs[i];
      const std::int64_t bytes =
          job.In == "-" ? 0 : PicturePixelCount(job.In) * BytesPerPixelInFlight;
      budget.Take(bytes);
      const std::string failure = RunJob(job, command.Steps);
      budget.Give(bytes);
      if (!failure.empty()) ++failed;
      progress.Done(failure);
    }
  };
  // Pictures side by side fill the cores; an operation's own row bands would only crowd them.
  if (command.Threads > 1) SetThreadCount(1);
  std::vector<std::jthread> threads;
  for (unsigned t = 1; t < command.Threads; ++t) threads.emplace_back(work);
  work();
  threads.clear();
  return failed;
}
