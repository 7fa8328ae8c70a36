# SPDX-License-Identifier: GPL-3.0-or-later
# What the GIMP bench scripts share, for GIMP 2.10 and GIMP 3 alike (the
# host's own calls and console stay in each script and in
# tests/gimp/harness.sh): checking the plug-ins are built, a throw-away
# profile, one batch run whose output is read rather than its exit status,
# a plug-in started under /usr/bin/time, and the pairs' report.
#
#   bench_rounds_args [BUILD_DIR] [ROUNDS] [SIZE]
#       sets build (an absolute path; default build), rounds (default 15,
#       at least 5) and size (default 4096) from a script's arguments.
#   bench_setup HOST DIR TARGETS PLUGIN...
#       HOST 2 or 3; the PLUGINs (file names in DIR) must be built, else it
#       says to build TARGETS; makes $H_WORK/profile holding them, with no
#       display.
#   bench_memory_wrapper PLUGIN
#       the profile's PLUGIN runs under /usr/bin/time, which appends the
#       peak resident memory of each start to $H_WORK/rss.log.
#   bench_run LOG SCRIPT
#       one batch run of the Scheme SCRIPT (which prints "END" with
#       gimp-message last); fails with GIMP's output when it did not end or
#       printed WRONG.
#   bench_memory_report WHAT
#       prints the peak resident memory of WHAT's last start (the run; the
#       first lines are the host's query of the new plug-in).
#   bench_pairs LOG A B [NAME=TARGET...]
#       the "PAIR name i a-seconds b-seconds" lines of LOG, each pair and
#       per name the median of the ratios A / B (and the target, if given).
#   bench_run_pairs SCRIPT MEMORY-WHAT PAIRS-WHAT A B [NAME=TARGET...]
#       bench_run of SCRIPT, logged in $H_WORK/gimp.log, and its report: for
#       a --memory run (memory=1) bench_memory_report MEMORY-WHAT, else the
#       line PAIRS-WHAT and bench_pairs of A and B.
#
# Scheme for the scripts: $bench_prelude is the file of definitions a
# script loads first, (load "$bench_prelude") (seconds-between, overlap,
# line, time-pairs).

bench__here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

bench_rounds_args() {
  build=$(cd "${1:-build}" && pwd) || exit 1
  rounds=${2:-15}
  size=${3:-4096}
  if [ "$rounds" -lt 5 ]; then
    echo "at least 5 rounds" >&2
    exit 2
  fi
}

bench_setup() {
  local host="$1" dir="$2" targets="$3"
  shift 3
  local p
  for p in "$@"; do
    if [ ! -x "$dir/$p" ]; then
      echo "missing $dir/$p: build the targets $targets first" >&2
      exit 1
    fi
  done
  export H_GIMP_HOST="$host"
  # shellcheck source=../../tests/gimp/harness.sh
  source "$bench__here/../../tests/gimp/harness.sh"
  harness_init || exit 1
  unset DISPLAY
  harness_profile "$H_WORK/profile" "${@/#/$dir/}" || exit 1
}

# GIMP starts the wrapper, which runs the real plug-in under /usr/bin/time;
# the protocol's pipes pass through unchanged.
bench_memory_wrapper() {
  local name="$1"
  install -D -m 755 "$H_WORK/profile/plug-ins/$name/$name" "$H_WORK/bin/$name" || exit 1
  cat >"$H_WORK/profile/plug-ins/$name/$name" <<WRAP
#!/bin/sh
exec /usr/bin/time -a -o "$H_WORK/rss.log" -f "maxrss_kib %M" "$H_WORK/bin/$name" "\$@"
WRAP
  chmod 755 "$H_WORK/profile/plug-ins/$name/$name"
}

bench_memory_report() {
  echo "$1, nproc $(nproc): peak resident memory of the plug-in process"
  tail -n 1 "$H_WORK/rss.log" | awk '{ printf "%.1f MiB (%s KiB)\n", $2 / 1024, $2 }'
}

bench_run() {
  local log="$1" script="$2"
  if [ "$H_HOST" = 3 ]; then
    H_TIMEOUT=3600 harness_gimp_console "$H_WORK/profile" "$log" -b "$script"
  else
    H_TIMEOUT=3600 harness_gimp_console "$H_WORK/profile" "$log" -b "$script" -b '(gimp-quit 0)'
  fi
  # GIMP's exit status says nothing of the batch: read what it printed.
  if ! grep -q 'script-fu-Warning: END' "$log" || grep -q 'script-fu-Warning: WRONG' "$log"; then
    echo "the benchmark did not finish or counted wrong; GIMP printed:" >&2
    grep -v '^[[:space:]]*$' "$log" | grep -v 'named arguments\|ordered list is deprecated' | tail -n 40 >&2
    grep 'script-fu-Warning: WRONG' "$log" >&2
    exit 1
  fi
}

bench_pairs() {
  local log="$1" a="$2" b="$3"
  shift 3
  grep -o 'PAIR .*' "$log" | awk -v a="$a" -v b="$b" -v targets="$*" -f "$bench__here/pairs.awk"
}

bench_run_pairs() {
  local script="$1" memory_what="$2" pairs_what="$3"
  shift 3
  bench_run "$H_WORK/gimp.log" "$script"
  if [ "${memory:-0}" -eq 1 ]; then
    bench_memory_report "$memory_what"
  else
    echo "$pairs_what"
    bench_pairs "$H_WORK/gimp.log" "$@"
  fi
}

bench_prelude="$bench__here/prelude.scm"
