#include "platform/services/SpareBlock.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "imaging/Bitmap.h"

namespace {

struct TSize {
  int Width;
  int Height;
};

class TSpareBlockThread {
public:
  void Request(TSize size) {
    {
      const std::lock_guard<std::mutex> lock(FLock);
      FRequest = size;
    }
    FWake.notify_one();
  }

  void Wait() {
    std::unique_lock<std::mutex> lock(FLock);
    FDone.wait(lock, [this] { return !FRequest && !FPreparing; });
  }

private:
  void Run(std::stop_token stop) {
    std::unique_lock<std::mutex> lock(FLock);
    while (FWake.wait(lock, stop, [this] { return FRequest.has_value(); })) {
      const TSize size = *std::exchange(FRequest, std::nullopt);
      FPreparing = true;
      lock.unlock();
      try {
        PrepareKeptBlock(size.Width, size.Height);
      } catch (const std::bad_alloc&) {
        // No spare then: the next result takes fresh memory, as without one.
      }
      lock.lock();
      FPreparing = false;
      FDone.notify_all();
    }
  }

  std::mutex FLock;
  std::condition_variable_any FWake;
  std::condition_variable FDone;
  std::optional<TSize> FRequest;
  bool FPreparing = false;
  // Last, so that it starts once the rest is made; it stops and joins first.
  std::jthread FThread{[this](std::stop_token stop) { Run(std::move(stop)); }};
};

TSpareBlockThread& SpareBlockThread() {
  static TSpareBlockThread thread;
  return thread;
}

}  // namespace

void PrepareSpareBlock(int width, int height) { SpareBlockThread().Request({width, height}); }

void WaitForSpareBlock() { SpareBlockThread().Wait(); }
