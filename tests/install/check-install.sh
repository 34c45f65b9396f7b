#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what a desktop needs of it, then builds
# the .deb with CPack and inspects it with dpkg-deb; where apt has its package lists, apt
# resolves the .deb's dependencies as on a fresh Debian 12 (a simulation: nothing installed).
# Usage: check-install.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1
id=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@" >"$work/out" 2>&1; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    sed 's/^/  /' "$work/out"
    failures=$((failures + 1))
  fi
}
has_line() { grep -qxF -- "$2" "$1"; }
png_of_size() { file -b "$1" | grep -q "^PNG image data, $2 x $2,"; }
# The sanitizer build's programs exit through Qt's own exit path; leaks there are Qt's.
runs() { ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" QT_QPA_PLATFORM=offscreen "$@"; }

# --- cmake --install into a temporary prefix ------------------------------------------------
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
icons=$prefix/share/icons/hicolor

check "dipdesk in bin runs" runs "$prefix/bin/dipdesk" --version
check "dipdesk-cli in bin runs" runs "$prefix/bin/dipdesk-cli" --version
check "the .desktop file opens a file with dipdesk" has_line "$desktop" "Exec=dipdesk %f"
check "the .desktop file names the icon" has_line "$desktop" "Icon=$id"
check "the .desktop file lists image MIME types" grep -qE '^MimeType=(.*;)?image/png;' "$desktop"
check "desktop-file-validate passes" desktop-file-validate "$desktop"
check "the SVG icon" test -s "$icons/scalable/apps/$id.svg"
for size in 16 24 32 48 64 128 256; do
  check "the ${size}x$size PNG icon" png_of_size "$icons/${size}x$size/apps/$id.png" "$size"
done
check "appstreamcli validates the metainfo" appstreamcli validate --no-net "$metainfo"
check "appstreamcli validates the installed tree" appstreamcli validate-tree --no-net "$prefix"

# --- the .deb -------------------------------------------------------------------------------
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
deb=$(echo "$work"/package/dipdesk_*.deb)
dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' >"$work/depends"
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
check "the .deb is package dipdesk" test "$(dpkg-deb -f "$deb" Package)" = dipdesk
for package in libqt6widgets6 qt6-qpa-plugins qt6-image-formats-plugins qt6-translations-l10n \
               fonts-wqy-microhei; do
  check "the .deb depends on $package" has_line "$work/depends" "$package"
done
for file in ./usr/bin/dipdesk ./usr/bin/dipdesk-cli "./usr/share/applications/$id.desktop" \
            "./usr/share/metainfo/$id.metainfo.xml" "./usr/share/icons/hicolor/48x48/apps/$id.png"; do
  check "the .deb holds $file" has_line "$work/contents" "$file"
done
check "the .deb installs under /usr only" test -z "$(grep -v '^\./usr/' "$work/contents")"

# An empty dpkg status is a machine with nothing installed: apt must find every dependency.
if compgen -G "/var/lib/apt/lists/*_Packages*" >/dev/null; then
  fresh_install() {
    apt-get install --simulate -o Dir::State::status=/dev/null -o Debug::NoLocking=1 "$deb" \
      | grep -q '^Inst dipdesk '
  }
  check "apt installs the .deb on a machine with nothing installed (simulated)" fresh_install
else
  echo "note: no apt package lists here (apt-get update fills them); the apt check was not run"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
