#include "imaging/RowBands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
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
    if (end != text && *end == '\0' && n > 0) return int(std::min<long>(n, TRowBands::MaxCount));
  }
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
    return std::min(CPU_COUNT(&cpus), TRowBands::MaxCount);
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? int(hardware) : 1;
}

// Workers that sleep between operations. One operation at a time: a job is a number of bands
// that the calling thread and the workers take in turn until none is left. Waking and waiting
// go through futexes (std::atomic<int>::wait), not a mutex the woken threads would queue on:
// that made waking fifteen threads cost some 150 us.
class TBandPool {
public:
  ~TBandPool() {
    FStop.store(true);
    FGeneration.fetch_add(1);
    FGeneration.notify_all();
    for (std::thread& worker : FWorkers) worker.join();
  }

  // False, having run nothing, when another job holds the pool.
  bool TryRun(int bands, const std::function<void(int)>& job) {
    std::unique_lock<std::mutex> running(FRunLock, std::try_to_lock);
    if (!running.owns_lock()) return false;
    // Where no more threads can be made (a pids limit, ulimit -v), those there are take
    // every band, down to the calling thread alone.
    try {
      while (int(FWorkers.size()) < bands - 1)
        FWorkers.emplace_back([this, seen = FGeneration.load()] { Work(seen); });
    } catch (const std::system_error&) {
    }
    FError = nullptr;
    FJob.store(&job);
    FUnfinished.store(bands);
    const std::uint32_t generation = FGeneration.load() + 1;
    FBands.store(Pack(generation, bands, 0));
    FGeneration.store(generation);
    FGeneration.notify_all();
    TakeBands(generation);
    for (int left; (left = FUnfinished.load()) != 0;) FUnfinished.wait(left);
    if (FError) std::rethrow_exception(FError);
    return true;
  }

private:
  // The job's generation, its band count and the next band to take, in one word, so that a
  // worker late for one job can never take a band of the next.
  static std::uint64_t Pack(std::uint32_t generation, int bands, int next) {
    return std::uint64_t(generation) << 32 | std::uint64_t(bands) << 16 | std::uint64_t(next);
  }

  void TakeBands(std::uint32_t generation) {
    std::uint64_t state = FBands.load();
    for (;;) {
      const int bands = int(state >> 16 & 0xFFFF), next = int(state & 0xFFFF);
      if (std::uint32_t(state >> 32) != generation || next >= bands) return;
      if (!FBands.compare_exchange_weak(state, state + 1)) continue;
      // The job stays alive until its last band is done, so a band taken may use it.
      try {
        (*FJob.load())(next);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(FErrorLock);
        if (!FError) FError = std::current_exception();
      }
      if (FUnfinished.fetch_sub(1) == 1) FUnfinished.notify_all();
      state = FBands.load();
    }
  }

  void Work(std::uint32_t seen) {
    for (;;) {
      FGeneration.wait(seen);
      if (FStop.load()) return;
      seen = FGeneration.load();
      TakeBands(seen);
    }
  }

  std::mutex FRunLock;  // held by the thread whose job runs
  std::vector<std::thread> FWorkers;
  std::atomic<std::uint32_t> FGeneration{0};
  std::atomic<std::uint64_t> FBands{0};
  std::atomic<const std::function<void(int)>*> FJob{nullptr};
  std::atomic<int> FUnfinished{0};
  std::atomic<bool> FStop{false};
  std::mutex FErrorLock;
  std::exception_ptr FError;  // the first exception of the current job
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

void SetThreadCount(int threads) {
  ChosenThreads.store(std::clamp(threads, 0, TRowBands::MaxCount));
}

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
