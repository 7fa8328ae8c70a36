# SPDX-License-Identifier: GPL-3.0-or-later
# Shell part of the batch front-ends' direct route: finding the compiled
# engine (vex-engine), handing it the list of jobs and reading its answers.
# The engine runs the plug-ins' own cores on images read and written with
# libvips; GIMP is started only for the files it leaves to the GIMP route.
# Sourced after gimp-batch.sh, whose messages, progress lines and scratch
# folder it shares.
#
# The engine answers each job with one line naming the job by its index
#   ok K [RESULT] | error K STAGE WHY | gimp K WHY
# (see batch_engine/main.cc). A front-end supplies
#   job_done K STATUS TEXT   called once per job done here, as gb_job_done
#                            is by gb_run: STATUS ok (TEXT the result) or
#                            error (TEXT the stage, a blank and the reason)
#
# shellcheck shell=bash

DX_ENGINE=""       # the engine program
DX_PID=""          # the engine while it runs
declare -a DX_GIMP_JOBS=()  # jobs the engine left to the GIMP route, in order
declare -a DX_GIMP_WHY=()   # why, by job index

# The engine: $VEX_ENGINE_PROGRAM when set, else the one installed beside
# this library, else this source tree's build. Sets DX_ENGINE, or fails with
# REPLY saying where it looked.
dx_find_engine() {
  local c tried=()
  if [ -n "${VEX_ENGINE_PROGRAM:-}" ]; then
    set -- "$VEX_ENGINE_PROGRAM"
  else
    set -- "$GB_LIB_DIR/vex-engine"
    [ -z "$GB_ROOT" ] || set -- "$@" "$GB_ROOT/build/batch_engine/vex-engine"
  fi
  for c in "$@"; do
    if [ -f "$c" ] && [ -x "$c" ]; then
      DX_ENGINE="$c"
      return 0
    fi
    tried+=("$c")
  done
  REPLY="${tried[*]}"
  return 1
}

# --version: the project's version, as the engine was built with it.
dx_version() {
  local v
  dx_find_engine || gb_fatal "cannot tell the version: the direct engine was not found (looked for $REPLY)"
  v="$("$DX_ENGINE" --version 2>/dev/null)" && [ -n "$v" ] ||
    gb_fatal "cannot tell the version: $DX_ENGINE --version failed"
  printf '%s (metrivex-blenvex) %s\n' "$GB_PROG" "$v"
  printf '%s\n' "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>." \
    "This is free software: you are free to change and redistribute it." \
    "There is NO WARRANTY, to the extent permitted by law."
}

# dx_prepare_folder DIR: the output folder DIR made when missing, checked
# to take files, and rid of the temporary files that a killed run of ours
# left there; else fails with REPLY naming DIR and the system's reason.
dx_prepare_folder() {
  REPLY="$("$DX_ENGINE" prepare "$1" 2>&1)" && return 0
  [ -n "$REPLY" ] || REPLY="cannot use the output folder '$1'"
  return 1
}

# dx_place SRC DEST: SRC copied to DEST whole or not at all (the GIMP
# route's results); else fails with the system's reason in REPLY.
dx_place() {
  REPLY="$("$DX_ENGINE" place "$1" "$2" 2>&1)" && return 0
  [ -n "$REPLY" ] || REPLY="the engine could not put the result in place"
  return 1
}

# The route chosen with --engine or $VEX_ENGINE, checked: "direct" (the
# default) or "gimp", in REPLY.
dx_route() {
  REPLY="${1:-${VEX_ENGINE:-direct}}"
  case "$REPLY" in
    direct | gimp) return 0 ;;
  esac
  gb_usage_error "--engine is 'direct' or 'gimp', not '$REPLY'"
}

# Whether GIMP and the plug-in NAME (plug-in folder DIR) can be found, tried
# without ending the run.
dx_gimp_found() {
  (gb_find_gimp && GB_VERBOSE=0 gb_find_plugin "$1" "$2") >/dev/null 2>&1
}

dx__cleanup() {
  local i
  if [ -n "$DX_PID" ] && kill -TERM "$DX_PID" 2>/dev/null; then
    # The engine removes the output it was writing and ends its workers.
    for ((i = 0; i < 50; i++)); do
      kill -0 "$DX_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$DX_PID" 2>/dev/null
  fi
  DX_PID=""
}

# After gb_start: the engine, too, is stopped when the run ends early.
dx_start() {
  trap 'dx__cleanup; gb__cleanup' EXIT
}

# dx_run TOTAL ENGINE-ARGUMENT...: runs the engine on jobs 0 .. TOTAL-1, whose
# fields (NUL-separated) are in $GB_TMP/jobs, with "k/N name" progress
# lines as gb_run gives them. Jobs the engine leaves to GIMP end up in
# DX_GIMP_JOBS; every other job goes to job_done.
dx_run() {
  local total="$1" line kind k rest done_count=0 tty=0 fd status
  shift
  local -A answered=()
  [ "$total" -ge 1 ] || return 0
  [ -t 2 ] && tty=1
  if [ "$GB_VERBOSE" = 1 ]; then
    exec {fd}< <(VEX_ENGINE_WARNINGS=1 exec "$DX_ENGINE" "$@" <"$GB_TMP/jobs")
  else
    exec {fd}< <(exec "$DX_ENGINE" "$@" <"$GB_TMP/jobs" 2>>"$GB_TMP/engine.log")
  fi
  DX_PID=$!
  while IFS= read -r -u "$fd" line; do
    kind="${line%% *}"
    rest="${line#"$kind"}"
    rest="${rest# }"
    k="${rest%% *}"
    rest="${rest#"$k"}"
    rest="${rest# }"
    [[ $k =~ ^[0-9]+$ ]] && [ "$k" -lt "$total" ] && [ -z "${answered[$k]:-}" ] || continue
    case "$kind" in
      ok | error) ;;
      gimp)
        answered[$k]=1
        DX_GIMP_JOBS+=("$k")
        DX_GIMP_WHY[k]="$rest"
        continue
        ;;
      *) continue ;;
    esac
    answered[$k]=1
    job_done "$k" "$kind" "$rest"
    done_count=$((done_count + 1))
    if [ "$GB_PROGRESS" = 1 ] && [ "$total" -gt 1 ]; then
      gb_show "${GB_NAMES[k]}"
      if [ "$tty" = 1 ]; then
        printf '\r\033[K%d/%d %s' "$done_count" "$total" "$REPLY" >&2
        GB_PROGRESS_OPEN=1
      else
        printf '%d/%d %s\n' "$done_count" "$total" "$REPLY" >&2
      fi
    fi
  done
  exec {fd}<&-
  wait "$DX_PID"
  status=$?
  DX_PID=""
  gb__close_progress
  if [ "$status" -ne 0 ]; then
    gb_msg "the direct engine stopped early, exit status $status; its last lines:"
    tail -n 8 "$GB_TMP/engine.log" 2>/dev/null | sed 's/^/  /' >&2
  fi
  for ((k = 0; k < total; k++)); do
    [ -n "${answered[$k]:-}" ] || job_done "$k" error "run not processed: the direct engine stopped before finishing this file"
  done
}
