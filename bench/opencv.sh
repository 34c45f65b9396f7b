#!/usr/bin/env bash
# The template filters on one thread beside OpenCV's own (medianBlur, blur, filter2D).
# Installs OpenCV's imgproc for this comparison alone (the program never links it), then
# builds and runs bench/OpenCvCompare.cpp.
# Usage: bench/opencv.sh BUILD_DIR (a build of the program, `make build`)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$1"
if [ ! -e /usr/include/opencv4/opencv2/imgproc.hpp ]; then
  sudo=$([ "$(id -u)" = 0 ] || echo sudo)
  $sudo apt-get install -y --no-install-recommends libopencv-imgproc-dev
fi
out="$build/bench/opencv-compare"
g++ -std=c++20 -O2 -I. -isystem /usr/include/opencv4 bench/OpenCvCompare.cpp bench/Photo.cpp \
  "$build/imaging/libdipdesk_imaging.a" -lhwy -lopencv_imgproc -lopencv_core -pthread -o "$out"
"$out"
