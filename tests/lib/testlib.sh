# SPDX-License-Identifier: GPL-3.0-or-later
# The scaffolding every shell test of the project shares: a work folder that
# goes away with whatever the test started, an environment that cannot reach
# the real home or a caller's make variables, and the verdict count. The
# layers' own helpers (tests/gimp/harness.sh, tests/packaging/lib.sh,
# tests/frontends/lib.sh) and the tests that need nothing more source it:
#
#   source "$here/../lib/testlib.sh"
#   tl_args USAGE ARG...    # the usage check; TL_ARGS, the ARGs made absolute
#   tl_init NAME            # $TL_WORK, removed at exit
#   tl_track PID            # a process group (setsid) ended at exit
#   tl_isolate DIR          # HOME=DIR/home; XDG, GIMP, DESTDIR, make vars dropped
#   tl_pass WHAT            # "PASS WHAT"
#   tl_fail WHAT [WHY]      # "FAIL WHAT" or "FAIL WHAT: WHY"
#   tl_check WHAT CMD...    # CMD must succeed
#   tl_check_eq WHAT EXPECTED ACTUAL
#   tl_finish               # "N passed, M failed"; fails on any failure or
#                           # when nothing passed
#
# TL_KEEP=1 keeps the work folder for a look afterwards.
#
# shellcheck shell=bash

[ -n "${TL_LOADED:-}" ] && return 0
TL_LOADED=1

TL_WORK=""
TL_NAME="test"
TL_PIDS=()
TL_PASSED=0
TL_FAILED=0

tl__cleanup() {
  local pid _
  for pid in "${TL_PIDS[@]}"; do
    # Each tracked process leads its own process group (setsid), so the
    # group holds it and what it started, and nothing of anyone else's.
    kill -TERM -- "-$pid" 2>/dev/null
  done
  for pid in "${TL_PIDS[@]}"; do
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      kill -0 -- "-$pid" 2>/dev/null || break
      sleep 0.2
    done
    kill -KILL -- "-$pid" 2>/dev/null
  done
  if [ -n "$TL_WORK" ] && [ -d "$TL_WORK" ]; then
    if [ "${TL_KEEP:-0}" = 1 ]; then
      echo "$TL_NAME: work folder kept: $TL_WORK" >&2
    else
      rm -rf -- "$TL_WORK"
    fi
  fi
}

# tl_args USAGE ARG...: the usage check of a test whose arguments are the
# files and folders USAGE names, one word each, the last ones optional
# where written [WORD]: exits 2 with "usage: TEST USAGE" unless the ARGs
# fit, and sets the array TL_ARGS to their absolute paths (an empty ARG
# stays empty), so that they still hold after a cd into the work folder.
tl_args() {
  local usage="$1" words word most=0 least=0 a
  shift
  read -ra words <<<"$usage"
  for word in "${words[@]}"; do
    most=$((most + 1))
    case "$word" in \[*) ;; *) least=$most ;; esac
  done
  if [ $# -lt "$least" ] || [ $# -gt "$most" ]; then
    echo "usage: $0 $usage" >&2
    exit 2
  fi
  TL_ARGS=()
  for a in "$@"; do
    if [ -n "$a" ]; then TL_ARGS+=("$(readlink -f "$a")"); else TL_ARGS+=(""); fi
  done
}

# tl_init NAME: makes the work folder $TL_WORK (NAME.XXXXXX in $TMPDIR) and
# arranges for it, and every tracked process group, to go when the script
# exits, also on an interrupt.
tl_init() {
  TL_NAME="$1"
  TL_WORK="$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")" || return 1
  trap tl__cleanup EXIT
  trap 'exit 130' INT TERM
}

# tl_track PID: PID was started with setsid; its group is ended at exit.
tl_track() { TL_PIDS+=("$1"); }

# tl_isolate DIR: points HOME into DIR (DIR/home) and drops the XDG
# folders, so that nothing the test runs (make install-user, GIMP) writes
# into the real home; drops a caller's DESTDIR and GIMP profile too, and
# make's flags and the Makefile's variables: a ctest started by make gets
# the outer make's flags, and its command-line variables in the
# environment, where the Makefile's `?=` would take them (USER_PREFIX=
# /elsewhere would install there). The make runs of a test see only their
# own.
tl_isolate() {
  mkdir -p "$1/home" || return 1
  export HOME="$1/home"
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR
  unset GIMP2_DIRECTORY DESTDIR
  unset MAKEFLAGS MFLAGS MAKELEVEL MAKEOVERRIDES BUILD SYSTEM_PREFIX USER_PREFIX PREFIX USER_LOCAL
  unset GEGL_SYSTEM_DIR GEGL_USER_DIR
}

tl_pass() {
  echo "PASS $1"
  TL_PASSED=$((TL_PASSED + 1))
}

tl_fail() {
  if [ $# -gt 1 ]; then echo "FAIL $1: $2"; else echo "FAIL $1"; fi
  TL_FAILED=$((TL_FAILED + 1))
}

# tl_check WHAT COMMAND...: COMMAND must succeed.
tl_check() {
  local what="$1"; shift
  if "$@"; then tl_pass "$what"; else tl_fail "$what"; return 1; fi
}

# tl_check_eq WHAT EXPECTED ACTUAL: the two texts must be equal; the lines
# that differ are shown.
tl_check_eq() {
  if [ "$2" = "$3" ]; then
    tl_pass "$1"
  else
    tl_fail "$1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed -n 's/^[<>]/    &/p'
    return 1
  fi
}

# tl_finish: the closing count; succeeds only when something passed and
# nothing failed.
tl_finish() {
  echo "$TL_PASSED passed, $TL_FAILED failed"
  [ "$TL_FAILED" -eq 0 ] && [ "$TL_PASSED" -gt 0 ]
}
