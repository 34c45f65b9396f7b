// The window reads, beside the formats of the codec layer (PictureFile.h), those that no codec
// library here covers, through Qt's image plugins: ICO and CUR, TGA, XPM, XBM, WBMP, ICNS and
// MNG. The batch tool does without them, and without Qt.
#pragma once

#include <string>

#include "platform/files/PictureFile.h"

// ReadPicture with Qt's readers for the other formats. Throws EPictureError.
TLoadedPicture ReadAnyPicture(const std::string& path);
