#include "app/Batch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <latch>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "app/StreamedSteps.h"
#include "imaging/RowBands.h"
#include "imaging/ShellEscape.h"
#include "platform/files/ProcessMemory.h"

namespace {

using TClock = std::chrono::steady_clock;

// What one picture made whole takes at most: a decoder's own buffers beside the 24-bit source
// (libtiff's RGBA reader holds 4 bytes a pixel), a step's result, the result of the step after
// it, and the encoded file. A picture that streams takes what its strips and rows take
// (TStreamedSteps::BytesInFlight).
constexpr std::int64_t BytesPerPixelInFlight = 16;

// 3/4 of the memory the process may take (ProcessMemory.h) is kept for pictures.
std::int64_t PictureMemoryBudget() { return MemoryTheProcessMayTake() / 4 * 3; }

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

// The terminal's width in columns, 80 when it does not say.
int TerminalColumns(std::FILE* terminal) {
  winsize size{};
  if (ioctl(fileno(terminal), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// SIGWINCH's handler writes a byte down this pipe, so a thread that reads it redraws the bar.
int ResizePipe[2] = {-1, -1};

void OnResize(int) {
  const int savedErrno = errno;
  const char byte = 'r';
  [[maybe_unused]] const ssize_t written = write(ResizePipe[1], &byte, 1);
  errno = savedErrno;
}

// Failure lines and, on a terminal, the progress bar: files done / total, rate, time left, as
// wide as the terminal allows and redrawn when it is resized.
class TProgress {
public:
  TProgress(std::FILE* out, std::size_t total, bool bar)
      : FOut(out), FTotal(total), FBar(bar), FStart(TClock::now()) {
    if (FBar && pipe2(ResizePipe, O_CLOEXEC) == 0) {
      // A handler never waits: a full pipe has a redraw coming anyway.
      fcntl(ResizePipe[1], F_SETFL, O_NONBLOCK);
      struct sigaction action = {};
      action.sa_handler = OnResize;
      action.sa_flags = SA_RESTART;
      sigaction(SIGWINCH, &action, &FOldAction);
      try {
        FResizes = std::thread([this] { RedrawOnResize(); });
      } catch (const std::system_error&) {  // no thread to spare: no redraw on a resize
        sigaction(SIGWINCH, &FOldAction, nullptr);
        close(ResizePipe[0]);
        close(ResizePipe[1]);
      }
    }
    const std::lock_guard<std::mutex> lock(FLock);
    Draw();
  }
  ~TProgress() {
    if (FResizes.joinable()) {
      sigaction(SIGWINCH, &FOldAction, nullptr);
      const char stop = 'q';
      [[maybe_unused]] const ssize_t written = write(ResizePipe[1], &stop, 1);
      FResizes.join();
      close(ResizePipe[0]);
      close(ResizePipe[1]);
    }
    if (FBar) std::fputc('\n', FOut);
    std::fflush(FOut);
  }

  // One picture done; `lines` are what it has to say, each a line of its own.
  void Done(const std::vector<std::string>& lines) {
    const std::lock_guard<std::mutex> lock(FLock);
    ++FDone;
    if (!lines.empty() && FBar) std::fputs("\r\033[K", FOut);
    for (const std::string& line : lines) std::fprintf(FOut, "dipdesk-cli: %s\n", line.c_str());
    Draw();
  }

private:
  void RedrawOnResize() {
    for (char byte; read(ResizePipe[0], &byte, 1) == 1 && byte != 'q';) {
      const std::lock_guard<std::mutex> lock(FLock);
      Draw();
    }
  }

  // One line that never reaches the last column, where a terminal would wrap: the bar gives
  // way first, then the figures.
  void Draw() {
    if (!FBar) return;
    const double seconds = std::chrono::duration<double>(TClock::now() - FStart).count();
    const double rate = seconds > 0 ? double(FDone) / seconds : 0;
    char figures[96];
    int length =
        std::snprintf(figures, sizeof figures, " %zu/%zu  %.1f files/s", FDone, FTotal, rate);
    if (rate > 0 && FDone < FTotal) {
      const long left = long(double(FTotal - FDone) / rate + 0.5);
      length += std::snprintf(figures + length, sizeof figures - std::size_t(length),
                              "  ETA %ld:%02ld", left / 60, left % 60);
    }
    const int columns = TerminalColumns(FOut) - 1;
    constexpr int MostBar = 30, LeastBar = 5;
    const int width = std::min(MostBar, columns - length - 2);
    std::string line;
    if (width >= LeastBar) {
      const int filled = int(std::size_t(width) * FDone / std::max<std::size_t>(FTotal, 1));
      line = '[' + std::string(std::size_t(filled), '#') +
             std::string(std::size_t(width - filled), '.') + ']';
    }
    const int skip = line.empty() ? 1 : 0;  // no blank before the figures without a bar
    line.append(figures + skip, std::size_t(length - skip));
    for (std::size_t gap; int(line.size()) > columns && (gap = line.rfind("  ")) != line.npos;)
      line.resize(gap);  // the time left goes first, then the rate
    if (int(line.size()) > columns) line.resize(std::size_t(std::max(columns, 0)));
    std::fprintf(FOut, "\r%s\033[K", line.c_str());
    std::fflush(FOut);
  }

  std::mutex FLock;
  std::FILE* FOut;
  const std::size_t FTotal;
  const bool FBar;
  const TClock::time_point FStart;
  std::size_t FDone = 0;
  struct sigaction FOldAction = {};
  std::thread FResizes;
};

struct TJobOutcome {
  std::vector<std::string> Notes;  // what the picture lost on the way
  std::string Failure;             // the failure's one line, empty when it was made
};

std::vector<std::string> NotesOn(const TJob& job, const TPictureInfo& info) {
  std::vector<std::string> notes;
  for (const TLossNote& note : LossNotes(info))
    notes.push_back(ShellEscaped(job.In) + ": " + note.English);
  return notes;
}

// The memory a picture takes while it is made, held from the budget.
class THeldMemory {
public:
  THeldMemory(TMemoryBudget& budget, std::int64_t bytes) : FBudget(budget), FBytes(bytes) {
    FBudget.Take(FBytes);
  }
  ~THeldMemory() { FBudget.Give(FBytes); }
  THeldMemory(const THeldMemory&) = delete;
  THeldMemory& operator=(const THeldMemory&) = delete;

private:
  TMemoryBudget& FBudget;
  const std::int64_t FBytes;
};

// From a file to a file through the steps on the rows as they come (StreamPicture), where
// the steps and the formats allow; what the input held beside its pixels, nothing when they
// do not allow it.
std::optional<TPictureInfo> Streamed(const TJob& job, const std::vector<TStep>& steps, bool strip,
                                     const TPictureSize& size, TMemoryBudget& budget) {
  if (job.In == "-" || job.Out == "-") return std::nullopt;
  const std::unique_ptr<TStreamedSteps> streamed = TStreamedSteps::Of(steps);
  if (!streamed) return std::nullopt;
  const THeldMemory held(budget, streamed->BytesInFlight(size.Width, size.Height));
  return StreamPicture(job.In, job.Out, job.Encoding, *streamed, strip);
}

// Makes one picture, keeping its EXIF and colour profile unless `strip`.
TJobOutcome RunJob(const TJob& job, const std::vector<TStep>& steps, bool strip,
                   TMemoryBudget& budget) {
  TJobOutcome outcome;
  try {
    const TPictureSize size = job.In == "-" ? TPictureSize() : PictureSize(job.In);
    if (const std::optional<TPictureInfo> info = Streamed(job, steps, strip, size, budget)) {
      outcome.Notes = NotesOn(job, *info);
      return outcome;
    }
    const THeldMemory held(budget, size.Width * size.Height * BytesPerPixelInFlight);
    TLoadedPicture loaded = job.In == "-" ? ReadPictureFromStandardInput() : ReadPicture(job.In);
    outcome.Notes = NotesOn(job, loaded.Info);
    const TPictureInfo kept = strip ? TPictureInfo() : loaded.Info;
    TBitmap picture = std::move(loaded.Bitmap);
    for (const TStep& step : steps) picture = ApplyStep(picture, step);
    if (job.Out == "-")
      WritePictureToStandardOutput(picture, job.Encoding, kept);
    else
      SavePicture(picture, job.Out, job.Encoding, kept);
  } catch (const std::bad_alloc&) {
    outcome.Failure = "not enough memory for " + ShellEscaped(job.In);
  } catch (const std::system_error& error) {  // the system's own words name no file
    outcome.Failure = "Cannot make " + ShellEscaped(job.Out) + " from " + ShellEscaped(job.In) +
                      ": " + error.what();
  } catch (const std::exception& error) {
    outcome.Failure = error.what();
  }
  return outcome;
}

}  // namespace

int RunJobs(const TCommand& command, std::FILE* messages) {
  const std::vector<TJob>& jobs = command.Jobs;
  TProgress progress(messages, jobs.size(),
                     jobs.size() > 1 && !command.Quiet && isatty(fileno(messages)));
  // Measured once every thread is made: under ulimit -v their stacks count too.
  std::optional<TMemoryBudget> budget;
  std::latch measured(1);
  std::atomic<std::size_t> next = 0;
  std::atomic<int> failed = 0;
  const auto work = [&] {
    measured.wait();
    for (std::size_t i; (i = next++) < jobs.size();) {
      TJobOutcome outcome = RunJob(jobs[i], command.Steps, command.Strip, *budget);
      if (command.Quiet) outcome.Notes.clear();
      if (!outcome.Failure.empty()) {
        ++failed;
        outcome.Notes.push_back(outcome.Failure);
      }
      progress.Done(outcome.Notes);
    }
  };
  // Pictures side by side fill the cores; an operation's own row bands would only crowd them.
  if (command.Threads > 1) SetThreadCount(1);
  // Under ulimit -v each thread's own malloc arena would take 64 MiB of address space, room
  // for pictures: they share one instead (a picture is a block of its own, mapped apart).
  if (rlimit address{}; getrlimit(RLIMIT_AS, &address) == 0 && address.rlim_cur != RLIM_INFINITY)
    mallopt(M_ARENA_MAX, 1);
  std::vector<std::jthread> threads;
  // Under a limit on processes or address space (a container's pids limit, ulimit -v) fewer
  // threads are made, down to this one alone; they share the pictures between them.
  try {
    for (unsigned t = 1; t < command.Threads; ++t) threads.emplace_back(work);
  } catch (const std::system_error&) {
  }
  budget.emplace(PictureMemoryBudget());
  measured.count_down();
  work();
  threads.clear();
  return failed;
}
