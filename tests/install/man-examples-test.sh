#!/usr/bin/env bash
# Every line of the EXAMPLES of the built man pages, run by bash in a folder of its own with a
# photo.jpg and photos/*.jpg: each must exit 0 and say nothing on stderr.
# Usage: man-examples-test.sh MAN_FOLDER DIPDESK_CLI   (MAN_FOLDER holds the *.1.gz pages)
set -euo pipefail
pages=$(realpath "$1")
cli=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$cli" "$work/bin/dipdesk-cli"

failures=0
examples=0
for page in "$pages"/*.1.gz; do
  # The lines between .nf and .fi under .SH EXAMPLES, roff's escapes undone.
  zcat "$page" | awk '/^\.SH/ {examples = ($2 == "EXAMPLES")} examples && /^\.nf/ {on = 1; next}
                      examples && /^\.fi/ {on = 0} on' |
    sed -e 's/\\-/-/g' -e 's/\\e/\\/g' >"$work/examples"
  if grep -n '\\' "$work/examples"; then
    echo "FAILED: $(basename "$page"): an escape the test does not undo"
    failures=$((failures + 1))
  fi
  while IFS= read -r example; do
    examples=$((examples + 1))
    folder=$work/run$examples
    mkdir -p "$folder/photos"
    printf 'P6\n3 2\n255\n\377\0\0\0\377\0\0\0\377\377\377\0\0\377\377\377\0\377' >"$folder/in.ppm"
    "$cli" gray "$folder/in.ppm" "$folder/photo.jpg"
    "$cli" equalize "$folder/in.ppm" "$folder/photos/a.jpg"
    "$cli" stretch 30 0 200 255 "$folder/in.ppm" "$folder/photos/b.jpg"
    if (cd "$folder" && HOME=$folder PATH=$work/bin:$PATH bash -c "$example") </dev/null \
      >"$work/out" 2>"$work/err" && [ ! -s "$work/err" ]; then
      echo "ok: $example"
    else
      echo "FAILED: $example"
      sed 's/^/  /' "$work/err"
      failures=$((failures + 1))
    fi
  done <"$work/examples"
done
[ "$examples" -gt 0 ] || { echo "FAILED: no examples in $pages"; failures=$((failures + 1)); }
echo "$failures failed"
[ "$failures" -eq 0 ]
