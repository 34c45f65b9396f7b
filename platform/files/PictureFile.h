// Picture files: load BMP, PNG, JPEG, TIFF, WebP, GIF and PBM/PGM/PPM through the formats' own
// libraries (Codecs.h) into a 24-bit TBitmap (Bitmap.h), save a TBitmap as a 24-bit BMP or in a
// format of the caller's choice (the name's extension in the batch tool; the name or the
// dialog's filter in the window). File names are the file
// system's bytes, which need not be UTF-8: any file that exists can be read and written under
// its own name.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/Bitmap.h"
#include "platform/files/FileErrors.h"

class TInputFile;

// What a file holds beside the pixels that a load keeps or loses.
struct TPictureInfo {
  std::string Exif;    // the EXIF block from its TIFF header on, Orientation already applied
  std::string Icc;     // the colour profile
  bool Deep = false;   // more than 8 bits a channel, reduced to 8
  bool Alpha = false;  // an alpha channel, dropped
};

struct TLoadedPicture {
  TBitmap Bitmap;
  TPictureInfo Info;
};

// The reader of the formats the libraries here do not cover (the window's Qt readers); it
// throws EPictureError, NotAPicture for a format it does not know either.
using TOtherFormatReader = TBitmap (*)(const TInputFile& file);

// Throws EPictureError for a missing, unreadable, undecodable, truncated or too large file,
// anything but a regular file, and a file that changes while it is read.
TLoadedPicture ReadPicture(const std::string& path, TOtherFormatReader other = nullptr);
TBitmap LoadPicture(const std::string& path);

// All of standard input as a picture, "-" in messages. Throws EPictureError.
TLoadedPicture ReadPictureFromStandardInput();

// What a load lost, one note each, in English for dipdesk-cli and in Chinese for the window.
struct TLossNote {
  const char* English;
  const char* Chinese;
};
std::vector<TLossNote> LossNotes(const TPictureInfo& info);

// The picture's size from its header, without decoding it; 0 x 0 when the header does not
// tell or the file cannot be read.
struct TPictureSize {
  std::int64_t Width = 0, Height = 0;
};
TPictureSize PictureSize(const std::string& path);

// The formats a picture is written in. Bmp is the window's 24-bit BMP; all are lossless but
// Jpeg.
enum class TPictureFormat { Bmp, Png, Tiff, Webp, Ppm, Jpeg };

// The format of a name or an extension without its dot, in any case: bmp, png, tif, tiff,
// webp, ppm, jpg, jpeg. Nothing for any other name.
std::optional<TPictureFormat> PictureFormatOfName(std::string_view name);

// The PNG compression level when none is asked for: measured on photos (README).
constexpr int DefaultPngCompression = 2;

struct TPictureEncoding {
  TPictureFormat Format = TPictureFormat::Bmp;
  int JpegQuality = 90;                        // 0..100
  int PngCompression = DefaultPngCompression;  // zlib's 0..9
};

// What a save from the window writes: the format of the name's extension when it is one of
// png, tif, tiff, jpg, jpeg and webp, else that of the chosen name filter (a format name as
// PictureFormatOfName reads it; empty or bmp for BMP), else a BMP, as the window always wrote.
TPictureEncoding WindowSaveEncoding(std::string_view path, std::string_view filterFormat);

// Writes a new file beside `path` and renames it over `path` only when every byte was
// written, so a failed save leaves an existing file as it was. `kept` is what goes into the
// file beside the pixels, where its format holds it (EXIF and ICC: JPEG, PNG, TIFF, WebP).
// Throws EPictureError.
void SavePicture(const TBitmap& bitmap, const std::string& path,
                 const TPictureEncoding& encoding = {}, const TPictureInfo& kept = {});

// Any other file the window writes (a figure, a table, a report's page): `bytes` written as
// SavePicture writes a picture, whole or not at all. Throws EPictureError.
void SaveFileBytes(const std::string& path, std::string_view bytes);

// Takes a result row as soon as it is done, the rows top to bottom.
using TRowTaker = std::function<void(const std::uint8_t* row)>;

// Steps run on a picture's rows as they are decoded (the batch tool's, app/StreamedSteps.h).
class TRowSteps {
public:
  virtual ~TRowSteps() = default;
  // Before the first row: the picture's size, whether its rows come as grey levels, one byte
  // a pixel (a grey file's), or as blue, green and red, and where the result rows go. True
  // when those are grey levels, false when they are blue, green and red.
  virtual bool Start(int width, int height, bool greyRows, TRowTaker take) = 0;
  virtual void Row(const std::uint8_t* row) = 0;  // the picture's next row
  virtual void Finish() = 0;                      // after its last: the rows still held
  // After Start: the most rows one call of Row or Finish gives.
  virtual int RowsAtOnce() const = 0;
};

// A stream holds up to twice the rows its steps give at once, and 16 more, between them and
// its encoder, so that either side works while the other does: at least 64 rows, and rows
// of no more than 2 * StreamedRunPixels pixels. A template's strips are runs of about
// StreamedRunPixels (StreamedSteps.h); equalisation gives all its rows at once.
constexpr std::int64_t StreamedRunPixels = std::int64_t(1) << 20;
int StreamedRowsAhead(std::int64_t width, std::int64_t rowsAtOnce);

// Reads `in` a row at a time, runs `steps` on the rows and encodes the result rows as they
// come, so that neither picture need be whole in memory: the batch tool's streaming. Only
// for a JPEG that needs no turning or a PNG that is not interlaced, written as a JPEG or a
// PNG file; where that does not hold nothing is written, and the result is empty. Otherwise
// what the file held beside its pixels, its EXIF block and colour profile kept in the result
// unless `strip`. The file written is the one SavePicture would write of the same result.
// Throws EPictureError, and what the steps throw, before anything is written.
std::optional<TPictureInfo> StreamPicture(const std::string& in, const std::string& out,
                                          const TPictureEncoding& encoding, TRowSteps& steps,
                                          bool strip);

// Writes the picture to standard output, "-" in messages. Throws EPictureError.
void WritePictureToStandardOutput(const TBitmap& bitmap, const TPictureEncoding& encoding,
                                  const TPictureInfo& kept = {});
