# SPDX-License-Identifier: GPL-3.0-or-later
# Small bash library for the front-end tests: a scratch folder, one verdict
# line per case ("PASS name" or "FAIL name: what was wrong"), and a closing
# "N passed, M failed" line. Source it, define cases as functions, run each
# with t_case NAME FUNCTION, end with t_finish.
#
# Inside a case, checks record what is wrong and let the case go on, so one
# verdict lists every broken expectation:
#   fe_run CMD...            runs CMD with stdout, stderr and exit status in
#                            $T_OUT, $T_ERR (files) and $T_STATUS
#   fe_run_in DIR CMD...     the same in the working folder DIR
#   expect_status N          $T_STATUS is N
#   expect_err_has TEXT      stderr holds TEXT (a fixed string)
#   expect_out_is TEXT       stdout is exactly TEXT, give or take the last
#                            line break
#   expect_file FILE         FILE exists
#   expect_no_file FILE      FILE does not exist
#   expect_true DESC CMD...  CMD succeeds
#   t_bad DESC               a failure found by the case's own logic
#   t_gimp_console           the batch GIMP the front-ends find, in REPLY
#                            (with its major in T_GIMP_MAJOR), for a
#                            wrapper that stands in for it
#   t_counting_gimp          $T_WORK/count-gimp, a wrapper in place of that
#                            GIMP that notes each start in
#                            $T_WORK/gimp-starts; gimp_starts prints how
#                            many there were
#   expect_refusals FE DIR FILE ROW...
#                            each ROW, "ARGS|MESSAGE", refused by FE
#                            (see below)
#
# shellcheck shell=bash

# The work folder, cleanup, isolation and the count are the shared test
# library's (tests/lib/testlib.sh).
# shellcheck source=../lib/testlib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/testlib.sh"
T_WORK=""
T_WHY=()

t_init() {
  TL_KEEP="${TL_KEEP:-${T_KEEP:-0}}"
  tl_init frontends-test || exit 1
  T_WORK="$TL_WORK"
  # Nothing a front-end or the GIMP it starts writes reaches the real home.
  tl_isolate "$T_WORK"
  mkdir -p "$T_WORK/tmp"
  # The front-ends put their scratch folders here, so a case can see that
  # they are gone afterwards.
  export TMPDIR="$T_WORK/tmp"
}

t_bad() { T_WHY+=("$1"); }

# The front-ends' own finder (bin/lib/gimp-find.sh), as they run it.
t_gimp_console() {
  # shellcheck source=../../bin/lib/gimp-find.sh
  source "$(dirname "${BASH_SOURCE[0]}")/../../bin/lib/gimp-find.sh"
  if gf_find; then
    REPLY="$GF_CONSOLE" T_GIMP_MAJOR="$GF_MAJOR"
  else
    REPLY=gimp-console T_GIMP_MAJOR=""
  fi
}

t_counting_gimp() {
  t_gimp_console
  cat >"$T_WORK/count-gimp" <<EOF
#!/usr/bin/env bash
echo start >>"$T_WORK/gimp-starts"
exec "$REPLY" "\$@"
EOF
  chmod +x "$T_WORK/count-gimp"
}
gimp_starts() { if [ -f "$T_WORK/gimp-starts" ]; then wc -l <"$T_WORK/gimp-starts"; else echo 0; fi; }

# expect_refusals FE DIR FILE ROW...: each ROW, "ARGS|MESSAGE", is run as
# the arguments of the front-end FE in the working folder DIR, the word A
# standing for FILE, with the counting GIMP (t_counting_gimp): it exits 2
# with MESSAGE on stderr and nothing on stdout; and none of them starts GIMP.
expect_refusals() {
  local fe="$1" dir="$2" file="$3" row args message
  shift 3
  local rows=("$@")
  rm -f "$T_WORK/gimp-starts"
  for row in "${rows[@]}"; do
    args="${row%%|*}" message="${row#*|}"
    # shellcheck disable=SC2086 # the rows are split into words on purpose
    set -- ${args//A/$file}
    GIMP_CONSOLE="$T_WORK/count-gimp" fe_run_in "$dir" "$fe" "$@"
    expect_status 2
    expect_err_has "$message"
    [ ! -s "$T_OUT" ] || t_bad "'$args' wrote to stdout"
  done
  [ "$(gimp_starts)" = 0 ] || t_bad "bad options started GIMP"
}

fe_run() {
  T_OUT="$T_WORK/stdout" T_ERR="$T_WORK/stderr"
  timeout "${T_TIMEOUT:-300}" "$@" >"$T_OUT" 2>"$T_ERR"
  T_STATUS=$?
}

# fe_run_in DIR CMD...: fe_run with DIR as the working folder.
fe_run_in() {
  local dir="$1"
  shift
  pushd "$dir" >/dev/null || { T_STATUS=99; return; }
  fe_run "$@"
  popd >/dev/null || true
}

expect_status() {
  [ "$T_STATUS" = "$1" ] || t_bad "exit status $T_STATUS, expected $1 (stderr: $(head -c 600 "$T_ERR" | tr '\n' '|'))"
}

expect_err_has() {
  grep -qF -- "$1" "$T_ERR" || t_bad "stderr lacks '$1' (stderr: $(head -c 600 "$T_ERR" | tr '\n' '|'))"
}

expect_err_lacks() {
  ! grep -qF -- "$1" "$T_ERR" || t_bad "stderr has '$1'"
}

expect_out_is() {
  local want got
  want="$(printf '%s' "$1")"  # both without their final line breaks
  got="$(cat "$T_OUT")"
  [ "$got" = "$want" ] || t_bad "stdout is '$(tr '\n' '|' <<<"$got")', expected '$(tr '\n' '|' <<<"$want")'"
}

expect_file() { [ -e "$1" ] || t_bad "missing file $1"; }
expect_no_file() { [ ! -e "$1" ] || t_bad "unexpected file $1"; }

expect_true() {
  local desc="$1"
  shift
  "$@" >"$T_WORK/check.log" 2>&1 || t_bad "$desc ($(tail -n 3 "$T_WORK/check.log" | tr '\n' '|'))"
}

# The front-end left nothing behind: its scratch folder is gone and no GIMP
# it started is still running.
expect_clean() {
  local left
  left="$(find "$TMPDIR" -mindepth 1 -maxdepth 1 | head -n 3)"
  [ -z "$left" ] || t_bad "scratch folders left: $left"
  local running
  running="$(t__processes_with "$TMPDIR/")"
  [ -z "$running" ] || t_bad "processes still running: $running"
}

# Processes whose command line holds TEXT (the scratch folder: every
# gimp-console a front-end starts is given a script inside it), read from
# /proc, as a minimal system may have no pgrep.
t__processes_with() {
  local f line found=""
  for f in /proc/[0-9]*/cmdline; do
    line="$(tr '\0' ' ' 2>/dev/null <"$f")" || continue
    [[ $line == *"$1"* ]] && found+="${f#/proc/} ${line:0:120}|"
  done
  printf '%s' "$found"
}

# T_ONLY=TEXT runs only the cases whose name holds TEXT.
t_case() {
  local name="$1" fn="$2"
  [ -z "${T_ONLY:-}" ] || [[ $name == *"$T_ONLY"* ]] || return 0
  T_WHY=()
  "$fn"
  if [ ${#T_WHY[@]} -eq 0 ]; then
    tl_pass "$name"
  else
    local why="${T_WHY[0]}" i
    for ((i = 1; i < ${#T_WHY[@]}; i++)); do why+="; ${T_WHY[i]}"; done
    tl_fail "$name" "$why"
  fi
}

t_finish() { tl_finish; }
