#!/usr/bin/env bash
# The batch tool's whole run on a 24 MP BMP, file to file on tmpfs, side by side with cp of the
# same bytes in the same run: median of 9 runs each, in ms.
# Usage: bench/cli-run.sh BUILD_DIR
set -euo pipefail
cli="$1/app/dipdesk-cli"
dir=$(mktemp -d "${BENCH_TMPFS:-/dev/shm}/dipdesk-cli-run.XXXXXX")
trap 'rm -rf "$dir"' EXIT

# A 6000 x 4000 24-bit bottom-up BMP of random bytes: 18000-byte rows need no padding.
le32() {
  printf '%b' "$(printf '\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"
}
pixels=$((6000 * 4000 * 3))
{
  printf 'BM'; le32 $((54 + pixels)); le32 0; le32 54
  le32 40; le32 6000; le32 4000; printf '\x01\x00\x18\x00'; le32 0; le32 $pixels
  le32 3780; le32 3780; le32 0; le32 0
  head -c $pixels /dev/urandom
} > "$dir/in.bmp"
"$cli" gray "$dir/in.bmp" "$dir/out.bmp"  # stops the script here if the tool fails

median_ms() {
  for _ in 1 2 3 4 5 6 7 8 9; do
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
  done | sort -n | sed -n 5p | awk '{printf "%8.1f ms\n", $1 / 1000}'
}

echo "24 MP BMP to BMP on $(df --output=fstype "$dir" | tail -1), whole process, median of 9"
printf '%-28s%s\n' "cp" "$(median_ms cp "$dir/in.bmp" "$dir/copy.bmp")"
printf '%-28s%s\n' "dipdesk-cli --version" "$(median_ms "$cli" --version)"
for op in gray equalize "filter median 3"; do
  # shellcheck disable=SC2086
  printf '%-28s%s\n' "dipdesk-cli $op" "$(median_ms "$cli" $op "$dir/in.bmp" "$dir/out.bmp")"
done
