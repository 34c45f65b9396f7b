#include "Arrays.h"

#include <climits>
#include <cstring>
#include <string>

#include "imaging/PointKernels.h"
#include "imaging/RowBands.h"

namespace py = pybind11;

namespace {

const char* const PictureShape = "a picture is a numpy.uint8 array of shape (H, W, 3), RGB";

// Below this, Bitmap.cpp keeps no freed block.
constexpr std::size_t SpareBytesLimit = std::size_t(2) << 20;
thread_local TBitmap Spare;

}  // namespace

TArrayView ViewOfPictureArray(const py::handle& object) {
  if (!py::isinstance<py::array>(object))
    throw py::type_error(std::string(PictureShape) + ", not " +
                         std::string(py::str(py::type::of(object).attr("__name__"))));
  const py::array array = py::reinterpret_borrow<py::array>(object);
  const py::dtype type = array.dtype();
  if (type.kind() != 'u' || type.itemsize() != 1)
    throw py::type_error(std::string(PictureShape) + ", not of dtype " +
                         std::string(py::str(static_cast<const py::object&>(type))));
  if (array.ndim() != 3 || array.shape(2) != 3)
    throw py::value_error(std::string(PictureShape) + ", not of shape " +
                          std::string(py::str(array.attr("shape"))));
  if (array.shape(0) > INT_MAX || array.shape(1) > INT_MAX)
    throw py::value_error("a picture has at most " + std::to_string(INT_MAX) + " rows and columns");
  return {static_cast<const std::uint8_t*>(array.data()),
          int(array.shape(1)),
          int(array.shape(0)),
          array.strides(0),
          array.strides(1),
          array.strides(2)};
}

TInputBitmap::TInputBitmap(const TArrayView& view, TChannelOrder order) {
  TBitmap& bitmap = FBitmap;
  if (Spare.Width() == view.Width && Spare.Height() == view.Height)
    bitmap = std::move(Spare);
  else
    bitmap = TBitmap(view.Width, view.Height);
  const bool packed = view.PackedRows();
  const std::size_t width = std::size_t(view.Width);
  ForEachRowBand(view.Height, width, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const std::uint8_t* in = view.Data + y * view.RowStride;
      std::uint8_t* out = bitmap.ScanLine(y);
      if (packed && order == TChannelOrder::Library) {
        SwapRedAndBlue(in, out, width);
      } else if (packed) {
        std::memcpy(out, in, 3 * width);
      } else {
        const int red = order == TChannelOrder::Library ? 2 : 0;
        for (std::size_t x = 0; x < width; ++x, in += view.PixelStride, out += 3) {
          out[red] = in[0];
          out[1] = in[view.ChannelStride];
          out[2 - red] = in[2 * view.ChannelStride];
        }
      }
    }
  });
}

TInputBitmap::~TInputBitmap() {
  if (FBitmap.ByteCount() < SpareBytesLimit) Spare = std::move(FBitmap);
}

void ExchangeRedAndBlue(TBitmap& bitmap) {
  const std::size_t width = std::size_t(bitmap.Width());
  ForEachRowBand(bitmap.Height(), width, [&](int first, int end) {
    SwapRedAndBlue(bitmap.ScanLine(first), bitmap.ScanLine(first),
                   width * std::size_t(end - first));
  });
}

py::array ArrayOfBitmap(TBitmap bitmap) {
  const std::vector<py::ssize_t> shape = {bitmap.Height(), bitmap.Width(), 3};
  if (bitmap.ByteCount() == 0) return py::array_t<std::uint8_t>(shape);
  auto* owned = new TBitmap(std::move(bitmap));
  const py::capsule owner(owned, [](void* p) { delete static_cast<TBitmap*>(p); });
  const py::ssize_t row = py::ssize_t(owned->RowBytes());
  return py::array_t<std::uint8_t>(shape, {row, py::ssize_t(3), py::ssize_t(1)}, owned->Bits(),
                                   owner);
}
