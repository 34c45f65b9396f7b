#!/bin/sh
# check-walls.sh BUILD PROBES: builds every probe target of PROBES ("target builds|fails
# object" a line) in one go, then holds each object's presence against what was expected.
set -u
build=$1
probes=$2
targets=$(cut -d' ' -f1 "$probes")
cut -d' ' -f3 "$probes" | xargs rm -f
# shellcheck disable=SC2086 # one word a target
cmake --build "$build" --target $targets -- -k 0 > /dev/null 2>&1
status=0
while read -r target expect object; do
  if [ -e "$object" ]; then got=builds; else got=fails; fi
  if [ "$got" != "$expect" ]; then
    echo "$target: the probe $got, expected: $expect" >&2
    status=1
  fi
done < "$probes"
[ $status -eq 0 ] && echo "every layer sees only what it links"
exit $status
