#!/usr/bin/env bash
# The batch tool on a node that has nothing else: a fresh minimal Debian 12 (debootstrap
# --variant=minbase, from the Debian mirrors this machine's apt uses) gets the dipdesk-cli .deb
# with `apt-get install --no-install-recommends`; the script checks how much that pulls in,
# that the installed binary links no Qt library, and that it makes a picture there.
# Needs root, debootstrap and the mirrors, and takes a minute or two, so `make test` leaves it
# to `make check-package`.
# Usage: check-fresh-debian.sh PACKAGE_DIR   (the folder holding dipdesk-cli_*.deb)
set -euo pipefail
most_packages=30
most_megabytes=50

debs=("$1"/dipdesk-cli_*.deb)
[ -f "${debs[0]}" ] || { echo "no dipdesk-cli_*.deb in $1 (make package makes it)"; exit 1; }
deb=${debs[-1]}
root=$(mktemp -d)
chmod 755 "$root"  # apt's downloads run as _apt
# Whatever is mounted in the new system is mounted in a mount namespace of its own, gone when
# its command ends; --one-file-system keeps the removal off anything mounted all the same.
trap 'rm -rf --one-file-system "$root"' EXIT
# A command in the new system, with a /proc of its own as a node has, gone when it ends.
in_root() { unshare --mount --pid --fork --mount-proc="$root/proc" chroot "$root" "$@"; }

# The mirrors of Debian 12's main component, as this machine's apt sources name them.
mapfile -t sources < <(apt-get indextargets --format '$(SITE) $(RELEASE)' \
  'Identifier: Packages' 'Component: main' | grep -E ' bookworm(-updates|-security)?$' | sort -u)
mirror=$(printf '%s\n' "${sources[@]}" | awk '$2 == "bookworm" {print $1; exit}')
[ -n "$mirror" ] || { echo "no apt source of bookworm main on this machine"; exit 1; }

start=$SECONDS
unshare --mount debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
  { tail -n 20 "$root.log"; rm -f "$root.log"; exit 1; }
rm -f "$root.log"
printf 'deb %s main\n' "${sources[@]}" >"$root/etc/apt/sources.list"
in_root apt-get update -qq
echo "a fresh minbase Debian 12 in $((SECONDS - start)) s"

work=$root/tmp
# shellcheck source=tests/install/check.sh
. "$(dirname "$0")/check.sh"

cp "$deb" "$root/tmp/"
name=$(basename "$deb")
in_root env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --no-install-recommends "/tmp/$name" >"$root/tmp/install" 2>&1 ||
  { cat "$root/tmp/install"; exit 1; }
# apt's own summary: "N newly installed" and "After this operation, X MB of additional disk
# space will be used." (kB, MB or GB).
count=$(sed -n 's/.* \([0-9]*\) newly installed.*/\1/p' "$root/tmp/install")
megabytes=$(sed -n 's/^After this operation, \([0-9.,]*\) \([kMG]\)B of additional.*/\1 \2/p' \
  "$root/tmp/install" | tr -d , | awk '{print $1 * ($2 == "k" ? 0.001 : $2 == "G" ? 1000 : 1)}')
echo "apt installed $count packages, $megabytes MB:"
awk '/^The following NEW packages/ {new = 1; next} new && /^  / {print; next} {new = 0}' \
  "$root/tmp/install"
at_most() { awk -v value="$1" -v limit="$2" 'BEGIN {exit !(value <= limit)}'; }
check "at most $most_packages packages" at_most "$count" "$most_packages"
check "at most $most_megabytes MB" at_most "$megabytes" "$most_megabytes"

no_qt() { ! in_root ldd /usr/bin/dipdesk-cli | grep -i qt; }
check "ldd dipdesk-cli names no Qt library" no_qt
# A 2 x 1 PPM, red and blue, turned grey: its levels are 76 and 29 (0.299, 0.587, 0.114).
printf 'P6\n2 1\n255\n\377\0\0\0\0\377' >"$root/tmp/in.ppm"
grey() {
  in_root dipdesk-cli gray /tmp/in.ppm /tmp/out.ppm &&
    cmp <(printf 'P6\n2 1\n255\n\114\114\114\035\035\035') "$root/tmp/out.ppm"
}
check "dipdesk-cli turns a picture grey there" grey

echo "$failures failed"
[ "$failures" -eq 0 ]
