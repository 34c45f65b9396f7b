#!/usr/bin/env bash
# dipdesk-cli beside libvips, file for file and in bulk, whole processes in one run on tmpfs:
# a 24 MP colour JPEG to a grey JPEG at quality 90, a 24 MP colour PNG to a grey PNG, and 200
# colour 12 MP JPEGs to grey JPEGs with -j on all cores against vips under xargs -P; and a 24 MP
# colour JPEG through the 5 x 5 smooth preset (vips conv with its weights) and the 3 x 3 median
# (vips rank) to a colour JPEG, streamed and, read from standard input, made whole. Each file
# for file time is the best of five runs. libvips' command-line tools are installed here, for
# this benchmark only. Prints one table of times, ratios, sizes and peak memory.
# Usage: bench/vips.sh [BUILD]   (default build)
set -euo pipefail
build=${1:-build}
cli=$(realpath "$build/app/dipdesk-cli")
photo=$(realpath "$build/bench/dipdesk-bench-photo")
cores=$(nproc)
files=200
if ! command -v vips >/dev/null; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    libvips-tools >/dev/null
fi
dir=$(mktemp -d "${BENCH_TMPFS:-/dev/shm}/dipdesk-vips.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkdir in out-dipdesk out-vips

"$photo" colour24.jpg 24MP
"$photo" colour24.png 24MP
"$photo" colour12.jpg 12MP
# 200 colour photos, 60 of them different: the scene through the 3 x 3 blur or smooth preset
# (a template keeps the colours), written at qualities 70 to 99.
seq 0 $((files - 1)) | xargs -P "$cores" -I{} sh -c \
  'i={}; step=blur; [ $((i % 2)) -eq 0 ] && step=smooth
   "$0" run --quality $((70 + i % 30)) colour12.jpg "in/photo-$(printf %03d "$i").jpg" \
     "filter:$step:3"' "$cli"

milliseconds() {  # milliseconds COMMAND...: the best wall time of five runs
  local best=0 start end
  for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    if [ $best -eq 0 ] || [ $((end - start)) -lt $best ]; then best=$((end - start)); fi
  done
  echo $((best / 1000000))
}
peak() {  # peak COMMAND...: the largest resident set of the command and its children, MB
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.0f", $1 / 1024 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
size() { stat -c %s "$1" | awk '{ printf "%.1f MB", $1 / 1e6 }'; }

jpeg_ours=$(milliseconds "$cli" gray --quality 90 colour24.jpg grey.jpg)
jpeg_vips=$(milliseconds vips colourspace colour24.jpg 'vips-grey.jpg[Q=90]' b-w)
png_ours=$(milliseconds "$cli" gray colour24.png grey.png)
png_vips=$(milliseconds vips colourspace colour24.png vips-grey.png b-w)
grey_each='vips colourspace "$0" "$1/$(basename "$0")[Q=90]" b-w'
bulk_ours=$(milliseconds "$cli" gray --quiet --quality 90 -j "$cores" -o out-dipdesk in/*.jpg)
bulk_vips=$(milliseconds sh -c 'ls in/*.jpg | xargs -P "$0" -I{} sh -c "$1" {} out-vips' \
  "$cores" "$grey_each")
printf '5 5 60 0\n1 1 1 1 1\n1 4 4 4 1\n1 4 12 4 1\n1 4 4 4 1\n1 1 1 1 1\n' > smooth5.mat
whole() {  # whole STEP: the step on colour24.jpg read from standard input, so made whole
  "$cli" run --quality 90 - whole.jpg "$1" < colour24.jpg
}
smooth_ours=$(milliseconds "$cli" run --quality 90 colour24.jpg smooth.jpg filter:smooth:5)
smooth_whole=$(milliseconds whole filter:smooth:5)
smooth_vips=$(milliseconds vips conv colour24.jpg 'vips-smooth.jpg[Q=90]' smooth5.mat \
  --precision integer)
median_ours=$(milliseconds "$cli" run --quality 90 colour24.jpg median.jpg filter:median:3)
median_whole=$(milliseconds whole filter:median:3)
median_vips=$(milliseconds vips rank colour24.jpg 'vips-median.jpg[Q=90]' 3 3 4)
peak_smooth=$(peak "$cli" run --quality 90 colour24.jpg smooth.jpg filter:smooth:5)
peak_smooth_whole=$(peak sh -c '"$0" run --quality 90 - whole.jpg filter:smooth:5 < colour24.jpg' "$cli")
peak_smooth_vips=$(peak vips conv colour24.jpg 'vips-smooth.jpg[Q=90]' smooth5.mat --precision integer)
peak_ours=$(peak "$cli" gray --quiet --quality 90 -j "$cores" -o out-dipdesk in/*.jpg)
peak_one=$(peak "$cli" gray --quiet --quality 90 in/photo-000.jpg one.jpg)

echo "dipdesk-cli against vips $(vips --version | cut -d- -f2), $cores cores, on $(df --output=fstype . | tail -1)"
echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
printf '%-40s %9s %9s %7s\n' "" dipdesk vips ratio
printf '%-40s %6s ms %6s ms %7s\n' \
  "24 MP JPEG -> grey JPEG, quality 90" "$jpeg_ours" "$jpeg_vips" "$(ratio "$jpeg_ours" "$jpeg_vips")" \
  "24 MP PNG -> grey PNG" "$png_ours" "$png_vips" "$(ratio "$png_ours" "$png_vips")" \
  "$files 12 MP JPEGs -> grey JPEGs, $cores at once" "$bulk_ours" "$bulk_vips" \
  "$(ratio "$bulk_ours" "$bulk_vips")" \
  "24 MP JPEG -> 5x5 smooth JPEG, streamed" "$smooth_ours" "$smooth_vips" \
  "$(ratio "$smooth_ours" "$smooth_vips")" \
  "  the same made whole" "$smooth_whole" "$smooth_vips" "$(ratio "$smooth_whole" "$smooth_vips")" \
  "24 MP JPEG -> 3x3 median JPEG, streamed" "$median_ours" "$median_vips" \
  "$(ratio "$median_ours" "$median_vips")" \
  "  the same made whole" "$median_whole" "$median_vips" "$(ratio "$median_whole" "$median_vips")"
echo "grey PNG: dipdesk $(size grey.png), vips $(size vips-grey.png)"
echo "bulk: vips' time / dipdesk's $(ratio "$bulk_vips" "$bulk_ours") x"
echo "peak memory: one 12 MP picture $peak_one MB; $cores at once $peak_ours MB" \
  "($(awk -v p="$peak_ours" -v c="$cores" 'BEGIN { printf "%.2f", (p * 1e6 / c) / 12e6 }') bytes a pixel a picture in flight)"
echo "peak memory, 24 MP JPEG -> 5x5 smooth JPEG: streamed $peak_smooth MB, made whole" \
  "$peak_smooth_whole MB, vips $peak_smooth_vips MB"
