// TIFF through libtiff. The common layouts (8- and 16-bit grey and RGB, with or without alpha)
// are read row by row as they are stored; any other through libtiff's RGBA reader. EXIF and
// the colour profile from and into the file's tags (ExifTags.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <tiffio.h>
#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "platform/files/Codecs.h"
#include "platform/files/ExifTags.h"
#include "platform/files/InputFile.h"

namespace {

// The input file or an encoded file in memory, as libtiff's client procedures see it.
struct TTiffStream {
  const TInputFile* File = nullptr;  // reading
  TEncoded* Out = nullptr;           // writing
  std::uint64_t Pos = 0;
  bool Failed = false;

  std::uint64_t Size() const { return File ? File->Size() : Out->size(); }
};

tmsize_t Read(thandle_t handle, void* into, tmsize_t bytes) {
  auto* s = static_cast<TTiffStream*>(handle);
  if (!s->File || bytes < 0) return -1;
  const std::uint64_t left = s->Size() - std::min(s->Pos, s->Size());
  const std::size_t count = std::size_t(std::min<std::uint64_t>(left, std::uint64_t(bytes)));
  try {
    s->File->ReadAt(s->Pos, std::span(static_cast<std::uint8_t*>(into), count));
  } catch (const EPictureError&) {
    s->Failed = true;
    return -1;
  }
  s->Pos += count;
  return tmsize_t(count);
}

tmsize_t Write(thandle_t handle, void* from, tmsize_t bytes) {
  auto* s = static_cast<TTiffStream*>(handle);
  if (!s->Out || bytes < 0) return -1;
  if (s->Pos + std::uint64_t(bytes) > s->Out->size())
    s->Out->resize(std::size_t(s->Pos) + std::size_t(bytes));
  std::memcpy(s->Out->data() + s->Pos, from, std::size_t(bytes));
  s->Pos += std::uint64_t(bytes);
  return bytes;
}

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
  auto* s = static_cast<TTiffStream*>(handle);
  const std::uint64_t base = whence == SEEK_CUR ? s->Pos : whence == SEEK_END ? s->Size() : 0;
  s->Pos = base + offset;
  return s->Pos;
}

int Close(thandle_t) { return 0; }
toff_t Size(thandle_t handle) { return static_cast<TTiffStream*>(handle)->Size(); }
int Map(thandle_t, void**, toff_t*) { return 0; }
void Unmap(thandle_t, void*, toff_t) {}

int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* Open(TTiffStream& stream, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  TIFF* tiff = TIFFClientOpenExt("picture", mode, &stream, Read, Write, Seek, Close, Size, Map,
                                 Unmap, options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

struct TTiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// The colour under a premultiplied pixel, as Qt takes it back: c * 255 / alpha in single
// precision, through the processor's reciprocal estimate and one Newton step, rounded to even.
std::uint8_t Unpremultiplied(std::uint32_t c, std::uint32_t alpha) {
  if (alpha == 255) return std::uint8_t(c);
  if (alpha == 0) return 0;
#ifdef __SSE2__
  const __m128 a = _mm_set1_ps(float(alpha));
  __m128 inverse = _mm_rcp_ps(a);
  inverse = _mm_sub_ps(_mm_add_ps(inverse, inverse), _mm_mul_ps(inverse, _mm_mul_ps(inverse, a)));
  const __m128 v = _mm_mul_ps(_mm_set1_ps(float(c)), _mm_mul_ps(inverse, _mm_set1_ps(255.0f)));
  return std::uint8_t(std::clamp(_mm_cvtsi128_si32(_mm_cvtps_epi32(v)), 0, 255));
#else
  return std::uint8_t(std::clamp(int(std::nearbyint(float(c) * (255.0f / float(alpha)))), 0, 255));
#endif
}

// Rows as stored: 1 or 3 colour samples of 8 or 16 bits, maybe an alpha after them.
bool ReadStoredRows(TIFF* tiff, TBitmap& bitmap, int samples, int bits, bool associated) {
  std::vector<std::uint8_t> row(std::size_t(TIFFScanlineSize(tiff)));
  const int colours = samples >= 3 ? 3 : 1;
  for (int y = 0; y < bitmap.Height(); ++y) {
    if (TIFFReadScanline(tiff, row.data(), std::uint32_t(y), 0) < 0) return false;
    std::uint8_t* to = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, to += 3) {
      std::uint32_t v[4] = {};
      for (int s = 0; s < samples && s < 4; ++s) {
        const std::size_t i = std::size_t(x) * std::size_t(samples) + std::size_t(s);
        v[s] =
            bits == 16 ? EightBits(reinterpret_cast<const std::uint16_t*>(row.data())[i]) : row[i];
      }
      const std::uint32_t r = v[0], g = v[colours == 3 ? 1 : 0], b = v[colours == 3 ? 2 : 0];
      const bool alpha = samples > colours && associated;
      to[0] = alpha ? Unpremultiplied(b, v[colours]) : std::uint8_t(b);
      to[1] = alpha ? Unpremultiplied(g, v[colours]) : std::uint8_t(g);
      to[2] = alpha ? Unpremultiplied(r, v[colours]) : std::uint8_t(r);
    }
  }
  return true;
}

bool ReadThroughRgba(TIFF* tiff, TBitmap& bitmap, bool alpha) {
  std::vector<std::uint32_t> pixels(std::size_t(bitmap.Width()) * std::size_t(bitmap.Height()));
  if (!TIFFReadRGBAImageOriented(tiff, std::uint32_t(bitmap.Width()),
                                 std::uint32_t(bitmap.Height()), pixels.data(), ORIENTATION_TOPLEFT,
                                 0))
    return false;
  const std::uint32_t* from = pixels.data();
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* to = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, ++from, to += 3) {
      const std::uint32_t a = alpha ? TIFFGetA(*from) : 255;
      to[0] = Unpremultiplied(TIFFGetB(*from), a);
      to[1] = Unpremultiplied(TIFFGetG(*from), a);
      to[2] = Unpremultiplied(TIFFGetR(*from), a);
    }
  }
  return true;
}

}  // namespace

TLoadedPicture DecodeTiff(const TInputFile& file) {
  TTiffStream stream{.File = &file};
  const std::unique_ptr<TIFF, TTiffCloser> opened(Open(stream, "rm"));
  TIFF* tiff = opened.get();
  const auto fail = [&](TFileFault fault) {
    file.CheckUnchanged();
    throw EPictureError(TFileAction::Open, file.Path(), fault);
  };
  if (!tiff) fail(TFileFault::Damaged);
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG,
                orientation = ORIENTATION_TOPLEFT, format = SAMPLEFORMAT_UINT;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  if (width == 0 || height == 0) fail(TFileFault::Damaged);
  CheckDecodeBytes(file.Path(), width, height, double(width) * double(height) * (bits > 8 ? 8 : 4));
  std::uint16_t extraCount = 0;
  std::uint16_t* extra = nullptr;
  TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  const bool associated = extraCount > 0 && extra[0] == EXTRASAMPLE_ASSOCALPHA;

  TLoadedPicture loaded;
  loaded.Info.Deep = bits > 8;
  loaded.Info.Alpha = extraCount > 0;
  TBitmap bitmap{int(width), int(height)};
  const bool rgb = photometric == PHOTOMETRIC_RGB && samples >= 3;
  const bool grey = photometric == PHOTOMETRIC_MINISBLACK && samples >= 1;
  // Qt reads an 8-bit picture with alpha through libtiff's RGBA reader, which premultiplies.
  const bool stored = (rgb || grey) && (bits == 16 || (bits == 8 && extraCount == 0)) &&
                      planar == PLANARCONFIG_CONTIG && format == SAMPLEFORMAT_UINT &&
                      samples <= (rgb ? 4 : 2) && !TIFFIsTiled(tiff);
  const bool read = stored ? ReadStoredRows(tiff, bitmap, samples, bits, associated)
                           : ReadThroughRgba(tiff, bitmap, extraCount > 0);
  if (!read || stream.Failed) fail(stream.Failed ? TFileFault::Changed : TFileFault::Damaged);
  // libtiff's RGBA reader has turned the picture already.
  loaded.Bitmap = stored ? Oriented(std::move(bitmap), orientation) : std::move(bitmap);
  std::uint32_t iccBytes = 0;
  void* icc = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &iccBytes, &icc))
    loaded.Info.Icc.assign(static_cast<const char*>(icc), iccBytes);
  const TExifTags exif = ReadExifTags(
      file.Size(),
      [&file](std::uint64_t offset, std::span<std::uint8_t> into) { file.ReadAt(offset, into); });
  loaded.Info.Exif = UprightExif(ExifBlock(exif));
  file.CheckUnchanged();
  return loaded;
}

TEncoded EncodeTiff(const TBitmap& bitmap, bool grey, const TPictureInfo& kept) {
  TEncoded out;
  TTiffStream stream{.Out = &out};
  {
    const std::unique_ptr<TIFF, TTiffCloser> opened(Open(stream, "w"));
    TIFF* tiff = opened.get();
    if (!tiff) throw std::bad_alloc();
    const int samples = grey ? 1 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(bitmap.Width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(bitmap.Height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 6);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    if (!kept.Icc.empty())
      TIFFSetField(tiff, TIFFTAG_ICCPROFILE, std::uint32_t(kept.Icc.size()), kept.Icc.data());
    const TExifTags exif = ReadExifTags(kept.Exif);
    for (const TExifEntry& entry : exif.Image)
      if (entry.Type == TIFF_ASCII && entry.Value.c_str()[0] != 0)
        TIFFSetField(tiff, entry.Tag, entry.Value.c_str());
    // The turn the block says is still to be made, as a JPEG of it would say.
    if (!kept.Exif.empty()) TIFFSetField(tiff, TIFFTAG_ORIENTATION, ExifOrientation(kept.Exif));
    std::vector<std::uint8_t> row(std::size_t(samples) * std::size_t(bitmap.Width()));
    for (int y = 0; y < bitmap.Height(); ++y) {
      const std::uint8_t* from = bitmap.ScanLine(y);
      for (int x = 0; x < bitmap.Width(); ++x) {
        if (grey) {
          row[std::size_t(x)] = from[3 * x];
        } else {
          row[3 * std::size_t(x)] = from[3 * x + 2];
          row[3 * std::size_t(x) + 1] = from[3 * x + 1];
          row[3 * std::size_t(x) + 2] = from[3 * x];
        }
      }
      if (TIFFWriteScanline(tiff, row.data(), std::uint32_t(y), 0) < 0) throw std::bad_alloc();
    }
    if (!exif.Exif.empty() || !exif.Gps.empty()) {
      // libtiff writes whatever comes next at the end of the file: the last strip first, then
      // the main directory, which points to the Exif and GPS directories put between them.
      if (!TIFFFlushData(tiff)) throw std::bad_alloc();
      if (out.size() % 2 != 0) out.push_back(0);
      const TExifDirectories laid = ExifDirectoriesAt(exif, out.size(), TIFFIsBigEndian(tiff));
      out.insert(out.end(), laid.Bytes.begin(), laid.Bytes.end());
      if (laid.ExifAt != 0) TIFFSetField(tiff, TIFFTAG_EXIFIFD, std::uint64_t(laid.ExifAt));
      if (laid.GpsAt != 0) TIFFSetField(tiff, TIFFTAG_GPSIFD, std::uint64_t(laid.GpsAt));
    }
  }
  return out;
}
