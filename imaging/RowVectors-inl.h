// The walk over a run of bytes that the template filters' kernels share, compiled once per
// SIMD target (include it after <hwy/highway.h>, once per target pass).

#if defined(DIPDESK_ROW_VECTORS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef DIPDESK_ROW_VECTORS_INL_H_
#undef DIPDESK_ROW_VECTORS_INL_H_
#else
#define DIPDESK_ROW_VECTORS_INL_H_
#endif

#include <algorithm>
#include <cstddef>

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace dipdesk::HWY_NAMESPACE {

// kernel(tag, i) for every index i of a run of `length` lanes of d's type: whole vectors, the
// last one overlapping its neighbour (each output depends only on inputs at its own index, so
// computing one twice is harmless), or one lane at a time when the run is shorter than a
// vector. So the kernel must not write what it reads.
template <class D, class Kernel>
HWY_INLINE void ForEachVector(D d, std::size_t length, const Kernel& kernel) {
  const std::size_t lanes = hwy::HWY_NAMESPACE::Lanes(d);
  if (length < lanes) {
    const hwy::HWY_NAMESPACE::CappedTag<hwy::HWY_NAMESPACE::TFromD<D>, 1> one;
    for (std::size_t i = 0; i < length; ++i) kernel(one, i);
    return;
  }
  for (std::size_t i = 0;; i += lanes) {
    i = std::min(i, length - lanes);
    kernel(d, i);
    if (i + lanes == length) break;
  }
}

}  // namespace dipdesk::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // DIPDESK_ROW_VECTORS_INL_H_
