#include "RowBands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <sched.h>

namespace {

std::atomic<int> ChosenThreads{0};
std::atomic<std::size_t> MinThreadedPixels{DefaultMinThreadedPixels};

int DefaultThreadCount() {
  if (const char* text = std::getenv("DIPDESK_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && n > 0 && n <= 4096) return int(n);
  }
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
    return CPU_COUNT(&cpus);
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? int(hardware) : 1;
}

// Workers that sleep between operations. One operation at a time: a job is a number of bands
// that the calling thread and the workers take in turn until none is left.
class TBandPool {
public:
  ~TBandPool() {
    {
      const std::lock_guard<std::mutex> lock(FLock);
      FStop = true;
    }
    FWake.notify_all();
    for (std::thread& worker : FWorkers) worker.join();
  }

  // False, having run nothing, when another job holds the pool.
  bool TryRun(int bands, const std::function<void(int)>& job) {
    std::unique_lock<std::mutex> running(FRunLock, std::try_to_lock);
    if (!running.owns_lock()) return false;
    {
      std::unique_lock<std::mutex> lock(FLock);
      // A worker that woke too late for the last job may still be looking at it.
      FDone.wait(lock, [&] { return FActive == 0; });
      FJob = &job;
      FBands = bands;
      FNext.store(0, std::memory_order_relaxed);
      FError = nullptr;
      ++FGeneration;
      while (int(FWorkers.size()) < bands - 1) FWorkers.emplace_back([this] { Work(); });
    }
    FWake.notify_all();
    TakeBands(job, bands);
    std::unique_lock<std::mutex> lock(FLock);
    // Every band is taken; those the workers took are done once no worker is active.
    FDone.wait(lock, [&] { return FActive == 0; });
    FJob = nullptr;
    if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
    return true;
  }

private:
  void TakeBands(const std::function<void(int)>& job, int bands) {
    for (int band; (band = FNext.fetch_add(1, std::memory_order_relaxed)) < bands;) {
      try {
        job(band);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(FLock);
        if (!FError) FError = std::current_exception();
      }
    }
  }

  void Work() {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
      FWake.wait(lock, [&] { return FStop || (FJob && FGeneration != seen); });
      if (FStop) return;
      seen = FGeneration;
      const std::function<void(int)>& job = *FJob;
      const int bands = FBands;
      ++FActive;
      lock.unlock();
      TakeBands(job, bands);
      lock.lock();
      if (--FActive == 0) FDone.notify_all();
    }
  }

  std::mutex FRunLock;  // held by the thread whose job runs
  std::mutex FLock;     // guards everything below but FNext
  std::condition_variable FWake, FDone;
  std::vector<std::thread> FWorkers;
  const std::function<void(int)>* FJob = nullptr;
  int FBands = 0;
  std::atomic<int> FNext{0};
  int FActive = 0;  // workers inside the current job
  std::uint64_t FGeneration = 0;
  bool FStop = false;
  std::exception_ptr FError;
};

TBandPool& Pool() {
  static TBandPool pool;
  return pool;
}

}  // namespace

int ThreadCount() {
  if (const int chosen = ChosenThreads.load(std::memory_order_relaxed); chosen > 0) return chosen;
  static const int byDefault = DefaultThreadCount();
  return byDefault;
}

void SetThreadCount(int threads) { ChosenThreads.store(threads > 0 ? threads : 0); }

void SetMinThreadedPixels(std::size_t pixels) { MinThreadedPixels.store(pixels); }

TRowBands::TRowBands(int rows, std::size_t rowPixels) : FRows(rows), FCount(1) {
  if (std::size_t(rows) * rowPixels >= MinThreadedPixels.load(std::memory_order_relaxed))
    FCount = std::max(1, std::min(rows, ThreadCount()));
}

void TRowBands::Run(const std::function<void(int first, int end)>& band) const {
  const auto first = [this](int b) { return int(std::int64_t(FRows) * b / FCount); };
  const std::function<void(int)> job = [&](int b) { band(first(b), first(b + 1)); };
  if (FCount > 1 && Pool().TryRun(FCount, job)) return;
  for (int b = 0; b < FCount; ++b) job(b);
}
