// dipdesk-bench-photo FILE: the benchmarks' 12 MP photo-like picture (Photo.h) as a BMP, the
// source of bench/batch.sh's photos.
#include <cstdio>
#include <exception>

#include "bench/Photo.h"
#include "platform/files/PictureFile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dipdesk-bench-photo FILE\n");
    return 2;
  }
  try {
    SavePicture(Photo(PhotoSizes[1]), argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dipdesk-bench-photo: %s\n", error.what());
    return 1;
  }
  return 0;
}
