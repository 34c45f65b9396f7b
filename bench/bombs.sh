#!/usr/bin/env bash
# Decode time and peak memory of dipdesk-cli on the decoding bombs: small files that declare
# huge pictures or make the decoder work (bench/BombFiles.cpp writes them), each run under
# /usr/bin/time -v. The time is of `histogram` (the decode and a count: its output is tiny), the
# peak of `gray` (the decoded picture and a result of its size). Prints a table with what the
# tool said. Usage: bench/bombs.sh [BUILD]   (default build)
set -euo pipefail
build=${1:-build}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$build/bench/dipdesk-bomb-files" "$folder"

# Runs dipdesk-cli OPERATION FILE under /usr/bin/time; sets status, wall (s) and peak (MiB).
measure() {
  status=0
  timeout 300 /usr/bin/time -v -o "$folder/time.txt" \
    "$build/app/dipdesk-cli" "$1" "$2" "$folder/out.bmp" 2> "$folder/err.txt" || status=$?
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$folder/time.txt" |
    awk -F: '{ printf "%.2f", ($1 * 60) + $2 }')
  peak=$(($(sed -n 's/.*Maximum resident set size (kbytes): //p' "$folder/time.txt") / 1024))
  rm -f "$folder/out.bmp"
}

printf '| file | bytes | decode s | gray peak MiB | exit | message |\n|---|---|---|---|---|---|\n'
for file in "$folder"/*; do
  name=$(basename "$file")
  case "$name" in *.txt) continue ;; esac
  measure histogram "$file"
  decode=$wall
  measure gray "$file"
  message=$(head -n 1 "$folder/err.txt" | sed "s|$folder/||; s|^dipdesk-cli: ||")
  printf '| %s | %s | %s | %s | %s | %s |\n' "$name" "$(stat -c %s "$file")" "$decode" "$peak" \
    "$status" "$message"
done
