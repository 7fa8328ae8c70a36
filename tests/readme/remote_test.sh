#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The recipes of docs/many-machines.md (every command of its sh blocks) on
# the real engines, as written there: GNU parallel over a real ssh (an sshd of this test's own on
# 127.0.0.1, on a free port, with its own host key and a client key of its
# own; the page's machines node1 and node2 are names for it) and a real
# one-node Slurm (munged, slurmctld and slurmd with a slurm.conf of this
# test's own), with the commands that `make install-user` installed into a
# throw-away home. Each recipe's joined results must equal one local run
# over the same list; the array also with twelve parts. Every daemon
# started here is stopped by its process id.
#
#   remote_test.sh SOURCE_DIR BUILD_DIR
# Exits 77 (skipped) where the daemons cannot run: not root, or their
# programs missing (scripts/install-deps installs them).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../lib/testlib.sh
source "$here/../lib/testlib.sh"

if [ $# -ne 2 ]; then
  echo "usage: $0 SOURCE_DIR BUILD_DIR" >&2
  exit 2
fi
src="$(readlink -f "$1")" build="$(readlink -f "$2")"

skip() {
  echo "SKIP: $1"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "the daemons' test runs as root (as CI does)"
for p in /usr/sbin/sshd ssh ssh-keygen parallel rsync munged mungekey slurmctld slurmd sbatch sinfo; do
  command -v "$p" >/dev/null || skip "$p is missing (scripts/install-deps installs it)"
done

tl_init remote-test || exit 1
W="$TL_WORK"
chmod 700 "$W"
daemons=()  # process ids of what this test started
stop_daemons() {
  local pid i
  for pid in "${daemons[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${daemons[@]}"; do
    for ((i = 0; i < 50; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  daemons=()
}
made_run_sshd=0
trap 'stop_daemons; [ "$made_run_sshd" = 0 ] || rmdir /run/sshd 2>/dev/null; tl__cleanup' EXIT

# A TCP port nothing listens on, on the loopback address.
free_port() {
  local p
  for ((p = 20000 + RANDOM % 20000; ; p++)); do
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
}

# --- the commands, as make install-user installs them ---------------------------

tl_isolate "$W"
mkdir -p "$HOME"
# -o plugins: installs what the build has made, and builds nothing while
# other tests use the build.
if ! make -C "$src" -s -o plugins install-user BUILD="$build" >"$W/install.log" 2>&1; then
  tl_fail "make install-user" "$(tail -n 5 "$W/install.log" | tr '\n' '|')"
  tl_finish
fi
# What a login on this machine puts on the path: ~/.local/bin first.
export PATH="$HOME/.local/bin:$PATH"
tl_check_eq "the installed metrivex-area is the one found" "$HOME/.local/bin/metrivex-area" \
  "$(command -v metrivex-area)"
for c in metrivex-area blenvex-files; do
  tl_check_eq "the installed $c is a compiled program" 7f454c46 \
    "$(head -c 4 "$HOME/.local/bin/$c" | od -An -tx1 | tr -d ' \n')"
done

# --- sshd ----------------------------------------------------------------

ssh_dir="$W/ssh"
mkdir -p "$ssh_dir" "$W/remote-home"
ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/host_key" || exit 1
ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/id" || exit 1
cp "$ssh_dir/id.pub" "$ssh_dir/authorized_keys"
port="$(free_port)"
# Each login starts in a home of this test's own, whatever the account's,
# so that the files sent along land there and nowhere else.
cat >"$ssh_dir/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $ssh_dir/host_key
AuthorizedKeysFile $ssh_dir/authorized_keys
PidFile $ssh_dir/sshd.pid
StrictModes no
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
SetEnv HOME=$W/remote-home
ForceCommand cd "$W/remote-home" && exec /bin/sh -c "\$SSH_ORIGINAL_COMMAND"
EOF
cat >"$ssh_dir/config" <<EOF
Host node1 node2
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $ssh_dir/id
  IdentitiesOnly yes
  UserKnownHostsFile $ssh_dir/known_hosts
  StrictHostKeyChecking accept-new
  BatchMode yes
EOF
if [ ! -d /run/sshd ]; then
  mkdir -p /run/sshd && made_run_sshd=1
fi
/usr/sbin/sshd -D -e -f "$ssh_dir/sshd_config" 2>"$ssh_dir/sshd.log" &
daemons+=($!)
# parallel runs ssh as PARALLEL_SSH says, here with the client's own file.
export PARALLEL_SSH="ssh -F $ssh_dir/config"
up=0
for ((i = 0; i < 100; i++)); do
  if $PARALLEL_SSH node1 true 2>/dev/null; then up=1; break; fi
  sleep 0.1
done
[ "$up" = 1 ] || { tl_fail "sshd on 127.0.0.1:$port" "$(tail -n 5 "$ssh_dir/sshd.log" | tr '\n' '|')"; tl_finish; }
tl_pass "sshd answers on 127.0.0.1:$port"

# --- the page's recipes -----------------------------------------------------

# The commands of the page's sh blocks, as the README test reads them.
page=docs/many-machines.md
recipes="$(cd "$src" && awk -v what=commands -f "$here/readme.awk" "$page" | awk -F '\t' '$1 == "cmd" { print $4 }')"
tl_check "$page has recipes" test -n "$recipes"
declare -A recipe_run=()
recipe() {
  REPLY="$(grep -m 1 -- "$1" <<<"$recipes")"
  [ -n "$REPLY" ] || tl_fail "$page has a recipe matching '$1'"
  [ -n "$REPLY" ] && recipe_run[$REPLY]=1
}

work="$W/shared"
mkdir -p "$work/sheets/north"
cd "$work" || exit 1
# 24 sheets, names with blanks among them, some in a sub-folder.
for ((i = 1; i <= 24; i++)); do
  case $((i % 3)) in
    0) cp "$src/samples/map-sheet.png" "$work/sheets/sheet $i.png" ;;
    1) cp "$src/samples/map-sheet.png" "$work/sheets/north/sheet$i.png" ;;
    2) cp "$src/samples/sailboat.png" "$work/sheets/boat $i.png" ;;
  esac
done
run_recipe() {
  local what="$1"
  timeout 300 bash -c "$2" >"$W/recipe.out" 2>"$W/recipe.err"
  local status=$?
  [ "$status" = 0 ] || tl_fail "$what exits 0" "status $status: $(head -c 400 "$W/recipe.err" | tr '\n' '|')"
  return "$status"
}
recipe "find sheets" && run_recipe "the list" "$REPLY"
recipe "^printf .*hosts.txt" && run_recipe "the machines" "$REPLY"
tl_check_eq "the list of sheets" 24 "$(wc -l <list.txt)"
# This machine's slots: a few, so that the list is spread over both names.
printf '%s\n' 2/node1 2/node2 1/: >hosts.txt

one_areas="$(xargs -d '\n' -a list.txt metrivex-area -q --dpi 150 --scale 50000 --colour ff0000)"
one_csv="$(xargs -d '\n' -a list.txt metrivex-area -q --csv --dpi 150 --scale 50000 --colour ff0000)"
rm -rf "$W/one"
xargs -d '\n' -a list.txt blenvex-files -q --out "$W/one"
one_smoothed="$(cd "$W/one" && find . -type f -print0 | sort -z | xargs -0 md5sum)"
smoothed() { (cd smoothed 2>/dev/null && find . -type f -print0 | sort -z | xargs -0 md5sum); }

if recipe "parallel .*metrivex-area -q --dpi"; then
  rm -f areas.txt
  run_recipe "ssh: the area lines" "$REPLY"
  tl_check_eq "ssh: the area lines are one run's" "$one_areas" "$(cat areas.txt)"
  # The same without handing the path on: the commands of install-user are
  # not found over ssh, which is why the recipe says --env PATH.
  bash -c "${REPLY/--env PATH /}" >/dev/null 2>"$W/no-env.err"
  tl_check "ssh without --env PATH: the command is not found there" \
    grep -q 'metrivex-area: command not found\|metrivex-area: not found' "$W/no-env.err"
fi
if recipe "parallel .*--csv"; then
  rm -f areas.csv
  run_recipe "ssh: the CSV table" "$REPLY"
  tl_check_eq "ssh: the table is one run's, its header once" "$one_csv" "$(cat areas.csv)"
fi
if recipe "parallel .*--workdir.*blenvex-files"; then
  rm -rf smoothed
  run_recipe "ssh: smoothing in a shared folder" "$REPLY"
  tl_check_eq "ssh: the smoothed files are one run's" "$one_smoothed" "$(smoothed)"
fi
if recipe "parallel .*--transferfile"; then
  rm -rf smoothed
  PARALLEL_RSYNC_OPTS='-rlDzR --old-args' run_recipe "ssh: files sent along" "$REPLY"
  tl_check_eq "ssh with PARALLEL_RSYNC_OPTS: the results sent back are one run's" \
    "$one_smoothed" "$(smoothed)"
  tl_check_eq "ssh: --cleanup left nothing in the remote home" "" "$(ls -A "$W/remote-home")"
  # Without the options the page gives, names with blanks may be lost,
  # and parallel's exit status does not show it, as the page warns.
  rm -rf smoothed
  env -u PARALLEL_RSYNC_OPTS bash -c "$REPLY" >/dev/null 2>&1
  tl_check_eq "ssh without PARALLEL_RSYNC_OPTS: parallel still exits 0" 0 "$?"
  lost=$((24 - $(find smoothed -type f 2>/dev/null | wc -l)))
  # Newer parallel quotes for rsync by itself; where it does not, the loss
  # is there and the status hides it.
  echo "# without PARALLEL_RSYNC_OPTS: $lost of 24 results lost ($(parallel --version | head -n 1), $(rsync --version | head -n 1))"
  rm -rf "${W:?}/remote-home/"* "$W/remote-home/".[!.]* 2>/dev/null
fi

# --- Slurm ---------------------------------------------------------------

slurm="$W/slurm"
mkdir -p "$slurm/state" "$slurm/spool" "$W/munge"
chmod 700 "$W/munge"
mungekey --create --keyfile="$W/munge/munge.key" 2>"$W/munge/mungekey.log" || exit 1
munged --foreground --force --key-file="$W/munge/munge.key" --socket="$W/munge/socket" \
  --pid-file="$W/munge/munged.pid" --log-file="$W/munge/munged.log" \
  --seed-file="$W/munge/seed" 2>>"$W/munge/munged.log" &
daemons+=($!)
node="$(hostname -s)"
ctl_port="$(free_port)"
node_line="$(slurmd -C 2>/dev/null | grep '^NodeName=')"
[ -n "$node_line" ] || node_line="NodeName=$node CPUs=$(nproc)"
cat >"$slurm/slurm.conf" <<EOF
ClusterName=vex
SlurmctldHost=$node(127.0.0.1)
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$ctl_port
SlurmdPort=$(free_port)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$W/munge/socket
StateSaveLocation=$slurm/state
SlurmdSpoolDir=$slurm/spool
SlurmctldPidFile=$slurm/slurmctld.pid
SlurmdPidFile=$slurm/slurmd.pid
SlurmctldLogFile=$slurm/slurmctld.log
SlurmdLogFile=$slurm/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
ReturnToService=2
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobCompType=jobcomp/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
$node_line NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=all Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF="$slurm/slurm.conf"
for ((i = 0; i < 50; i++)); do [ -S "$W/munge/socket" ] && break; sleep 0.1; done
slurmctld -D -i -f "$SLURM_CONF" 2>>"$slurm/slurmctld.log" &
daemons+=($!)
# slurmd, and whether the node is ready for jobs within 30 s; fails at once
# when slurmd stops.
start_slurmd() {
  local i
  slurmd -D -f "$SLURM_CONF" -N "$node" 2>>"$slurm/slurmd.log" &
  slurmd_pid=$!
  daemons+=("$slurmd_pid")
  for ((i = 0; i < 300; i++)); do
    [ "$(sinfo -h -N -o %T 2>/dev/null)" = idle ] && return 0
    kill -0 "$slurmd_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
ready=0
if start_slurmd; then
  ready=1
elif grep -q 'Unable to initialize cgroup plugin' "$slurm/slurmd.log" 2>/dev/null; then
  # Newer Slurm wants a cgroup file system, which a container or chroot may
  # not have: without one, it can be told to do without.
  echo CgroupPlugin=disabled >"$slurm/cgroup.conf"
  if start_slurmd; then
    ready=1
  elif ! kill -0 "$slurmd_pid" 2>/dev/null; then
    echo "SKIP Slurm: slurmd cannot run here: $(grep error "$slurm/slurmd.log" | tail -n 1)"
    stop_daemons
    tl_finish
  fi
fi
if [ "$ready" = 0 ]; then
  tl_fail "a one-node Slurm gets ready" "$(tail -n 4 "$slurm/slurmctld.log" "$slurm/slurmd.log" | tr '\n' '|')"
  tl_finish
fi
tl_pass "a one-node Slurm is ready (node $node)"

# The array recipe as written (three parts), then with twelve: split into N
# parts and --array=0-(N-1), as the page says.
if recipe "^split " && split_cmd="$REPLY" && recipe "^sbatch " && array_cmd="$REPLY" &&
  recipe "^cat areas" && join_cmd="$REPLY"; then
  for parts in 3 12; do
    rm -f part.* areas.???.txt areas.???.err areas-array.txt
    run_recipe "Slurm, $parts parts: the split" "${split_cmd/l\/3/l/$parts}"
    run_recipe "Slurm, $parts parts: the array" "${array_cmd/--array=0-2/--array=0-$((parts - 1))}"
    run_recipe "Slurm, $parts parts: the join" "$join_cmd"
    tl_check_eq "Slurm, $parts parts: a file of lines per job" "$parts" "$(ls areas.???.txt | wc -l)"
    tl_check_eq "Slurm, $parts parts: the joined lines are one run's" "$one_areas" "$(cat areas-array.txt)"
    tl_check_eq "Slurm, $parts parts: no message with -q when every sheet went through" "" \
      "$(cat areas.???.err)"
  done
  # A damaged sheet: its message goes to the job's .err file, not among the
  # lines.
  head -c 300 "$src/samples/map-sheet.png" >"sheets/damaged.png"
  echo "sheets/damaged.png" >>list.txt
  rm -f part.* areas.???.txt areas.???.err areas-array.txt
  run_recipe "Slurm, a damaged sheet: the split" "$split_cmd"
  bash -c "$array_cmd" >/dev/null 2>&1
  run_recipe "Slurm, a damaged sheet: the join" "$join_cmd"
  tl_check_eq "Slurm, a damaged sheet: the lines are those of the others" "$one_areas" "$(cat areas-array.txt)"
  tl_check "Slurm, a damaged sheet: its reason is in the last job's messages" \
    grep -q '^metrivex-area: sheets/damaged.png: cannot open it as an image' areas.002.err
fi

# Every command of the page was one of the recipes above.
not_run="$(while IFS= read -r r; do [ -n "${recipe_run[$r]:-}" ] || echo "$r"; done <<<"$recipes")"
tl_check_eq "every command of $page was run here" "" "$not_run"

stop_daemons
tl_finish
