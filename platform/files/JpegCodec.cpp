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

TLoadedPicture DecodeJpeg(const TInputFile& file) {
  TDecompress decompress;
  jpeg_decompress_struct& info = decompress.Info;
  decompress.Source.File = &file;
  TLoadedPicture loaded;
  try {
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff);
    jpeg_read_header(&info, TRUE);
    CheckDecodeBytes(file.Path(), info.image_width, info.image_height,
                     4 * double(info.image_width) * double(info.image_height));
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    TBitmap bitmap(int(info.output_width), int(info.output_height));
    std::vector<JSAMPLE> cmykRow(cmyk ? 4 * std::size_t(info.output_width) : 0);
    while (info.output_scanline < info.output_height) {
      const int y = int(info.output_scanline);
      JSAMPROW row = cmyk ? cmykRow.data() : bitmap.ScanLine(y);
      jpeg_read_scanlines(&info, &row, 1);
      if (cmyk) CmykToBgr(cmykRow.data(), bitmap.ScanLine(y), bitmap.Width());
    }
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
      if (m->marker == JPEG_APP0 + 1 && m->data_length > ExifHeaderBytes &&
          std::memcmp(m->data, ExifHeader, ExifHeaderBytes) == 0 && loaded.Info.Exif.empty())
        loaded.Info.Exif.assign(reinterpret_cast<const char*>(m->data) + ExifHeaderBytes,
                                m->data_length - ExifHeaderBytes);
    JOCTET* icc = nullptr;
    unsigned int iccBytes = 0;
    if (jpeg_read_icc_profile(&info, &icc, &iccBytes)) {
      loaded.Info.Icc.assign(reinterpret_cast<const char*>(icc), iccBytes);
      std::free(icc);
    }
    jpeg_finish_decompress(&info);
    const int orientation = ExifOrientation(loaded.Info.Exif);
    loaded.Bitmap = Oriented(std::move(bitmap), orientation);
    loaded.Info.Exif = UprightExif(std::move(loaded.Info.Exif));
  } catch (const EJpegFailed&) {
    file.CheckUnchanged();
    throw EPictureError(TFileAction::Open, file.Path(), TFileFault::Damaged);
  }
  file.CheckUnchanged();
  const int warning = decompress.Errors.FirstWarning;
  if (warning == JWRN_JPEG_EOF || warning == JWRN_HIT_MARKER)
    throw EPictureError(TFileAction::Open, file.Path(), TFileFault::Truncated);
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

TEncoded EncodeJpeg(const TBitmap& bitmap, bool grey, int quality, const TPictureInfo& kept) {
  jpeg_compress_struct info{};
  TJpegErrors errors;
  InstallErrors(errors);
  info.err = &errors;
  TEncoded out;
  TJpegDestination destination;
  destination.Out = &out;
  destination.init_destination = TJpegDestination::Start;
  destination.empty_output_buffer = TJpegDestination::Empty;
  destination.term_destination = TJpegDestination::Term;
  jpeg_create_compress(&info);
  try {
    info.dest = &destination;
    info.image_width = JDIMENSION(bitmap.Width());
    info.image_height = JDIMENSION(bitmap.Height());
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    // From R = G = B, libjpeg's luminance weights (adding up to exactly 1) give the grey itself.
    if (grey) jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    if (!kept.Exif.empty() && kept.Exif.size() + ExifHeaderBytes <= 65533) {
      std::string marker(ExifHeader, ExifHeaderBytes);
      marker += kept.Exif;
      jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(marker.data()),
                        unsigned(marker.size()));
    }
    if (!kept.Icc.empty())
      jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(kept.Icc.data()),
                             unsigned(kept.Icc.size()));
    while (info.next_scanline < info.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(bitmap.ScanLine(int(info.next_scanline)));
      jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
  } catch (const EJpegFailed&) {
    jpeg_destroy_compress(&info);
    throw std::bad_alloc();
  }
  jpeg_destroy_compress(&info);
  return out;
}
