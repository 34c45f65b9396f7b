#!/usr/bin/env bash
# The README's two Slurm recipes as they stand there, without Slurm: an sbatch of the test's
# own runs every task of the array in turn with the SLURM_ variables a task sees, and refuses an
# index past MaxArraySize's default as Slurm does. What the tasks make must be byte for byte
# what `dipdesk-cli run -o DIR` makes, each photo once.
# Usage: slurm-recipe-test.sh README DIPDESK_CLI
set -euo pipefail
readme=$(realpath "$1")
cli=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The two fenced blocks after the line naming `NAME`: the job script, then how it is submitted.
blocks_after() {
  awk -v name="\`$1\`" '
    index($0, name) {found = 1; next}
    found && /^```/ {if (inside) {inside = 0; if (++blocks == 2) exit} else inside = 1; next}
    found && inside {print > (blocks == 0 ? "script" : "submit")}' "$readme"
  [ -s script ] && [ -s submit ] || { echo "no job script and submission after \`$1\` in the README"; exit 1; }
  mv script "$1"
}

mkdir bin
ln -s "$cli" bin/dipdesk-cli
cat >bin/sbatch <<'EOF'
#!/usr/bin/env bash
# sbatch --array=FIRST-LAST[%MOST] [--export=ALL,NAME=VALUE...] SCRIPT
set -euo pipefail
array= exports=()
while [ $# -gt 1 ]; do
  case $1 in
    --array=*) array=${1#--array=} ;;
    --export=ALL,*) IFS=, read -ra exports <<<"${1#--export=ALL,}" ;;
    *) echo "sbatch (test): unexpected $1" >&2; exit 2 ;;
  esac
  shift
done
range=${array%%\%*}
first=${range%-*} last=${range#*-}
echo "$first-$last" >array
if [ "$last" -gt 1000 ]; then
  echo "sbatch: error: Batch job submission failed: Invalid job array specification" >&2
  exit 1
fi
[ -z "${DRY_RUN:-}" ] || exit 0
cpus=$(sed -n 's/^#SBATCH --cpus-per-task=//p' "$1")
for ((task = first; task <= last; task++)); do
  env "${exports[@]}" SLURM_ARRAY_TASK_ID=$task SLURM_CPUS_PER_TASK="${cpus:-1}" bash "$1"
done
EOF
chmod +x bin/sbatch
export PATH=$work/bin:$PATH

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# PHOTOS photos (one name with a space), the submission with CHUNK for its chunk, against
# `run -o DIR ... -- gray equalize`; every photo must come back, identical.
run_recipe() {  # run_recipe NAME PHOTOS CHUNK
  rm -rf photos results expected photos.txt array
  mkdir photos
  printf 'P6\n3 2\n255\n\377\0\0\0\377\0\0\0\377\377\377\0\0\377\377\377\0\377' >source.ppm
  for ((i = 0; i < $2; i++)); do
    dipdesk-cli stretch $((i * 20)) 0 255 255 source.ppm "photos/photo $i.jpg"
  done
  sed "s/^chunk=[0-9]*/chunk=$3/" submit | bash >/dev/null
  dipdesk-cli run -o expected/ photos/*.jpg -- gray equalize
  local same=0
  for photo in expected/*; do cmp -s "$photo" "results/${photo#expected/}" && same=$((same + 1)); done
  echo "$1: $same/$2 identical to -o DIR, array $(cat array)"
  [ "$same" -eq "$2" ] && [ "$(ls results | wc -l)" -eq "$2" ] || fail "$1"
}

blocks_after grey.sbatch
run_recipe "one photo a task" 5 1
blocks_after grey-chunks.sbatch
run_recipe "three photos a task" 7 3
[ "$(cat array)" = 0-2 ] || fail "seven photos at three a task are not tasks 0 to 2"

# Half a million photos at the README's own chunk: an array Slurm takes by default.
seq 500000 | sed 's|^|photos/|; s|$|.jpg|' >photos.txt
sed '/^ls /d' submit | DRY_RUN=1 bash || fail "the README's chunk for half a million photos"
echo "half a million photos: array $(cat array)"

echo "$failures failed"
[ "$failures" -eq 0 ]
