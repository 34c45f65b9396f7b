// Row bands: an operation's rows cut into consecutive bands that run at once, one on each
// thread. A band writes only its own rows of the result and reads the source (the halo rows a
// template needs included) without changing it, so every thread count gives the same bytes.
// Each band also makes the first touch of its rows, so the page faults of a fresh result are
// spread over the threads as well.
#pragma once

#include <cstddef>
#include <functional>

// The threads an operation may use: SetThreadCount's number when one is set, else
// DIPDESK_THREADS when it holds a positive number, else every core this process may run on.
int ThreadCount();
// threads >= 1 fixes the count (the batch tool's -j); 0 goes back to the default.
void SetThreadCount(int threads);

// Below this many pixels a picture stays on one thread: waking the others costs more than
// they save (bench: dipdesk-bench --benchmark_filter=Threshold).
inline constexpr std::size_t DefaultMinThreadedPixels = std::size_t(1) << 19;
// Benchmarks and tests move the threshold; 0 bands every picture.
void SetMinThreadedPixels(std::size_t pixels);

// A picture's rows [0, rows), rowPixels pixels each, cut into one band for each thread (at
// most one band a row), or one band for a small picture. The cut is made once, so that two
// passes over the same TRowBands see the same bands.
class TRowBands {
public:
  // At most this many bands, whatever the thread count.
  static constexpr int MaxCount = 4096;

  TRowBands(int rows, std::size_t rowPixels);

  int Count() const { return FCount; }

  // band(first, end) for every band, on the calling thread and the pool's; returns when all
  // are done and rethrows the first exception a band threw. While another operation holds the
  // pool, the bands run one after another on the calling thread.
  void Run(const std::function<void(int first, int end)>& band) const;

private:
  int FRows;
  int FCount;
};

inline void ForEachRowBand(int rows, std::size_t rowPixels,
                           const std::function<void(int first, int end)>& band) {
  TRowBands(rows, rowPixels).Run(band);
}
