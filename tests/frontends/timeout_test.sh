#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The front-ends' GIMP route with a GIMP that stops answering, played by
# tests/frontends/fake-gimp: a stuck GIMP is ended with all of its
# processes once --timeout runs out, its file fails with a message naming
# the time-out, a fresh GIMP does the remaining files, and the run exits 1
# with nothing left running. Also a GIMP that stops by itself mid-list, and
# one that never quits after its last file.
#
# Nothing here depends on the machine's speed. The time-out is a limit on
# silence, so wherever the fake must do files without being ended, it gets
# a time-out of $WORK_TIMEOUT s, far more than a loaded machine needs to start
# a shell and copy a file; only where nothing answers is it short. Run times
# are held to bounds that load cannot break: at least the time-outs that
# must run out (time-outs never fire early), and far less than the stuck
# fake's 1000 s stall (so it was the time-out that ended it).
#
#   timeout_test.sh PLUGIN_DIR    (the plug-ins of this build, for the GIMP here)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"
tl_args PLUGIN_DIR "$@"
export GIMP_BATCH_PLUGINS="${TL_ARGS[0]}"
blenvex_files="$here/../../bin/blenvex-files"
metrivex_area="$here/../../bin/metrivex-area"
unset DISPLAY

t_init
W="$T_WORK"
mkdir -p "$W/in"
for i in 1 2 3 4 5; do printf 'image %d\n' "$i" >"$W/in/f$i.png"; done
files=("$W/in/f1.png" "$W/in/f2.png" "$W/in/f3.png" "$W/in/f4.png" "$W/in/f5.png")
export GIMP_CONSOLE="$here/fake-gimp" FAKE_GIMP_DIR="$W/fake" VEX_ENGINE=gimp

# The time-out of runs where the fake must finish files, and the bound of
# any run: well below the 1000 s a stuck fake waits.
WORK_TIMEOUT=5
MAX_MS=120000

# run_with PLAN FRONT-END ARGS...: a run with a fresh record of the fake's
# starts and processes, timed in milliseconds into $T_MS.
run_with() {
  local t0="${EPOCHREALTIME//[!0-9]/}"
  rm -rf "$FAKE_GIMP_DIR"
  mkdir -p "$FAKE_GIMP_DIR"
  FAKE_GIMP_PLAN="$1" fe_run "${@:2}"
  T_MS=$(( (${EPOCHREALTIME//[!0-9]/} - t0) / 1000 ))
}

# expect_took_ms MIN: the run took at least MIN ms, and less than MAX_MS.
expect_took_ms() {
  [ "$T_MS" -ge "$1" ] || t_bad "took $T_MS ms, less than the $1 ms of its time-outs"
  [ "$T_MS" -lt "$MAX_MS" ] || t_bad "took $T_MS ms: not ended by the time-out"
}

starts() { if [ -f "$FAKE_GIMP_DIR/starts" ]; then wc -l <"$FAKE_GIMP_DIR/starts"; else echo 0; fi; }

# Every process the fake started is gone (or a zombie, over but not yet
# collected by its new parent), and so is the scratch folder.
expect_all_ended() {
  local pid alive="" stat
  while read -r pid; do
    stat="$(cat /proc/"$pid"/stat 2>/dev/null)" || continue
    stat="${stat##*) }"
    [ "${stat%% *}" = Z ] || alive+=" $pid($(tr '\0' ' ' </proc/"$pid"/cmdline 2>/dev/null))"
  done <"$FAKE_GIMP_DIR/pids"
  [ -z "$alive" ] || t_bad "still running:$alive"
  expect_clean
}

# The files of blenvex-files' run that came out: the fake copies each input.
expect_outputs() {
  local out="$1" i
  shift
  for i in 1 2 3 4 5; do
    if [[ " $* " == *" $i "* ]]; then
      cmp -s "$W/in/f$i.png" "$out/f$i.png" || t_bad "no result for f$i.png"
    else
      expect_no_file "$out/f$i.png"
    fi
  done
}

# A GIMP that never says a word, -j 2 on three files: each worker's first
# file fails after the time-out, and the second file of worker 1 gets a
# fresh GIMP that fails the same way; three starts in all, and at least
# the two time-outs one after the other.
case_never_answers() {
  local f
  run_with silent "$blenvex_files" -o "$W/silent" -j 2 --timeout 1.5 "${files[@]:0:3}"
  expect_status 1
  for f in f1 f2 f3; do
    expect_err_has "$W/in/$f.png: timed out after 1.5 s (--timeout): GIMP did not "
  done
  expect_err_has "blenvex-files: 0 done, 3 failed, "
  [ "$(starts)" = 3 ] || t_bad "GIMP was started $(starts) times, not 3"
  expect_took_ms 3000
  expect_outputs "$W/silent"
  expect_all_ended
}

# Stuck after some files, or stopped: the file it was on fails, the rest
# are done by a fresh GIMP. Each row: the plan, the message of the failed
# file (f3), and what comes before the closing summary.
case_stops_midway() {
  local row plan message i
  local rows=(
    "hang:2 ok|f3.png: timed out after $WORK_TIMEOUT s (--timeout): GIMP did not finish this file, so it was ended"
    "crash:2 ok|f3.png: GIMP stopped while working on this file"
  )
  for row in "${rows[@]}"; do
    plan="${row%%|*}" message="${row#*|}"
    rm -rf "$W/mid"
    run_with "$plan" "$blenvex_files" -o "$W/mid" -j 1 --timeout "$WORK_TIMEOUT" "${files[@]}"
    expect_status 1
    expect_err_has "$W/in/$message"
    expect_err_has "blenvex-files: 4 done, 1 failed, "
    if [[ $plan == hang:* ]]; then expect_took_ms $((WORK_TIMEOUT * 1000)); fi
    [ "$(starts)" = 2 ] || t_bad "$plan: GIMP was started $(starts) times, not 2"
    for i in 1 2 3 4 5; do
      grep -q "^$i/5 " "$T_ERR" || t_bad "$plan: no progress line $i/5"
    done
    expect_outputs "$W/mid" 1 2 4 5
    expect_all_ended
  done
  # metrivex-area: the areas of the other files, in their order.
  run_with "hang:1 ok" "$metrivex_area" --dpi 300 --scale 1000 --colour '#ff0000' \
    -j 1 --timeout="$WORK_TIMEOUT" "${files[@]:0:3}"
  expect_status 1
  expect_out_is "$W/in/f1.png: 1000 m^2"$'\n'"$W/in/f3.png: 1002 m^2"
  expect_err_has "$W/in/f2.png: timed out after $WORK_TIMEOUT s (--timeout)"
  expect_took_ms $((WORK_TIMEOUT * 1000))
  expect_err_has "metrivex-area: 2 done, 1 failed, "
  expect_all_ended
}

# Every file done, but GIMP never quits: ended without a failure.
case_never_quits() {
  run_with linger "$blenvex_files" -o "$W/linger" -j 2 --timeout "$WORK_TIMEOUT" "${files[@]}"
  expect_status 0
  expect_err_has "blenvex-files: 5 done, 0 failed, "
  expect_outputs "$W/linger" 1 2 3 4 5
  expect_took_ms $((WORK_TIMEOUT * 1000))
  expect_all_ended
}

case_option() {
  local row args message
  local rows=(
    "--timeout|option '--timeout' needs a value"
    "--timeout -1|--timeout needs a number of seconds (0 for no limit), not '-1'"
    "--timeout=1e3|not '1e3'"
    "--timeout 2.|not '2.'"
    "--timeout 1,5|not '1,5'"
  )
  for row in "${rows[@]}"; do
    args="${row%%|*}" message="${row#*|}"
    # shellcheck disable=SC2086 # the rows are split into words on purpose
    run_with ok "$blenvex_files" -o "$W/opt" "${files[0]}" ${args}
    expect_status 2
    expect_err_has "$message"
    [ "$(starts)" = 0 ] || t_bad "'$args' started GIMP"
  done
  # 0 is no limit; a plain whole number works as well.
  run_with ok "$blenvex_files" -o "$W/opt" -q --timeout 0 "${files[0]}"
  expect_status 0
  run_with ok "$metrivex_area" --dpi 300 --scale 1000 --colour '#ff0000' -q --timeout 30 "${files[0]}"
  expect_status 0
  expect_out_is "${files[0]}: 1000 m^2"
  [ ! -s "$T_ERR" ] || t_bad "-q still wrote the summary: $(head -c 200 "$T_ERR")"
  local fe
  for fe in "$blenvex_files" "$metrivex_area"; do
    fe_run "$fe" --help
    grep -qF -- '--timeout SECONDS' "$T_OUT" || t_bad "$(basename "$fe") --help lacks --timeout"
    grep -qF -- '(default: 300 s; 0: no limit)' "$T_OUT" || t_bad "$(basename "$fe") --help states no default"
  done
}

t_case "a GIMP that never answers: every file times out, fresh GIMPs, nothing left" case_never_answers
t_case "a GIMP that hangs or stops midway: its file fails, a fresh GIMP does the rest" case_stops_midway
t_case "a GIMP that never quits after its last file" case_never_quits
t_case "--timeout: bad values, 0, -q, --help" case_option
t_finish
