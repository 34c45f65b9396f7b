// Helpers for tests that go through real files: pictures with known pixels, file bytes (built
// with BmpBytes.h), and a capture of what reaches stderr.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "imaging/Bitmap.h"
#include "tests/support/BmpBytes.h"

// A bitmap from 0xRRGGBB values, row by row from the top.
TBitmap RgbBitmap(int width, int height, std::initializer_list<std::uint32_t> rgb);

// The message of LoadPicture's or SavePicture's EPictureError; "(no error)" when none.
std::string LoadError(const std::string& path);
std::string SaveError(const TBitmap& bitmap, const std::string& path);

void WriteFileBytes(const std::string& path, const TBytes& bytes);
TBytes ReadFileBytes(const std::string& path);

// Redirects file descriptor 2 into a temporary file until Text() or destruction.
class TStderrCapture {
public:
  TStderrCapture();
  ~TStderrCapture();
  TStderrCapture(const TStderrCapture&) = delete;
  TStderrCapture& operator=(const TStderrCapture&) = delete;
  std::string Text();  // ends the capture

private:
  void Restore();
  int FSaved = -1;
  int FCapture = -1;
};
