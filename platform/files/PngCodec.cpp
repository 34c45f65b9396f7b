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

struct TPngRows::TState {
  TPngReader Reader;
  std::uint32_t Width = 0, Height = 0;
  bool Deep = false;
  int Passes = 1;
  std::vector<std::uint8_t> DeepRow;  // a 16-bit row before it is rounded
};

namespace {

[[noreturn]] void FailDamaged(const TInputFile& file) {
  file.CheckUnchanged();
  throw EPictureError(TFileAction::Open, file.Path(), TFileFault::Damaged);
}

// The colour profile and EXIF block libpng has read so far.
void TakeMetadata(png_structp png, png_infop info, TPictureInfo& into) {
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileBytes = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &profileBytes))
    into.Icc.assign(reinterpret_cast<const char*>(profile), profileBytes);
  png_bytep exif = nullptr;
  png_uint_32 exifBytes = 0;
  if (png_get_eXIf_1(png, info, &exifBytes, &exif))
    into.Exif.assign(reinterpret_cast<const char*>(exif), exifBytes);
}

// 16-bit blue, green and red, big-endian, rounded to 8 bits.
void RoundRow(const std::uint8_t* deep, std::uint8_t* bgr, std::uint32_t width) {
  for (std::size_t i = 0; i < 3 * std::size_t(width); ++i)
    bgr[i] = EightBits(std::uint32_t(deep[2 * i]) << 8 | deep[2 * i + 1]);
}

}  // namespace

TPngRows::TPngRows(const TInputFile& file) : FFile(file), FState(std::make_unique<TState>()) {
  TPngReader& reader = FState->Reader;
  if (!reader.Info) throw std::bad_alloc();
  reader.File = &file;
  png_structp png = reader.Png;
  png_infop info = reader.Info;
  try {
    png_set_read_fn(png, &reader, ReadData);
    // Text is not kept, and a compressed text chunk costs whatever its writer chose to inflate
    // (1000 of 8 MB of zeros each took 46 s): skipped unread, however many.
    static constexpr png_byte textChunks[] = "tEXt\0zTXt\0iTXt";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, textChunks, 3);
    // libpng's own limit (a million rows or columns) would refuse what ours lets in.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(png, info);
    FState->Width = png_get_image_width(png, info);
    FState->Height = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    CheckDecodeBytes(file.Path(), FState->Width, FState->Height,
                     double(FState->Width) * double(FState->Height) * (depth == 16 ? 8 : 4));
    FState->Deep = FInfo.Deep = depth == 16;
    FInfo.Alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    FGrey = !(type & PNG_COLOR_MASK_COLOR);
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, transparency to alpha
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    FState->Passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    FState->DeepRow.resize(FState->Deep ? png_get_rowbytes(png, info) : 0);
    TakeMetadata(png, info, FInfo);
  } catch (const EPngFailed&) {
    FailDamaged(file);
  }
}

TPngRows::~TPngRows() = default;

int TPngRows::Width() const { return int(FState->Width); }
int TPngRows::Height() const { return int(FState->Height); }
bool TPngRows::Interlaced() const { return FState->Passes > 1; }

void TPngRows::Read(std::uint8_t* bgr) {
  try {
    png_read_row(FState->Reader.Png, FState->Deep ? FState->DeepRow.data() : bgr, nullptr);
    if (FState->Deep) RoundRow(FState->DeepRow.data(), bgr, FState->Width);
  } catch (const EPngFailed&) {
    FailDamaged(FFile);
  }
}

void TPngRows::ReadInterlaced(TBitmap& bitmap) {
  try {
    const std::size_t rowBytes = png_get_rowbytes(FState->Reader.Png, FState->Reader.Info);
    // A 16-bit picture's rows are all kept until the last pass.
    std::vector<std::uint8_t> deep(FState->Deep ? rowBytes * FState->Height : 0);
    for (int pass = 0; pass < FState->Passes; ++pass)
      for (std::uint32_t y = 0; y < FState->Height; ++y) {
        std::uint8_t* row = FState->Deep ? deep.data() + rowBytes * y : bitmap.ScanLine(int(y));
        png_read_row(FState->Reader.Png, row, nullptr);
        if (FState->Deep && pass + 1 == FState->Passes)
          RoundRow(row, bitmap.ScanLine(int(y)), FState->Width);
      }
  } catch (const EPngFailed&) {
    FailDamaged(FFile);
  }
}

void TPngRows::Finish() {
  try {
    png_read_end(FState->Reader.Png, FState->Reader.Info);
    TakeMetadata(FState->Reader.Png, FState->Reader.Info, FInfo);
  } catch (const EPngFailed&) {
    FailDamaged(FFile);
  }
  FFile.CheckUnchanged();
}

TLoadedPicture DecodePng(const TInputFile& file) {
  TPngRows rows(file);
  TBitmap bitmap{rows.Width(), rows.Height()};
  if (rows.Interlaced())
    rows.ReadInterlaced(bitmap);
  else
    for (int y = 0; y < bitmap.Height(); ++y) rows.Read(bitmap.ScanLine(y));
  rows.Finish();
  return {std::move(bitmap), rows.Info()};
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
