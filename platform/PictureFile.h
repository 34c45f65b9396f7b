// Picture files: load anything Qt's reader decodes into a 24-bit TBitmap (Bitmap.h), save a
// TBitmap as a 24-bit BMP whatever the file name's extension. File names are the file
// system's bytes, which need not be UTF-8: any file that exists can be read and written under
// its own name.
#pragma once

#include <string>

#include "Bitmap.h"
#include "FileErrors.h"

// Throws EPictureError for a missing, unreadable, undecodable, truncated or too large file,
// anything but a regular file, and a file that changes while it is read.
TBitmap LoadPicture(const std::string& path);

// Writes a new file beside `path` and renames it over `path` only when every byte was
// written, so a failed save leaves an existing file as it was. Throws EPictureError.
void SavePicture(const TBitmap& bitmap, const std::string& path);
