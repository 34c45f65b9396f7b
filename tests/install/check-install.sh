#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what a desktop and Python need of it, then
# builds the .debs with CPack and inspects them with dpkg-deb; where apt has its package lists,
# apt resolves their dependencies as on a fresh Debian (a simulation: nothing installed).
# Usage: check-install.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1
id=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=tests/install/check.sh
. "$(dirname "$0")/check.sh"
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
no_qt() { ! ldd "$1" | grep -i qt; }
check "ldd dipdesk-cli names no Qt library" no_qt "$prefix/bin/dipdesk-cli"
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$@"; }
prints() {  # prints TEXT COMMAND...: exits 0 and prints a line starting with TEXT
  local text=$1
  shift
  "$@" >"$work/printed" && grep -q "^$text" "$work/printed"
}
check "dipdesk --help without a display" prints "Usage: " no_display "$prefix/bin/dipdesk" --help
check "dipdesk --version without a display" prints "dipdesk " no_display "$prefix/bin/dipdesk" --version

# Man pages: man renders them, and its checks (which lintian runs too) find nothing to say.
renders() {  # renders PAGE TEXT: `man -l` shows TEXT, and man --warnings prints nothing
  man -l "$1" | grep -q "$2" && test -z "$(man --warnings -E UTF-8 -l -Tutf8 -Z "$1" 2>&1 >/dev/null)"
}
man1=$prefix/share/man/man1
check "man -l renders dipdesk(1)" renders "$man1/dipdesk.1.gz" "classroom digital image processing"
check "man -l renders dipdesk-cli(1) with its commands" renders "$man1/dipdesk-cli.1.gz" "dipdesk-cli run -o DIR IN... -- STEP..."
completions=$prefix/share/bash-completion/completions
check "bash completion for dipdesk-cli" grep -q "complete -F _dipdesk_cli dipdesk-cli" "$completions/dipdesk-cli"
check "bash completion for dipdesk" grep -q "complete -F _dipdesk dipdesk" "$completions/dipdesk"
for package in dipdesk dipdesk-cli; do
  check "$package's copyright file names the MIT licence" \
    has_line "$prefix/share/doc/$package/copyright" "License: MIT"
  check "$package's changelog" test -s "$prefix/share/doc/$package/changelog.gz"
done
check "the .desktop file opens a file with dipdesk" has_line "$desktop" "Exec=dipdesk %f"
check "the .desktop file names the icon" has_line "$desktop" "Icon=$id"
check "the .desktop file lists image MIME types" grep -qE '^MimeType=(.*;)?image/png;' "$desktop"
check "desktop-file-validate passes" desktop-file-validate "$desktop"
check "the .desktop keywords in both spellings" grep -q '^Keywords.*图像处理;图象处理;' "$desktop"
check "the SVG icon" test -s "$icons/scalable/apps/$id.svg"
for size in 16 24 32 48 64 128 256; do
  check "the ${size}x$size PNG icon" png_of_size "$icons/${size}x$size/apps/$id.png" "$size"
done
# AppStream 1.0 (Debian 13) also warns that no homepage is named: the project has none.
valid_appstream() {
  appstreamcli "$@" --no-net >"$work/appstream" 2>&1 && return 0
  cat "$work/appstream"
  ! grep -E '^ *[EW]: ' "$work/appstream" | grep -v ' url-homepage-missing$'
}
check "appstreamcli validates the metainfo" valid_appstream validate "$metainfo"
check "the metainfo names the licence" grep -q '<project_license>MIT</project_license>' "$metainfo"
for keyword in 图像处理 图象 "image processing" histogram filter; do
  check "the metainfo keyword $keyword" grep -q "<keyword>$keyword</keyword>" "$metainfo"
done
check "appstreamcli validates the installed tree" valid_appstream validate-tree "$prefix"
site=$(echo "$prefix"/lib/python3.*/dist-packages)
# The sanitizer build's module needs the sanitizers' runtime preloaded into the interpreter.
imports() {
  LD_PRELOAD=${DIPDESK_SANITIZER_PRELOAD:-} ASAN_OPTIONS=detect_leaks=0 PYTHONPATH="$site" \
    /usr/bin/python3 -c 'import dipdesk, numpy; assert dipdesk.gray_level(255, 0, 0) == 76'
}
check "the Python module in lib/python3.X/dist-packages imports" imports

# --- the .debs: dipdesk-cli (the batch tool), dipdesk (the window), python3-dipdesk
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
cli_deb=$(echo "$work"/package/dipdesk-cli_*.deb)
deb=$(echo "$work"/package/dipdesk_*.deb)
python_deb=$(echo "$work"/package/python3-dipdesk_*.deb)
dpkg-deb -f "$cli_deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' >"$work/cli-depends"
dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//' >"$work/depends"
dpkg-deb -c "$cli_deb" | awk '{print $6}' >"$work/cli-contents"
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
check "the batch tool's .deb is package dipdesk-cli" test "$(dpkg-deb -f "$cli_deb" Package)" = dipdesk-cli
check "the window's .deb is package dipdesk" test "$(dpkg-deb -f "$deb" Package)" = dipdesk
check "dipdesk depends on dipdesk-cli of its very version" \
  has_line "$work/depends" "dipdesk-cli (= $(dpkg-deb -f "$cli_deb" Version))"
for package in libqt6widgets6 qt6-qpa-plugins qt6-image-formats-plugins qt6-translations-l10n \
               "fonts-wqy-microhei | fonts-noto-cjk"; do
  check "dipdesk depends on $package" grep -q "^$package\( (.*)\)\?$" "$work/depends"
done
check "dipdesk-cli depends on no Qt package" test -z "$(grep -E '^(libqt6|qt6-)' "$work/cli-depends")"
for file in ./usr/bin/dipdesk-cli ./usr/share/man/man1/dipdesk-cli.1.gz \
            ./usr/share/bash-completion/completions/dipdesk-cli \
            ./usr/share/doc/dipdesk-cli/copyright ./usr/share/doc/dipdesk-cli/changelog.gz; do
  check "dipdesk-cli holds $file" has_line "$work/cli-contents" "$file"
done
for file in ./usr/bin/dipdesk "./usr/share/applications/$id.desktop" \
            "./usr/share/metainfo/$id.metainfo.xml" "./usr/share/icons/hicolor/48x48/apps/$id.png" \
            ./usr/share/man/man1/dipdesk.1.gz ./usr/share/bash-completion/completions/dipdesk \
            ./usr/share/doc/dipdesk/copyright ./usr/share/doc/dipdesk/changelog.gz; do
  check "dipdesk holds $file" has_line "$work/contents" "$file"
done
files_only() { grep -v '/$' "$1" | sort; }
check "no file is in both" \
  test -z "$(comm -12 <(files_only "$work/cli-contents") <(files_only "$work/contents"))"
check "both install under /usr only" \
  test -z "$(cat "$work/cli-contents" "$work/contents" | grep -v '^\./usr/')"
check "neither holds the Python module" test -z "$(grep python "$work/cli-contents" "$work/contents")"

dpkg-deb -f "$python_deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' >"$work/python-depends"
dpkg-deb -c "$python_deb" | awk '{print $6}' >"$work/python-contents"
check "python3-dipdesk is a package" test "$(dpkg-deb -f "$python_deb" Package)" = python3-dipdesk
for package in python3 python3-numpy libjpeg62-turbo; do
  check "python3-dipdesk depends on $package" has_line "$work/python-depends" "$package"
done
check "python3-dipdesk depends on no Qt library" test -z "$(grep -i qt "$work/python-depends")"
module=$(/usr/bin/python3 -c 'import sysconfig; print("dipdesk" + sysconfig.get_config_var("EXT_SUFFIX"))')
for file in "./usr/lib/python3/dist-packages/$module" ./usr/share/doc/python3-dipdesk/copyright \
            ./usr/share/doc/python3-dipdesk/changelog.gz; do
  check "python3-dipdesk holds $file" has_line "$work/python-contents" "$file"
done

# lintian: nothing but the maintainer's missing address (the Maintainer field and the
# changelog's trailer) while DIPDESK_MAINTAINER has none, in either package, and on Debian 13
# its note of the homepage warning that the AppStream checks above judge.
if command -v lintian >/dev/null; then
  lintian_clean() {
    lintian --allow-root "$cli_deb" "$deb" "$python_deb" >"$work/lintian" 2>&1
    local rest
    rest=$(grep -E '^[EW]: ' "$work/lintian" |
      grep -vE '^E: [a-z0-9-]+: malformed-contact Maintainer|^W: [a-z0-9-]+: syntax-error-in-debian-changelog .*(trailer|eof)|^W: dipdesk: appstream-metadata-validation-failed' || true)
    cat "$work/lintian"
    [ -z "$rest" ]
  }
  check "lintian: no error or warning but the maintainer address" lintian_clean
else
  echo "note: lintian is not installed (scripts/install-deps installs it); the lintian check was not run"
fi

# An empty dpkg status is a machine with nothing installed: apt must find every dependency.
if compgen -G "/var/lib/apt/lists/*_Packages*" >/dev/null; then
  fresh_install() {  # fresh_install PACKAGE DEB...
    local package=$1
    shift
    apt-get install --simulate -o Dir::State::status=/dev/null -o Debug::NoLocking=1 "$@" \
      | grep -q "^Inst $package "
  }
  check "apt installs dipdesk-cli alone on a machine with nothing installed (simulated)" \
    fresh_install dipdesk-cli "$cli_deb"
  check "apt installs dipdesk with dipdesk-cli on a machine with nothing installed (simulated)" \
    fresh_install dipdesk "$cli_deb" "$deb"
  check "apt installs python3-dipdesk on a machine with nothing installed (simulated)" \
    fresh_install python3-dipdesk "$python_deb"
else
  echo "note: no apt package lists here (apt-get update fills them); the apt check was not run"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
