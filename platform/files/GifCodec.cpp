// GIF through giflib: the first frame on the logical screen, as Qt's reader shows it.
#include <algorithm>
#include <vector>

#include <gif_lib.h>

#include "platform/files/Codecs.h"
#include "platform/files/InputFile.h"

namespace {

struct TGifSource {
  const TInputFile* File;
  std::uint64_t Pos = 0;
  bool Changed = false;
};

int ReadGif(GifFileType* gif, GifByteType* into, int bytes) {
  auto* source = static_cast<TGifSource*>(gif->UserData);
  const std::uint64_t size = source->File->Size();
  const int count =
      int(std::min<std::uint64_t>(std::uint64_t(bytes), size - std::min(source->Pos, size)));
  try {
    source->File->ReadAt(source->Pos, std::span(into, std::size_t(count)));
  } catch (const EPictureError&) {
    source->Changed = true;
    return 0;
  }
  source->Pos += std::uint64_t(count);
  return count;
}

struct TGifCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

}  // namespace

TLoadedPicture DecodeGif(const TInputFile& file) {
  TGifSource source{&file};
  int error = 0;
  const std::unique_ptr<GifFileType, TGifCloser> opened(DGifOpen(&source, ReadGif, &error));
  GifFileType* gif = opened.get();
  const auto fail = [&] {
    file.CheckUnchanged();
    throw EPictureError(TFileAction::Open, file.Path(), TFileFault::Damaged);
  };
  if (!gif) fail();
  int transparent = -1;
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR || record == TERMINATE_RECORD_TYPE) fail();
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) fail();
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock control;
        DGifExtensionToGCB(block[0], block + 1, &control);
        transparent = control.TransparentColor;
      }
      while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) fail();
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) == GIF_ERROR) fail();
    break;
  }
  const GifImageDesc& frame = gif->Image;
  // A screen of no width or height takes the first frame's, where it lies, as Qt's reader does.
  const int width = gif->SWidth > 0 ? gif->SWidth : frame.Left + frame.Width;
  const int height = gif->SHeight > 0 ? gif->SHeight : frame.Top + frame.Height;
  if (width <= 0 || height <= 0) fail();
  CheckDecodeBytes(file.Path(), width, height, 4 * double(width) * double(height));
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  const auto colour = [&](int index, std::uint8_t* to) {
    if (!map || index >= map->ColorCount) {
      to[0] = to[1] = to[2] = 0;
      return;
    }
    const GifColorType& c = map->Colors[index];
    to[0] = c.Blue;
    to[1] = c.Green;
    to[2] = c.Red;
  };
  TLoadedPicture loaded;
  loaded.Info.Alpha = transparent >= 0;
  TBitmap bitmap(width, height);
  // The screen's background colour from the global table. Around a frame with a table of its
  // own Qt's reader leaves its memory as it was, which is black in fresh memory: black here.
  std::uint8_t background[3] = {0, 0, 0};
  if (gif->SColorMap && !frame.ColorMap) colour(gif->SBackGroundColor, background);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      std::copy(background, background + 3, bitmap.ScanLine(y) + 3 * x);

  std::vector<GifPixelType> line(std::size_t(std::max(frame.Width, 0)));
  const auto drawRow = [&](int y) {
    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) fail();
    const int row = frame.Top + y;
    if (row < 0 || row >= height) return;
    for (int x = 0; x < frame.Width; ++x) {
      const int column = frame.Left + x;
      if (column >= 0 && column < width)
        colour(line[std::size_t(x)], bitmap.ScanLine(row) + 3 * column);
    }
  };
  if (frame.Interlace) {
    static constexpr int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = starts[pass]; y < frame.Height; y += steps[pass]) drawRow(y);
  } else {
    for (int y = 0; y < frame.Height; ++y) drawRow(y);
  }
  if (source.Changed) fail();
  file.CheckUnchanged();
  loaded.Bitmap = std::move(bitmap);
  return loaded;
}
