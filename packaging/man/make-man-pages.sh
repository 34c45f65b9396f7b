#!/bin/sh
# Writes the man pages dipdesk.1 and dipdesk-cli.1 into OUTDIR with help2man, from the
# programs' own --help and --version; dipdesk-cli's page gets every command's --help too.
# Usage: make-man-pages.sh DIPDESK DIPDESK_CLI OUTDIR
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
  echo '[SEE ALSO]'
  echo '.BR dipdesk (1)'
} >"$include"

# A fixed date keeps the pages the same from one build to the next.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-1766361600}"
help2man --no-info --no-discard-stderr --section 1 \
  --name "run dipdesk's image operations on picture files" \
  --include "$include" --output "$out/dipdesk-cli.1" "$cli"
printf '[SEE ALSO]\n.BR dipdesk-cli (1)\n' >"$out/dipdesk.h2m"
help2man --no-info --no-discard-stderr --section 1 \
  --name "classroom digital image processing" \
  --include "$out/dipdesk.h2m" --output "$out/dipdesk.1" "$dipdesk"
