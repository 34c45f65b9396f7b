#include "tests/platform/files/TestFiles.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

#include "platform/files/PictureFile.h"

TBitmap RgbBitmap(int width, int height, std::initializer_list<std::uint32_t> rgb) {
  if (rgb.size() != std::size_t(width) * std::size_t(height))
    throw std::invalid_argument("RgbBitmap: wrong pixel count");
  TBitmap bitmap(width, height);
  std::uint8_t* p = bitmap.Bits();
  for (const std::uint32_t pixel : rgb) {
    *p++ = std::uint8_t(pixel);
    *p++ = std::uint8_t(pixel >> 8);
    *p++ = std::uint8_t(pixel >> 16);
  }
  return bitmap;
}

std::string LoadError(const std::string& path) {
  try {
    LoadPicture(path);
  } catch (const EPictureError& error) {
    return error.what();
  }
  return "(no error)";
}

std::string SaveError(const TBitmap& bitmap, const std::string& path) {
  try {
    SavePicture(bitmap, path);
  } catch (const EPictureError& error) {
    return error.what();
  }
  return "(no error)";
}

void WriteFileBytes(const std::string& path, const TBytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

TBytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TStderrCapture::TStderrCapture() {
  std::fflush(stderr);
  std::FILE* file = std::tmpfile();
  if (!file) throw std::runtime_error("no temporary file for stderr");
  FCapture = dup(fileno(file));
  std::fclose(file);
  FSaved = dup(2);
  dup2(FCapture, 2);
}

TStderrCapture::~TStderrCapture() {
  Restore();
  if (FCapture >= 0) close(FCapture);
}

void TStderrCapture::Restore() {
  if (FSaved < 0) return;
  std::fflush(stderr);
  dup2(FSaved, 2);
  close(FSaved);
  FSaved = -1;
}

std::string TStderrCapture::Text() {
  Restore();
  std::string text;
  char buffer[4096];
  lseek(FCapture, 0, SEEK_SET);
  for (ssize_t n; (n = read(FCapture, buffer, sizeof buffer)) > 0;)
    text.append(buffer, std::size_t(n));
  close(FCapture);
  FCapture = -1;
  return text;
}
