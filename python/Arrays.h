// Pictures between numpy and the imaging library: a numpy.uint8 array of shape (H, W, 3) in RGB
// order (what PIL, imageio and matplotlib give), of any strides, and a TBitmap (Bitmap.h),
// whose pixels are blue, green, red.
#pragma once

#include <cstdint>

#include <pybind11/numpy.h>

#include "imaging/Bitmap.h"

// Where a picture array's pixels are; the strides in bytes, any sign.
struct TArrayView {
  const std::uint8_t* Data;
  int Width, Height;
  pybind11::ssize_t RowStride, PixelStride, ChannelStride;

  // Each row's pixels three bytes apart, their channels in consecutive bytes.
  bool PackedRows() const { return PixelStride == 3 && ChannelStride == 1; }
};

// Throws TypeError for anything but a numpy.uint8 array, ValueError for a shape other than
// (H, W, 3). Needs the GIL; the view is valid while the array lives.
TArrayView ViewOfPictureArray(const pybind11::handle& array);

// The order a TBitmap's channels are in: the library's (blue, green, red), or the array's own
// as it gives them, for the operations that treat the three channels alike (the filters).
enum class TChannelOrder { Library, AsGiven };

// A checked array's pixels copied into a bitmap for one call, one pass over them (on all cores
// for a large picture); built and dropped without the GIL. A small picture's buffer goes back
// to the thread when it is dropped and serves the thread's next call of the same size, so a
// loop over frames pays for the kernel's fresh pages of its results only, as the operations
// in C++ do (Bitmap.cpp keeps a large block itself).
class TInputBitmap {
public:
  TInputBitmap(const TArrayView& view, TChannelOrder order);
  ~TInputBitmap();
  TInputBitmap(const TInputBitmap&) = delete;
  TInputBitmap& operator=(const TInputBitmap&) = delete;

  const TBitmap& operator*() const { return FBitmap; }

private:
  TBitmap FBitmap;
};

// Red and blue exchanged in every pixel, in place, on all cores for a large picture: the
// library's order to the array's and back. Runs without the GIL.
void ExchangeRedAndBlue(TBitmap& bitmap);

// A new (H, W, 3) array that owns `bitmap`'s pixels, as they are, without a copy. Needs the GIL.
pybind11::array ArrayOfBitmap(TBitmap bitmap);
