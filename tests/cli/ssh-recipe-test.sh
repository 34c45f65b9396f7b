#!/usr/bin/env bash
# The README's GNU parallel recipe over ssh, against an sshd of the test's own on this machine
# (its host key, its config, a free port on 127.0.0.1) standing in for two lab hosts: four
# awkward names (a space, a quote, a byte that is not UTF-8, a leading -) must come back
# byte for byte what `dipdesk-cli gray -o DIR` makes. Skipped (77) without sshd, rsync or
# parallel. Usage: ssh-recipe-test.sh DIPDESK_CLI
set -euo pipefail
cli=$(realpath "$1")
sshd=/usr/sbin/sshd
for tool in "$sshd" rsync parallel ssh ssh-keygen; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done

work=$(mktemp -d)
cleanup() {
  [ -f "$work/sshd.pid" ] && kill "$(cat "$work/sshd.pid")" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# The hosts' side: dipdesk-cli on the PATH of every session, and a folder of their own for
# the files (the recipe's default is the home folder, here that of the user running the test).
mkdir bin remote tmp
ln -s "$cli" bin/dipdesk-cli
ssh-keygen -q -t ed25519 -N '' -f host_key
ssh-keygen -q -t ed25519 -N '' -f user_key
cp user_key.pub authorized_keys
# sshd wants its privilege separation folder when it runs as root, as the service makes it.
[ "$(id -u)" -ne 0 ] || mkdir -p /run/sshd

port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
started=
for attempt in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 12000))  # below the kernel's ephemeral ports
  port_is_free "$port" || continue
  cat >sshd_config <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $work/host_key
PidFile $work/sshd.pid
AuthorizedKeysFile $work/authorized_keys
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
SetEnv PATH=$work/bin:/usr/bin:/bin
EOF
  "$sshd" -f "$work/sshd_config" -E "$work/sshd.log" || continue
  echo "[127.0.0.1]:$port $(cat host_key.pub)" >known_hosts
  cat >ssh_config <<EOF
Host lab1 lab2
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $work/user_key
  UserKnownHostsFile $work/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
  LogLevel ERROR
EOF
  for wait in $(seq 50); do
    ssh -F ssh_config lab1 true 2>/dev/null && { started=1; break; }
    sleep 0.1
  done
  [ -n "$started" ] && break
done
[ -n "$started" ] || { echo "sshd did not start"; cat sshd.log 2>/dev/null; exit 1; }

# This machine's side: four pictures with awkward names, made by the tool itself.
mkdir photos
printf 'P6\n3 2\n255\n\377\0\0\0\377\0\0\0\377\377\377\0\0\377\377\377\0\377' >source.ppm
names=("a b.png" "it's.png" "$(printf '\377').png" "-x.png")
for name in "${names[@]}"; do "$cli" run source.ppm "photos/$name" equalize; done

# The README's command but for the hosts (one job on each, none on this machine) and the
# folder the hosts work in.
mkdir -p grey
TMPDIR=$work/tmp PARALLEL_SSH="ssh -F $work/ssh_config" \
  parallel --will-cite --sshlogin 1/lab1,1/lab2 --workdir "$work/remote" \
  --rsync-opts '-rlDzR --old-args' --transferfile {} --return grey/{/} --cleanup \
  'mkdir -p grey && DIPDESK_THREADS=1 dipdesk-cli gray {} grey/{/}' ::: photos/*.png

"$cli" gray -o expected/ -- photos/*.png
same=0
for name in "${names[@]}"; do
  if cmp -s "expected/$name" "grey/$name"; then
    same=$((same + 1))
  else
    echo "FAILED: $(printf '%q' "$name") did not come back as -o DIR makes it"
  fi
done
echo "$same/${#names[@]} identical to -o DIR"
[ "$same" -eq "${#names[@]}" ]
