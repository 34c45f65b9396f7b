// Picture files: load anything Qt's reader decodes into a 24-bit TBitmap (Bitmap.h), save a
// TBitmap as a 24-bit BMP or in a format of the caller's choice (the name's extension in the
// batch tool; the name or the dialog's filter in the window). File names are the file
// system's bytes, which need not be UTF-8: any file that exists can be read and written under
// its own name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/Bitmap.h"
#include "platform/files/FileErrors.h"

// Throws EPictureError for a missing, unreadable, undecodable, truncated or too large file,
// anything but a regular file, and a file that changes while it is read.
TBitmap LoadPicture(const std::string& path);

// All of standard input as a picture, "-" in messages. Throws EPictureError.
TBitmap LoadPictureFromStandardInput();

// The picture's width times height from its header, without decoding it; 0 when the header
// does not tell or the file cannot be read.
std::int64_t PicturePixelCount(const std::string& path);

// The formats a picture is written in. Bmp is the window's 24-bit BMP; the others go through
// Qt's writers, all lossless but Jpeg.
enum class TPictureFormat { Bmp, Png, Tiff, Webp, Ppm, Jpeg };

// The format of a name or an extension without its dot, in any case: bmp, png, tif, tiff,
// webp, ppm, jpg, jpeg. Nothing for any other name.
std::optional<TPictureFormat> PictureFormatOfName(std::string_view name);

struct TPictureEncoding {
  TPictureFormat Format = TPictureFormat::Bmp;
  int JpegQuality = 90;  // 0..100
};

// What a save from the window writes: the format of the name's extension when it is one of
// png, tif, tiff, jpg, jpeg and webp, else that of the chosen name filter (a format name as
// PictureFormatOfName reads it; empty or bmp for BMP), else a BMP, as the window always wrote.
TPictureEncoding WindowSaveEncoding(std::string_view path, std::string_view filterFormat);

// Writes a new file beside `path` and renames it over `path` only when every byte was
// written, so a failed save leaves an existing file as it was. Throws EPictureError.
void SavePicture(const TBitmap& bitmap, const std::string& path,
                 const TPictureEncoding& encoding = {});

// Writes the picture to standard output, "-" in messages. Throws EPictureError.
void WritePictureToStandardOutput(const TBitmap& bitmap, const TPictureEncoding& encoding);
