// WebP through libwebp: a still picture straight into 24 bits, an animation's first frame on
// its canvas; EXIF and ICC from and into the file's chunks. Written lossless.
#include <cstring>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include "platform/files/Codecs.h"
#include "platform/files/InputFile.h"

namespace {

std::string Chunk(const WebPDemuxer* demuxer, const char* fourcc) {
  WebPChunkIterator chunk;
  std::string bytes;
  if (WebPDemuxGetChunk(demuxer, fourcc, 1, &chunk))
    bytes.assign(reinterpret_cast<const char*>(chunk.chunk.bytes), chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  return bytes;
}

// The first frame drawn onto the canvas, which starts transparent black.
bool DecodeFirstFrame(const WebPData& data, TBitmap& bitmap) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return false;
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) return false;
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  const bool done = WebPAnimDecoderGetNext(decoder, &canvas, &timestamp);
  if (done) {
    for (int y = 0; y < bitmap.Height(); ++y) {
      const std::uint8_t* from = canvas + 4 * std::size_t(bitmap.Width()) * std::size_t(y);
      std::uint8_t* to = bitmap.ScanLine(y);
      for (int x = 0; x < bitmap.Width(); ++x, from += 4, to += 3) std::memcpy(to, from, 3);
    }
  }
  WebPAnimDecoderDelete(decoder);
  return done;
}

}  // namespace

TLoadedPicture DecodeWebp(const TInputFile& file) {
  std::vector<std::uint8_t> bytes(std::size_t(file.Size()));
  file.ReadAt(0, bytes);
  const auto fail = [&file] {
    file.CheckUnchanged();
    throw EPictureError(TFileAction::Open, file.Path(), TFileFault::Damaged);
  };
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) fail();
  const WebPData data{bytes.data(), bytes.size()};
  WebPDemuxer* demuxer = WebPDemux(&data);
  if (!demuxer) fail();
  const int width = int(WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_WIDTH));
  const int height = int(WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_HEIGHT));
  TLoadedPicture loaded;
  loaded.Info.Exif = Chunk(demuxer, "EXIF");
  loaded.Info.Icc = Chunk(demuxer, "ICCP");
  WebPDemuxDelete(demuxer);
  loaded.Info.Alpha = features.has_alpha;
  CheckDecodeBytes(file.Path(), width, height, 4 * double(width) * double(height));
  TBitmap bitmap(width, height);
  const bool decoded =
      features.has_animation
          ? DecodeFirstFrame(data, bitmap)
          : WebPDecodeBGRInto(bytes.data(), bytes.size(), bitmap.Bits(), bitmap.ByteCount(),
                              int(bitmap.RowBytes())) != nullptr;
  if (!decoded) fail();
  file.CheckUnchanged();
  loaded.Bitmap = std::move(bitmap);
  return loaded;
}

TEncoded EncodeWebp(const TBitmap& bitmap, const TPictureInfo& kept) {
  std::uint8_t* encoded = nullptr;
  const std::size_t size = WebPEncodeLosslessBGR(bitmap.Bits(), bitmap.Width(), bitmap.Height(),
                                                 int(bitmap.RowBytes()), &encoded);
  if (size == 0) throw std::bad_alloc();
  TEncoded out(encoded, encoded + size);
  WebPFree(encoded);
  if (kept.Exif.empty() && kept.Icc.empty()) return out;

  WebPMux* mux = WebPMuxNew();
  const WebPData image{out.data(), out.size()};
  bool ok = mux && WebPMuxSetImage(mux, &image, 1) == WEBP_MUX_OK;
  const auto add = [&](const char* fourcc, const std::string& bytes) {
    const WebPData chunk{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    if (ok && !bytes.empty()) ok = WebPMuxSetChunk(mux, fourcc, &chunk, 1) == WEBP_MUX_OK;
  };
  add("EXIF", kept.Exif);
  add("ICCP", kept.Icc);
  WebPData assembled{};
  ok = ok && WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
  WebPMuxDelete(mux);
  if (!ok) throw std::bad_alloc();
  out.assign(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  return out;
}
