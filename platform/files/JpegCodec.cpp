// JPEG through libjpeg-turbo, decoded as Qt's reader decodes (accurate DCT, fancy upsampling:
// libjpeg's defaults), so the pixels are what the window showed before.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/files/Codecs.h"
#include "platform/files/InputFile.h"

namespace {

constexpr char ExifHeader[] = "Exif\0";  // with its terminator, the 6 bytes before the block
constexpr std::size_t ExifHeaderBytes = 6;

// libjpeg's errors end the decode by an exception; its warnings are counted but not printed.
// libjpeg prints only its first warning, and Qt took that one as the verdict: a file that
// ends early (our source then gives an end-of-image marker) is "truncated".
struct TJpegErrors : jpeg_error_mgr {
  int FirstWarning = -1;
};

struct EJpegFailed {};

void InstallErrors(TJpegErrors& errors) {
  jpeg_std_error(&errors);
  errors.error_exit = [](j_common_ptr) { throw EJpegFailed{}; };
  errors.emit_message = [](j_common_ptr info, int level) {
    auto* errors = static_cast<TJpegErrors*>(info->err);
    if (level < 0 && errors->FirstWarning < 0) errors->FirstWarning = errors->msg_code;
    if (level < 0) ++errors->num_warnings;
  };
}

// The file through pread() in blocks; past its end, an end-of-image marker.
struct TJpegSource : jpeg_source_mgr {
  const TInputFile* File = nullptr;
  std::uint64_t Pos = 0;
  std::vector<std::uint8_t> Buffer = std::vector<std::uint8_t>(std::size_t(1) << 16);

  static boolean Fill(j_decompress_ptr info) {
    auto* self = static_cast<TJpegSource*>(info->src);
    const std::uint64_t left = self->File->Size() - std::min(self->Pos, self->File->Size());
    const std::size_t bytes = std::size_t(std::min<std::uint64_t>(left, self->Buffer.size()));
    if (bytes == 0) {
      static const JOCTET end[] = {0xff, JPEG_EOI};
      self->next_input_byte = end;
      self->bytes_in_buffer = 2;
      return TRUE;
    }
    self->File->ReadAt(self->Pos, std::span(self->Buffer.data(), bytes));
    self->Pos += bytes;
    self->next_input_byte = self->Buffer.data();
    self->bytes_in_buffer = bytes;
    return TRUE;
  }
  static void Skip(j_decompress_ptr info, long count) {
    auto* self = static_cast<TJpegSource*>(info->src);
    while (count > long(self->bytes_in_buffer)) {
      count -= long(self->bytes_in_buffer);
      Fill(info);
    }
    self->next_input_byte += count;
    self->bytes_in_buffer -= std::size_t(count);
  }
};

struct TDecompress {
  jpeg_decompress_struct Info{};
  TJpegErrors Errors;
  TJpegSource Source;
  TDecompress() {
    InstallErrors(Errors);
    Info.err = &Errors;
    jpeg_create_decompress(&Info);
    Source.next_input_byte = nullptr;
    Source.bytes_in_buffer = 0;
    Source.init_source = [](j_decompress_ptr) {};
    Source.fill_input_buffer = TJpegSource::Fill;
    Source.skip_input_data = TJpegSource::Skip;
    Source.resync_to_restart = jpeg_resync_to_restart;
    Source.term_source = [](j_decompress_ptr) {};
    Info.src = &Source;
  }
  ~TDecompress() { jpeg_destroy_decompress(&Info); }
};

// What Qt makes of a CMYK (Adobe's inverted) pixel.
void CmykToBgr(const JSAMPLE* cmyk, std::uint8_t* bgr, int width) {
  for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const int k = cmyk[3];
    bgr[0] = std::uint8_t(k * cmyk[2] / 255);
    bgr[1] = std::uint8_t(k * cmyk[1] / 255);
    bgr[2] = std::uint8_t(k * cmyk[0] / 255);
  }
}

}  // namespace

struct TJpegRows::TState {
  TDecompress Decompress;
  bool Cmyk = false;
  std::vector<JSAMPLE> CmykRow;
};

namespace {

[[noreturn]] void FailDamaged(const TInputFile& file) {
  file.CheckUnchanged();
  throw EPictureError(TFileAction::Open, file.Path(), TFileFault::Damaged);
}

}  // namespace

TJpegRows::TJpegRows(const TInputFile& file) : FFile(file), FState(std::make_unique<TState>()) {
  jpeg_decompress_struct& info = FState->Decompress.Info;
  FState->Decompress.Source.File = &file;
  try {
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff);
    jpeg_read_header(&info, TRUE);
    CheckDecodeBytes(file.Path(), info.image_width, info.image_height,
                     4 * double(info.image_width) * double(info.image_height));
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
      if (m->marker == JPEG_APP0 + 1 && m->data_length > ExifHeaderBytes &&
          std::memcmp(m->data, ExifHeader, ExifHeaderBytes) == 0 && FInfo.Exif.empty())
        FInfo.Exif.assign(reinterpret_cast<const char*>(m->data) + ExifHeaderBytes,
                          m->data_length - ExifHeaderBytes);
    JOCTET* icc = nullptr;
    unsigned int iccBytes = 0;
    if (jpeg_read_icc_profile(&info, &icc, &iccBytes)) {
      FInfo.Icc.assign(reinterpret_cast<const char*>(icc), iccBytes);
      std::free(icc);
    }
    FState->Cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    FGrey = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = FState->Cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    FState->CmykRow.resize(FState->Cmyk ? 4 * std::size_t(info.output_width) : 0);
  } catch (const EJpegFailed&) {
    FailDamaged(file);
  }
}

TJpegRows::~TJpegRows() = default;

int TJpegRows::Width() const { return int(FState->Decompress.Info.output_width); }
int TJpegRows::Height() const { return int(FState->Decompress.Info.output_height); }
int TJpegRows::Orientation() const { return ExifOrientation(FInfo.Exif); }

void TJpegRows::Read(std::uint8_t* bgr) {
  try {
    JSAMPROW row = FState->Cmyk ? FState->CmykRow.data() : bgr;
    jpeg_read_scanlines(&FState->Decompress.Info, &row, 1);
    if (FState->Cmyk) CmykToBgr(FState->CmykRow.data(), bgr, Width());
  } catch (const EJpegFailed&) {
    FailDamaged(FFile);
  }
}

void TJpegRows::Finish() {
  try {
    jpeg_finish_decompress(&FState->Decompress.Info);
  } catch (const EJpegFailed&) {
    FailDamaged(FFile);
  }
  FFile.CheckUnchanged();
  const int warning = FState->Decompress.Errors.FirstWarning;
  if (warning == JWRN_JPEG_EOF || warning == JWRN_HIT_MARKER)
    throw EPictureError(TFileAction::Open, FFile.Path(), TFileFault::Truncated);
}

TLoadedPicture DecodeJpeg(const TInputFile& file) {
  TJpegRows rows(file);
  TBitmap bitmap{rows.Width(), rows.Height()};
  for (int y = 0; y < bitmap.Height(); ++y) rows.Read(bitmap.ScanLine(y));
  rows.Finish();
  const int orientation = rows.Orientation();
  TLoadedPicture loaded{Oriented(std::move(bitmap), orientation), rows.Info()};
  loaded.Info.Exif = UprightExif(std::move(loaded.Info.Exif));
  return loaded;
}

namespace {

// The encoded bytes grow in a vector of ours.
struct TJpegDestination : jpeg_destination_mgr {
  TEncoded* Out = nullptr;
  static constexpr std::size_t Block = std::size_t(1) << 16;

  static void Start(j_compress_ptr info) {
    auto* self = static_cast<TJpegDestination*>(info->dest);
    self->Out->resize(Block);
    self->next_output_byte = self->Out->data();
    self->free_in_buffer = Block;
  }
  static boolean Empty(j_compress_ptr info) {
    auto* self = static_cast<TJpegDestination*>(info->dest);
    const std::size_t used = self->Out->size();
    self->Out->resize(used * 2);
    self->next_output_byte = self->Out->data() + used;
    self->free_in_buffer = self->Out->size() - used;
    return TRUE;
  }
  static void Term(j_compress_ptr info) {
    auto* self = static_cast<TJpegDestination*>(info->dest);
    self->Out->resize(self->Out->size() - self->free_in_buffer);
  }
};

}  // namespace

namespace {

class TJpegRowEncoder : public TRowEncoder {
public:
  TJpegRowEncoder(int width, int height, bool grey, int quality, const TPictureInfo& kept) {
    InstallErrors(FErrors);
    FInfo.err = &FErrors;
    FDestination.Out = &FOut;
    FDestination.init_destination = TJpegDestination::Start;
    FDestination.empty_output_buffer = TJpegDestination::Empty;
    FDestination.term_destination = TJpegDestination::Term;
    jpeg_create_compress(&FInfo);
    EncoderStep<EJpegFailed>([&] {
      FInfo.dest = &FDestination;
      FInfo.image_width = JDIMENSION(width);
      FInfo.image_height = JDIMENSION(height);
      FInfo.input_components = grey ? 1 : 3;
      FInfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
      jpeg_set_defaults(&FInfo);
      jpeg_set_quality(&FInfo, quality, TRUE);
      jpeg_start_compress(&FInfo, TRUE);
      if (!kept.Exif.empty() && kept.Exif.size() + ExifHeaderBytes <= 65533) {
        std::string marker(ExifHeader, ExifHeaderBytes);
        marker += kept.Exif;
        jpeg_write_marker(&FInfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(marker.data()),
                          unsigned(marker.size()));
      }
      if (!kept.Icc.empty())
        jpeg_write_icc_profile(&FInfo, reinterpret_cast<const JOCTET*>(kept.Icc.data()),
                               unsigned(kept.Icc.size()));
    });
  }
  ~TJpegRowEncoder() override { jpeg_destroy_compress(&FInfo); }

  void Row(const std::uint8_t* row) override {
    EncoderStep<EJpegFailed>([&] {
      JSAMPROW rows = const_cast<JSAMPROW>(row);
      jpeg_write_scanlines(&FInfo, &rows, 1);
    });
  }
  TEncoded Finish() override {
    EncoderStep<EJpegFailed>([&] { jpeg_finish_compress(&FInfo); });
    return std::move(FOut);
  }

private:
  jpeg_compress_struct FInfo{};
  TJpegErrors FErrors;
  TEncoded FOut;
  TJpegDestination FDestination;
};

}  // namespace

std::unique_ptr<TRowEncoder> JpegRowEncoder(int width, int height, bool grey, int quality,
                                            const TPictureInfo& kept) {
  return std::make_unique<TJpegRowEncoder>(width, height, grey, quality, kept);
}
