#!/usr/bin/env bash
# The bash completion script: it loads (bash -n, complete -p) and offers what each case
# expects, from a folder of a picture, a text file and a subfolder.
# Usage: completion-test.sh COMPLETION_SCRIPT
set -uo pipefail
script=$1
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

bash -n "$script" || fail "bash -n $script"
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion || { echo "bash-completion is not installed"; exit 1; }
# shellcheck source=/dev/null
source "$script"
[[ $(complete -p dipdesk-cli) == "complete -F _dipdesk_cli dipdesk-cli" ]] || fail "complete -p dipdesk-cli"
[[ $(complete -p dipdesk) == "complete -F _dipdesk dipdesk" ]] || fail "complete -p dipdesk"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && touch photo.png notes.txt && mkdir folder

# expect "COMMAND LINE" "OFFERED" (the words offered, sorted, space-separated)
expect() {
  local line=$1 want=$2
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  "_${COMP_WORDS[0]//-/_}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ')
  [[ $got == "$want" ]] || fail "\"$line\": offered \"$got\", expected \"$want\""
}

expect "dipdesk-cli " "--help --version equalize filter gray histogram run stretch"
expect "dipdesk-cli fi" "filter"
expect "dipdesk-cli gray --f" "--format"
expect "dipdesk-cli gray --format w" "webp"
expect "dipdesk-cli gray " "folder photo.png"
expect "dipdesk-cli gray -o " "folder"
expect "dipdesk-cli filter " "blur median smooth"
expect "dipdesk-cli filter median " "3 5 7"
expect "dipdesk-cli filter blur --m" "--matrix"
expect "dipdesk-cli run photo.png out.png e" "equalize"
# bash splits at the colon and puts back only what follows the last one.
expect "dipdesk-cli run photo.png out.png filter:m" "median:"
expect "dipdesk-cli run p" "photo.png"
expect "dipdesk " "folder photo.png"
expect "dipdesk --v" "--version"

echo "$failures failed"
[ "$failures" -eq 0 ]
