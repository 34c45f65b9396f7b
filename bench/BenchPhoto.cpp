// dipdesk-bench-photo FILE [SIZE]: the benchmarks' photo-like picture (Photo.h) of SIZE (1MP,
// 12MP or 24MP; 12MP when none is given) in the format of FILE's extension, the source of
// bench/batch.sh's and bench/vips.sh's photos.
#include <cstdio>
#include <exception>
#include <string>

#include "bench/Photo.h"
#include "platform/files/PictureFile.h"

int main(int argc, char** argv) {
  const TPhotoSize* size = &PhotoSizes[1];
  if (argc == 3) {
    size = nullptr;
    for (const TPhotoSize& each : PhotoSizes)
      if (std::string(argv[2]) == each.Name) size = &each;
  }
  const std::string file = argc >= 2 ? argv[1] : "";
  const std::size_t dot = file.rfind('.');
  const auto format =
      dot == std::string::npos ? std::nullopt : PictureFormatOfName(file.substr(dot + 1));
  if (argc < 2 || argc > 3 || !size || !format) {
    std::fprintf(stderr, "usage: dipdesk-bench-photo FILE.(bmp|png|jpg|...) [1MP|12MP|24MP]\n");
    return 2;
  }
  try {
    SavePicture(Photo(*size), file, {.Format = *format, .JpegQuality = 92});
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dipdesk-bench-photo: %s\n", error.what());
    return 1;
  }
  return 0;
}
