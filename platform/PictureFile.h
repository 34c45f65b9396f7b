// Picture files: load anything Qt's reader decodes into a 24-bit TBitmap (Bitmap.h), save a
// TBitmap as a 24-bit BMP whatever the file name's extension.
#pragma once

#include <stdexcept>
#include <string>

#include "Bitmap.h"

// A picture file that cannot be read or written. what() is one line, in UTF-8, that names the
// file and says what is wrong.
class EPictureError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Throws EPictureError for a missing, unreadable, undecodable, truncated or too large file.
TBitmap LoadPicture(const std::string& path);

// Writes a temporary file beside `path` and renames it over `path` only when every byte was
// written, so a failed save leaves an existing file as it was. Throws EPictureError.
void SavePicture(const TBitmap& bitmap, const std::string& path);
