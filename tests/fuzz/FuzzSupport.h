// What the fuzz targets share: templates drawn from the input, with the extreme weights
// over-represented, and the check that stops the run when a result differs from its reference.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <limits>

#include <fuzzer/FuzzedDataProvider.h>

#include "imaging/Matrix.h"

// A side of 3, 5 or 7 (the only sides the dialog and the batch tool make), every cell one of
// 0, 1, -1, INT_MIN, INT_MAX, a small weight or any 32-bit weight.
inline TMatrix<int> ConsumeTemplate(FuzzedDataProvider& input) {
  const int side = 3 + 2 * input.ConsumeIntegralInRange(0, 2);
  TMatrix<int> matrix(side);
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      int weight = 0;
      switch (input.ConsumeIntegralInRange(0, 6)) {
        case 0: weight = 0; break;
        case 1: weight = 1; break;
        case 2: weight = -1; break;
        case 3: weight = std::numeric_limits<int>::min(); break;
        case 4: weight = std::numeric_limits<int>::max(); break;
        case 5: weight = input.ConsumeIntegralInRange(-16, 16); break;
        default: weight = input.ConsumeIntegral<int>(); break;
      }
      matrix.SetAt(r, c, weight);
    }
  return matrix;
}

// A wrong result is a finding like a crash: libFuzzer keeps the input that caused it.
inline void Expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}
