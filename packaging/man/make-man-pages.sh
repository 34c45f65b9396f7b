#!/bin/sh
# Writes the man pages dipdesk.1 and dipdesk-cli.1 into OUTDIR with help2man, from the
# programs' own --help and --version; dipdesk-cli's page gets every command's --help too.
# Usage: [SOURCE_DATE_EPOCH=...] make-man-pages.sh DIPDESK DIPDESK_CLI OUTDIR
set -eu
dipdesk=$1
cli=$2
out=$3
mkdir -p "$out"

# roff takes a backslash as an escape and a line that starts with a dot or quote as a request.
roff_text() { sed -e 's/\\/\\e/g' -e "s/^\([.']\)/\\\\\&\1/"; }

include=$out/dipdesk-cli.h2m
{
  echo '[COMMANDS]'
  echo 'Every command takes the options shown under it; "dipdesk-cli COMMAND --help" prints the same.'
  for command in gray equalize stretch filter histogram run; do
    echo ".SS $command"
    echo '.nf'
    "$cli" "$command" --help | roff_text
    echo '.fi'
  done
  cat <<'ROFF'
[EXAMPLES]
.nf
dipdesk\-cli gray photo.jpg grey.png
cat photo.jpg | dipdesk\-cli gray \- \- | dipdesk\-cli equalize \- out.bmp
dipdesk\-cli run photo.jpg out.png gray stretch:60,20,190,235 filter:median:5
dipdesk\-cli run \-o results/ \-\-format png photos/*.jpg \-\- gray equalize
mkdir \-p grey && parallel dipdesk\-cli gray {} grey/{/} ::: photos/*.jpg
.fi
[WHAT IS KEPT]
The pixels become 8 bits a channel, 24\-bit colour (a grey result is written as a grey file).
What a file holds beside them goes into the result where its format holds it, unless
\fB\-\-strip\fR; a 16\-bit input notes "reduced to 8 bits" and one with alpha "alpha dropped:
the colour under transparent pixels is used" on standard error, unless \fB\-\-quiet\fR.
.TP
.B JPEG, PNG, WebP
EXIF (its Orientation set to 1, the picture being turned) and the colour profile, read and
written; a profile goes only into a result of its colours (grey or RGB).
.TP
.B TIFF
the same, EXIF as the main directory's descriptive tags (Make, Model, DateTime, Artist,
Copyright, ImageDescription, Software, HostComputer) and the Exif and GPS directories.
.TP
.B GIF, BMP, PBM/PGM/PPM
nothing beside the pixels.
[ENVIRONMENT]
.TP
.B DIPDESK_THREADS
The threads an operation may use, and the default of \fB\-j\fR; by default the cores the
process may run on.
[SEE ALSO]
.BR dipdesk (1)
ROFF
} >"$include"

# help2man dates the pages by SOURCE_DATE_EPOCH, which CMake sets to the release's date, so
# the pages are the same from one build to the next.
help2man --no-info --no-discard-stderr --section 1 \
  --name "run dipdesk's image operations on picture files" \
  --include "$include" --output "$out/dipdesk-cli.1" "$cli"
cat >"$out/dipdesk.h2m" <<'ROFF'
[DESCRIPTION]
The main window opens a picture as the source page and adds a page for every result: grey
levels, histogram equalisation, a grey stretch through two break points, and weighted-average
and median templates of 3, 5 or 7. With FILE, it opens FILE at start-up.
[ENVIRONMENT]
.TP
.B DIPDESK_THREADS
The threads an operation may use; by default the cores the process may run on.
[SEE ALSO]
.BR dipdesk\-cli (1)
ROFF
help2man --no-info --no-discard-stderr --section 1 \
  --name "classroom digital image processing" \
  --include "$out/dipdesk.h2m" --output "$out/dipdesk.1" "$dipdesk"
