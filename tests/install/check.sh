# Sourced by the install checks: check DESCRIPTION COMMAND... runs COMMAND, says "ok:" or
# "FAILED:" with what it printed, and counts the failures in $failures. $work is a scratch
# folder of the caller's.
failures=0
check() {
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
