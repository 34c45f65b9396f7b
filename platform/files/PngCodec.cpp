// PNG through libpng. 16-bit channels are rounded to 8 as Qt rounds them; alpha is dropped
// with the colours kept as stored.
#include <cstring>
#include <vector>

#include <png.h>

#include "platform/files/Codecs.h"
#include "platform/files/InputFile.h"

namespace {

struct EPngFailed {};

[[noreturn]] void Fail(png_structp, png_const_charp) { throw EPngFailed{}; }
void Warn(png_structp, png_const_charp) {}

struct TPngReader {
  png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Warn);
  png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
  const TInputFile* File = nullptr;
  std::uint64_t Pos = 0;
  ~TPngReader() { png_destroy_read_struct(&Png, &Info, nullptr); }
};

void ReadData(png_structp png, png_bytep into, std::size_t bytes) {
  auto* reader = static_cast<TPngReader*>(png_get_io_ptr(png));
  if (reader->Pos + bytes > reader->File->Size()) throw EPngFailed{};  // truncated
  reader->File->ReadAt(reader->Pos, std::span(into, bytes));
  reader->Pos += bytes;
}

}  // namespace

TLoadedPicture DecodePng(const TInputFile& file) {
  TPngReader reader;
  if (!reader.Info) throw std::bad_alloc();
  reader.File = &file;
  png_structp png = reader.Png;
  png_infop info = reader.Info;
  TLoadedPicture loaded;
  try {
    png_set_read_fn(png, &reader, ReadData);
    // Text is not kept, and a compressed text chunk costs whatever its writer chose to inflate
    // (1000 of 8 MB of zeros each took 46 s): skipped unread, however many.
    static constexpr png_byte textChunks[] = "tEXt\0zTXt\0iTXt";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, textChunks, 3);
    // libpng's own limit (a million rows or columns) would refuse what ours lets in.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(png, info);
    const std::uint32_t width = png_get_image_width(png, info);
    const std::uint32_t height = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    CheckDecodeBytes(file.Path(), width, height,
                     double(width) * double(height) * (depth == 16 ? 8 : 4));
    loaded.Info.Deep = depth == 16;
    loaded.Info.Alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, transparency to alpha
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    TBitmap bitmap{int(width), int(height)};
    if (depth == 16) {
      // Every row kept until the last pass of an interlaced picture.
      const std::size_t rowBytes = png_get_rowbytes(png, info);
      std::vector<std::uint8_t> rows(passes > 1 ? rowBytes * height : rowBytes);
      for (int pass = 0; pass < passes; ++pass)
        for (std::uint32_t y = 0; y < height; ++y) {
          std::uint8_t* row = rows.data() + (passes > 1 ? rowBytes * y : 0);
          png_read_row(png, row, nullptr);
          if (pass + 1 < passes) continue;
          std::uint8_t* to = bitmap.ScanLine(int(y));
          for (std::size_t i = 0; i < 3 * std::size_t(width); ++i)
            to[i] = EightBits(std::uint32_t(row[2 * i]) << 8 | row[2 * i + 1]);
        }
    } else {
      for (int pass = 0; pass < passes; ++pass)
        for (std::uint32_t y = 0; y < height; ++y)
          png_read_row(png, bitmap.ScanLine(int(y)), nullptr);
    }
    png_read_end(png, info);
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileBytes = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileBytes))
      loaded.Info.Icc.assign(reinterpret_cast<const char*>(profile), profileBytes);
    png_bytep exif = nullptr;
    png_uint_32 exifBytes = 0;
    if (png_get_eXIf_1(png, info, &exifBytes, &exif))
      loaded.Info.Exif.assign(reinterpret_cast<const char*>(exif), exifBytes);
    loaded.Bitmap = std::move(bitmap);
  } catch (const EPngFailed&) {
    file.CheckUnchanged();
    throw EPictureError(TFileAction::Open, file.Path(), TFileFault::Damaged);
  }
  file.CheckUnchanged();
  return loaded;
}

namespace {

class TPngRowEncoder : public TRowEncoder {
public:
  TPngRowEncoder(int width, int height, bool grey, int compression, const TPictureInfo& kept) {
    if (!FInfo) throw std::bad_alloc();
    EncoderStep<EPngFailed>([&] {
      png_set_write_fn(
          FPng, &FOut,
          [](png_structp png, png_bytep data, std::size_t bytes) {
            auto* to = static_cast<TEncoded*>(png_get_io_ptr(png));
            to->insert(to->end(), data, data + bytes);
          },
          [](png_structp) {});
      png_set_IHDR(FPng, FInfo, png_uint_32(width), png_uint_32(height), 8,
                   grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      png_set_compression_level(FPng, compression);
      // One filter for every row: libpng's search among all five costs more time than it
      // saves bytes (README, Performance).
      png_set_filter(FPng, 0, PNG_FILTER_SUB);
      png_set_option(FPng, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
      png_set_benign_errors(FPng, 1);
      if (!kept.Icc.empty())
        png_set_iCCP(FPng, FInfo, "ICC profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(kept.Icc.data()),
                     png_uint_32(kept.Icc.size()));
      if (!kept.Exif.empty())
        png_set_eXIf_1(FPng, FInfo, png_uint_32(kept.Exif.size()),
                       reinterpret_cast<png_bytep>(const_cast<char*>(kept.Exif.data())));
      png_write_info(FPng, FInfo);
      if (!grey) png_set_bgr(FPng);
    });
  }
  ~TPngRowEncoder() override { png_destroy_write_struct(&FPng, &FInfo); }

  void Row(const std::uint8_t* row) override {
    EncoderStep<EPngFailed>([&] { png_write_row(FPng, row); });
  }
  TEncoded Finish() override {
    EncoderStep<EPngFailed>(
        [&] { png_write_end(FPng, nullptr); });  // its chunks are all before the data
    return std::move(FOut);
  }

private:
  png_structp FPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Warn);
  png_infop FInfo = FPng ? png_create_info_struct(FPng) : nullptr;
  TEncoded FOut;
};

}  // namespace

std::unique_ptr<TRowEncoder> PngRowEncoder(int width, int height, bool grey, int compression,
                                           const TPictureInfo& kept) {
  return std::make_unique<TPngRowEncoder>(width, height, grey, compression, kept);
}
