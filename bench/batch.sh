#!/usr/bin/env bash
# dipdesk-cli on many files: 200 generated 12 MP JPEGs turned grey (JPEG out, quality 90) on
# tmpfs, with -j on all cores, on one core, and ImageMagick's convert (one thread each) under
# xargs -P with the same number of cores. Prints files a second and the ratios of one run.
# ImageMagick is only for this benchmark: sudo apt-get install imagemagick.
# Usage: bench/batch.sh [BUILD]   (default build)
set -euo pipefail
build=${1:-build}
cli=$build/app/dipdesk-cli
convert=/usr/bin/convert  # the real one, not a stand-in earlier on the PATH
cores=$(nproc)
files=200
[ -x "$convert" ] || { echo "bench/batch.sh: needs ImageMagick (sudo apt-get install imagemagick)"; exit 1; }
dir=$(mktemp -d "${BENCH_TMPFS:-/dev/shm}/dipdesk-batch.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/in"

# 200 different photos: the same scene through 200 grey stretches, each written as a JPEG.
"$build/bench/dipdesk-bench-photo" "$dir/photo.bmp"
seq 0 $((files - 1)) | xargs -P "$cores" -I{} sh -c \
  'i={}; "$0" stretch $((20 + i % 50)) $((i % 30)) $((200 + i % 40)) $((225 + i % 31)) \
     "$1/photo.bmp" "$1/in/photo-$(printf %03d "$i").jpg"' "$cli" "$dir"

seconds() {  # seconds COMMAND...: wall time of one run
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.2f", ns / 1e9 }'
}
grey_each() {  # convert on one file, one thread, the same grey (Rec. 601 luma) and quality
  "$convert" -limit thread 1 "$1" -grayscale Rec601Luma -quality 90 "$2/$(basename "$1")"
}
export -f grey_each
export convert

mkdir "$dir/all" "$dir/one" "$dir/magick"
all=$(seconds "$cli" gray --quiet -j "$cores" -o "$dir/all" "$dir"/in/*.jpg)
one=$(seconds taskset -c 0 "$cli" gray --quiet -j 1 -o "$dir/one" "$dir"/in/*.jpg)
magick=$(seconds bash -c 'ls "$0"/in/*.jpg | xargs -P "$1" -I{} bash -c "grey_each {} $0/magick"' \
  "$dir" "$cores")
cmp -s "$dir/all/photo-000.jpg" "$dir/one/photo-000.jpg" || { echo "-j gave other bytes"; exit 1; }

calc() { awk "BEGIN { printf \"%.${1}f\", $2 }"; }  # calc DECIMALS EXPRESSION
rate() { calc 1 "$files / $1"; }
echo "$files JPEGs of 4000 x 3000 to grey JPEGs on $(df --output=fstype "$dir" | tail -1), $cores cores"
printf '%-44s %8s s %8s files/s\n' \
  "dipdesk-cli gray -j $cores" "$all" "$(rate "$all")" \
  "dipdesk-cli gray -j 1, one core (taskset)" "$one" "$(rate "$one")" \
  "convert under xargs -P $cores, one thread each" "$magick" "$(rate "$magick")"
echo "-j $cores against one core: $(calc 2 "$one / $all") x (the aim: at least 0.7 x $cores = $(calc 1 "0.7 * $cores") x)"
echo "-j $cores against convert: $(calc 2 "$magick / $all") x as fast"
