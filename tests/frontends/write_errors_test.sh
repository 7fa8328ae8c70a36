#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# blenvex-files when its output cannot be written: a full disk (a small
# tmpfs), a read-only folder, a folder the user may not write into (run as a
# plain user), and an output folder that cannot be made. Each says so with
# the output's name and the system's reason, never blames the input, and
# leaves no part of a file behind, hidden or not; a file that fails fails
# alone (exit 1), a folder refused before any file stops the run (exit 2).
# metrivex-area whose standard output is full fails with the reason.
# Also: a run killed with SIGKILL leaves its temporary file, which the next
# run into the folder removes, while files that only look like it stay.
# With PLUGIN_DIR, the full disk is tried on the GIMP route too.
#
#   write_errors_test.sh PNG_TOOL ENGINE [PLUGIN_DIR]
# The mounts and the plain user need root (as CI runs); without it, those
# cases are skipped with a word, and the permission cases run as this user.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"
tl_args "PNG_TOOL ENGINE [PLUGIN_DIR]" "$@"
png_tool="${TL_ARGS[0]}" engine="${TL_ARGS[1]}" plugin_dir="${TL_ARGS[2]:-}"
unset DISPLAY VEX_ENGINE GIMP_BATCH_PLUGINS

t_init
W="$T_WORK"
chmod 755 "$W"
# The front-end, its library and the engine in a folder every user can read
# (the checkout may be in root's home), the engine under a name of this
# run's own.
mkdir -p "$W/tree/bin" "$W/engine"
cp -R "$here/../../bin/blenvex-files" "$here/../../bin/metrivex-area" "$here/../../bin/lib" "$W/tree/bin/"
cp "$engine" "$W/engine/vex-engine-under-test"
chmod -R a+rX "$W/tree" "$W/engine"
fe="$W/tree/bin/blenvex-files"
export VEX_ENGINE_PROGRAM="$W/engine/vex-engine-under-test"

root=0
[ "$(id -u)" -eq 0 ] && root=1
mounts=()
mount_tmpfs() {
  mkdir -p "$1" && mount -t tmpfs -o "$2" tmpfs "$1" && mounts+=("$1")
}
unmount_all() {
  local m
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
  mounts=()
}
trap 'unmount_all; tl__cleanup' EXIT

# Inputs: a large noise image whose result does not fit on the small disk,
# and a small pixel-art one whose result does.
mkdir -p "$W/in"
"$png_tool" make noise 700 700 4 "$W/in/large.png"
"$png_tool" make art 40 30 4 "$W/in/small.png"
chmod -R a+rX "$W/in"

# expect_listing DIR TEXT: the entries of DIR, hidden ones too, one a line.
expect_listing() {
  local got
  got="$(LC_ALL=C ls -A "$1" 2>/dev/null)"
  [ "$got" = "$2" ] || t_bad "$1 holds '$(tr '\n' ' ' <<<"$got")', expected '$2'"
}

expect_input_not_blamed() {
  expect_err_lacks "damaged"
  expect_err_lacks "cut short"
  expect_err_lacks "cannot open it"
}

skip_unless_root() {
  [ "$root" = 1 ] && return 0
  echo "SKIP $1: needs root (to mount a tmpfs)"
  return 1
}

# A disk that fills up: the large result fails with the output's name and
# ENOSPC's reason, its temporary file goes, and the small one is written
# whole after it (-j 1: one after the other).
full_disk() {
  local engine="$1" out="$W/full/out-$1"
  fe_run "$fe" -q -j 1 --engine "$engine" --out "$out" "$W/in/large.png" "$W/in/small.png"
  expect_status 1
  expect_err_has "blenvex-files: $W/in/large.png: cannot write $out/large.png: No space left on device"
  expect_input_not_blamed
  expect_listing "$out" small.png
  expect_true "the small result is a whole PNG" "$png_tool" same "$out/small.png" "$out/small.png"
  rm -rf "$out"
}

case_full_disk() {
  skip_unless_root "full disk" || return 0
  mount_tmpfs "$W/full" size=128k || { t_bad "cannot mount a tmpfs"; return; }
  full_disk direct
  if [ -n "$plugin_dir" ]; then
    GIMP_BATCH_PLUGINS="$plugin_dir" full_disk gimp
  else
    echo "SKIP full disk on the GIMP route: no plug-in folder given"
  fi
  unmount_all
  expect_clean
}

# Folders refused before any file: exit 2, the reason, nothing written.
case_read_only() {
  skip_unless_root "read-only folder" || return 0
  mount_tmpfs "$W/ro" ro,size=64k || { t_bad "cannot mount a read-only tmpfs"; return; }
  local row out message
  local rows=(
    "$W/ro|cannot write into the output folder '$W/ro': Read-only file system"
    "$W/ro/new/deeper|cannot make the output folder '$W/ro/new/deeper': Read-only file system"
  )
  for row in "${rows[@]}"; do
    out="${row%%|*}" message="${row#*|}"
    fe_run "$fe" -q --out "$out" "$W/in/small.png"
    expect_status 2
    expect_err_has "blenvex-files: $message"
    expect_input_not_blamed
  done
  expect_listing "$W/ro" ""
  unmount_all
  expect_clean
}

case_permissions() {
  local -a as_user=()
  if [ "$root" = 1 ]; then
    # A plain user, running the command itself (no login shell involved).
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  fi
  mkdir -p "$W/perm/locked" "$W/perm/fine"
  chmod 755 "$W/perm"
  chmod 555 "$W/perm/locked"
  [ "$root" = 1 ] && chown 65534:65534 "$W/perm/fine"
  local row out message
  local rows=(
    "$W/perm/locked|cannot write into the output folder '$W/perm/locked': Permission denied"
    "$W/perm/locked/sub|cannot make the output folder '$W/perm/locked/sub': Permission denied"
    "$W/in/small.png/sub|cannot make the output folder '$W/in/small.png/sub': Not a directory"
  )
  for row in "${rows[@]}"; do
    out="${row%%|*}" message="${row#*|}"
    fe_run env HOME="$W/perm/fine" TMPDIR="$W/perm/fine" "${as_user[@]}" "$fe" -q --out "$out" "$W/in/small.png"
    expect_status 2
    expect_err_has "blenvex-files: $message"
    expect_input_not_blamed
  done
  expect_listing "$W/perm/locked" ""
  # The same user where it may write: the result is there.
  fe_run env HOME="$W/perm/fine" TMPDIR="$W/perm/fine" "${as_user[@]}" "$fe" -q --out "$W/perm/fine/out" "$W/in/small.png"
  expect_status 0
  expect_listing "$W/perm/fine/out" small.png
}

# Whether process group $1 has a member that is not a zombie.
group_alive() {
  local f stat
  for f in /proc/[0-9]*/stat; do
    read -r stat 2>/dev/null <"$f" || continue
    stat="${stat##*) }"
    [ "${stat%% *}" != Z ] || continue
    stat="${stat#* }"
    stat="${stat#* }"
    [ "${stat%% *}" = "$1" ] && return 0
  done
  return 1
}

# A run killed with SIGKILL in the middle of the large file leaves its
# temporary file; the next run into the folder removes it. Files that only
# look like one of ours stay: a live writer's, another host's or boot's, a
# name with something more or less, another user's, a folder.
case_killed_run() {
  local out="$W/killed" waited=0 pid left name alive other_host other_boot
  mkdir -p "$out"
  "$png_tool" make noise 3000 3000 4 "$W/huge.png"
  setsid "$fe" -q -j 1 --out "$out" "$W/huge.png" >/dev/null 2>&1 &
  pid=$!
  tl_track "$pid"
  until [ -n "$(find "$out" -name '.vex-part_*' 2>/dev/null)" ] || [ "$waited" -ge 500 ]; do
    sleep 0.02
    waited=$((waited + 1))
  done
  kill -KILL -- "-$pid"
  wait "$pid" 2>/dev/null
  # Its engine and worker are gone once no member of the group is left
  # but a zombie.
  waited=0
  while group_alive "$pid" && [ "$waited" -lt 250 ]; do
    sleep 0.02
    waited=$((waited + 1))
  done
  # SIGKILL leaves the front-end's scratch folder too; that one is not in
  # the output folder.
  rm -rf "$TMPDIR"/blenvex-files.*
  left="$(cd "$out" && LC_ALL=C ls -A)"
  if [ "$(wc -l <<<"$left")" != 1 ] || [[ $left != .vex-part_* ]]; then
    t_bad "the killed run left '$left', not one temporary file"
    return
  fi
  # .vex-part_HOST_BOOT_PIDNS_PID_RANDOM: the same name with a live pid (this
  # shell's), another host, another boot, and cut or lengthened.
  IFS=_ read -r _ host boot pidns dead random <<<"$left"
  alive=".vex-part_${host}_${boot}_${pidns}_$$_${random}"
  other_host=".vex-part_another-${host}_${boot}_${pidns}_${dead}_${random}"
  other_boot=".vex-part_${host}_0123456789abcdef0123456789abcdef_${pidns}_${dead}_${random}"
  local keep=("$alive" "$other_host" "$other_boot" "${left}0" "${left%?}" "$left.png"
              ".vex-part_${host}_${boot}_${pidns}_${dead}")
  for name in "${keep[@]}"; do echo x >"$out/$name"; done
  # Another user's file with a dead writer's name, and a folder.
  if [ "$root" = 1 ]; then
    echo x >"$out/.vex-part_${host}_${boot}_${pidns}_${dead}_0000beef"
    chown 65534 "$out/.vex-part_${host}_${boot}_${pidns}_${dead}_0000beef"
    keep+=(".vex-part_${host}_${boot}_${pidns}_${dead}_0000beef")
  fi
  mkdir "$out/.vex-part_${host}_${boot}_${pidns}_${dead}_0000cafe"
  keep+=(".vex-part_${host}_${boot}_${pidns}_${dead}_0000cafe")
  fe_run "$fe" -q --out "$out" "$W/in/small.png"
  expect_status 0
  expect_listing "$out" "$(printf '%s\n' "${keep[@]}" small.png | LC_ALL=C sort)"
  expect_clean
}

# metrivex-area writes its lines to standard output: a full one (/dev/full)
# fails the run with the reason, once.
case_area_stdout_full() {
  local area="$W/tree/bin/metrivex-area" form
  T_ERR="$W/stderr"
  # The lines, and the CSV table.
  for form in --quiet --csv; do
    timeout 120 "$area" -q "$form" --dpi 150 --scale 50000 --colour '#ff0000' \
      "$W/in/small.png" "$W/in/small.png" >/dev/full 2>"$T_ERR"
    T_STATUS=$?
    expect_status 1
    expect_err_has "metrivex-area: cannot write standard output: No space left on device"
    [ "$(grep -c 'cannot write standard output' "$T_ERR")" = 1 ] ||
      t_bad "$form: the reason is not given once: $(cat "$T_ERR")"
  done
  expect_clean
}

t_case "a full disk: that file fails with ENOSPC's reason, naming the output; nothing left" case_full_disk
t_case "a read-only folder, and one that cannot be made there: exit 2 with the reason" case_read_only
t_case "a plain user's unwritable folder, one it cannot make, a file in the way: exit 2 with the reason" case_permissions
t_case "after a run killed by SIGKILL: its temporary file goes, look-alikes stay" case_killed_run
t_case "metrivex-area into a full standard output, lines and CSV: exit 1 with the reason" case_area_stdout_full
t_finish
