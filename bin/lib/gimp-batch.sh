# SPDX-License-Identifier: GPL-3.0-or-later
# Shared shell part of the batch front-ends in bin/: finding the plug-ins and
# gimp-console, checking options and files, and running many files through
# a few gimp-console processes ("workers"), each with a throw-away profile of
# its own that holds the plug-ins. A front-end sources this file, sets
# GB_PROG, and supplies its Script-Fu definitions and two callbacks (see
# gb_run). The Script-Fu side of the protocol is gimp-batch.scm beside it.
#
# shellcheck shell=bash

GB_LIB_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# The source tree, when run from it (bin/lib of a checkout), whose build/
# holds the engine and the plug-ins; empty once installed.
GB_ROOT=""
case "$GB_LIB_DIR" in */bin/lib) GB_ROOT="$(cd "$GB_LIB_DIR/../.." && pwd)" ;; esac
GB_PROG="${GB_PROG:-$(basename "$0")}"
GB_TMP=""          # this run's scratch folder: profiles, scripts, outputs
GB_VERBOSE=0       # 1: pass GIMP's own output on to stderr
GB_PROGRESS=1      # 0: no "k/N name" lines
GB_PROGRESS_OPEN=0 # a progress line is on a terminal without its newline
GB_FAILED=0        # number of files that failed
GB_GIMP=""         # the gimp-console executable
GB_GIMP_MAJOR=""   # which GIMP it is: 2 (2.10) or 3
GB_GIMP_VERSION_NAME=""  # the same as shown in messages: 2.10 or 3
GB_GIMP_SERIES=""  # its profile folder's name: 2.10, 3.0, 3.2
GB_DONE=0          # number of files done
GB_T0="${EPOCHREALTIME//[!0-9]/}"  # start, in microseconds, for the summary
GB_TIMEOUT_DEFAULT=300   # seconds a GIMP is given for each file
GB_TIMEOUT_TEXT="$GB_TIMEOUT_DEFAULT"  # --timeout as given; 0: no limit
GB_TIMEOUT_US=$((GB_TIMEOUT_DEFAULT * 1000000))
declare -a GB_PLUGINS=()   # plug-in executables to put into each profile

# --- messages ----------------------------------------------------------

# A name as it may be shown on one line: control characters become "?".
gb_show() {
  REPLY="${1//[[:cntrl:]]/?}"
}

gb__close_progress() {
  if [ "$GB_PROGRESS_OPEN" = 1 ]; then
    printf '\r\033[K' >&2
    GB_PROGRESS_OPEN=0
  fi
}

# A message on stderr, prefixed with the program's name.
gb_msg() {
  gb__close_progress
  printf '%s: %s\n' "$GB_PROG" "$*" >&2
}

# A problem with one file: reported, counted, and the run goes on.
gb_file_error() {
  gb_show "$1"
  gb_msg "$REPLY: $2"
  GB_FAILED=$((GB_FAILED + 1))
}

# A file that went through: counted for the summary.
gb_file_done() {
  GB_DONE=$((GB_DONE + 1))
}

# gb_print LINE: LINE on standard output. When that cannot be written (a
# full disk, a closed pipe), stderr says so once, with the system's reason,
# and GB_STDOUT_ERROR holds it: the run then fails.
GB_STDOUT_ERROR=""
gb_print() {
  [ -z "$GB_STDOUT_ERROR" ] || return 1
  printf '%s\n' "$1" 2>"$GB_TMP/stdout-error" && return 0
  gb__stdout_failed
}

# gb_print_files FILE...: the files' contents on standard output, as
# gb_print does for a line.
gb_print_files() {
  [ -z "$GB_STDOUT_ERROR" ] || return 1
  cat -- "$@" 2>"$GB_TMP/stdout-error" && return 0
  gb__stdout_failed
}

gb__stdout_failed() {
  GB_STDOUT_ERROR="$(cat "$GB_TMP/stdout-error" 2>/dev/null)"
  GB_STDOUT_ERROR="${GB_STDOUT_ERROR##*: }"
  gb_msg "cannot write standard output: ${GB_STDOUT_ERROR:=write error}"
  return 1
}

# The closing line on stderr, "PROG: D done, F failed, T s", T being the
# time since the front-end started. -q leaves it out, as it does progress.
gb_summary() {
  [ "$GB_PROGRESS" = 1 ] || return 0
  local us=$(( ${EPOCHREALTIME//[!0-9]/} - GB_T0 + 5000 ))
  gb_msg "$GB_DONE done, $GB_FAILED failed, $((us / 1000000)).$(printf '%02d' $((us % 1000000 / 10000))) s"
}

# A bad option or a missing tool: nothing can be done, exit status 2.
gb_usage_error() {
  gb_msg "$1"
  printf "Try '%s --help' for more information.\n" "$GB_PROG" >&2
  exit 2
}

gb_fatal() {
  gb_msg "$1"
  exit 2
}

# --- options -----------------------------------------------------------

# Succeeds when $1 is a whole number from 1 to 2147483647 (what a GIMP
# INT32 argument holds), written in plain decimal digits.
gb_is_count() {
  [[ $1 =~ ^[0-9]+$ ]] || return 1
  local digits="${1#"${1%%[!0]*}"}"
  [ -n "$digits" ] || return 1
  [ "${#digits}" -lt 10 ] && return 0
  # Ten digits: as strings of one length, text order is number order.
  # shellcheck disable=SC2071
  [ "${#digits}" -eq 10 ] && [[ $digits < 2147483648 ]]
}

# gb_need_value OPTION ARGC: a usage error unless the command line, at an
# option that takes a value (ARGC arguments left, the option included), still
# holds that value.
gb_need_value() {
  [ "$2" -ge 2 ] || gb_usage_error "option '$1' needs a value"
}

# gb_set_timeout SECONDS: the limit for each file, --timeout's value: a
# number of seconds, whole or with up to six decimals; 0 is no limit.
gb_set_timeout() {
  local v="$1" whole frac
  [[ $v =~ ^([0-9]{1,9})(\.([0-9]{1,6}))?$ ]] ||
    gb_usage_error "--timeout needs a number of seconds (0 for no limit), not '$v'"
  whole="${BASH_REMATCH[1]}" frac="${BASH_REMATCH[3]}000000"
  GB_TIMEOUT_US=$((10#$whole * 1000000 + 10#${frac:0:6}))
  GB_TIMEOUT_TEXT="$v"
}

gb_default_jobs() {
  nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 1
}

# --- files ---------------------------------------------------------------

# gb_check_input PATH: succeeds when PATH is a regular file that can be
# read; otherwise REPLY says what is wrong with it. Anything else (a fifo, a
# device) could keep GIMP waiting, so it is refused here.
gb_check_input() {
  local f="$1"
  if [ -z "$f" ]; then
    REPLY="empty file name"
  elif [ ! -e "$f" ]; then
    if [ -L "$f" ]; then REPLY="broken symbolic link"; else REPLY="no such file"; fi
  elif [ -d "$f" ]; then
    REPLY="is a folder, not an image file"
  elif [ ! -f "$f" ]; then
    REPLY="not a regular file"
  elif [ ! -r "$f" ]; then
    REPLY="cannot be read (permission denied)"
  else
    return 0
  fi
  return 1
}

# The absolute form of a path, in REPLY, without resolving links.
gb_abs_path() {
  if [[ $1 == /* ]]; then REPLY="$1"; else REPLY="$PWD/$1"; fi
}

# --- finding GIMP and the plug-ins ---------------------------------------

# shellcheck source=gimp-find.sh
source "$GB_LIB_DIR/gimp-find.sh"

# Finds the batch GIMP: GIMP_CONSOLE when it names a program, else the
# GIMP that the finder (gimp-find.sh) finds, each candidate asked for its
# version.
gb_find_gimp() {
  if [ -n "${GIMP_CONSOLE:-}" ] && command -v "$GIMP_CONSOLE" >/dev/null 2>&1; then
    GB_GIMP="$(command -v "$GIMP_CONSOLE")"
    gb__gimp_major
    return 0
  fi
  if gf_find; then
    GB_GIMP="$GF_CONSOLE" GB_GIMP_SERIES="$GF_SERIES"
    gb__set_major "$GF_MAJOR"
    return 0
  fi
  gb_fatal "gimp-console not found: install GIMP 2.10 or 3 (Debian: apt-get install gimp), or name it in GIMP_CONSOLE"
}

# Which GIMP the program named in GIMP_CONSOLE is, in GB_GIMP_MAJOR: 2
# (2.10) or 3, and its profile's name in GB_GIMP_SERIES. Their batch
# command lines, profiles, plug-ins and Script-Fu calls differ. Such a
# program may be a wrapper that starts GIMP, so it is asked last: first
# its own name, when that holds the version (gimp-console-3.2, or a link to
# it), then the one GIMP this system has; only with both installed is the
# program itself asked, with a limit, since a wrapper may never answer.
gb__gimp_major() {
  local name majors=()
  name="$(readlink -f -- "$GB_GIMP" 2>/dev/null)"
  name="${name##*/}"
  if [[ $name =~ ^gimp(-console)?-([23])(\.[0-9]+)?$ ]]; then
    gb__set_major "${BASH_REMATCH[2]}"
    [ -n "${BASH_REMATCH[3]}" ] && GB_GIMP_SERIES="${BASH_REMATCH[2]}${BASH_REMATCH[3]}"
    return
  fi
  gf_find 2 && majors+=(2)
  gf_find 3 && majors+=(3)
  if [ ${#majors[@]} -ne 1 ] && gf_version "$GB_GIMP"; then
    majors=("${REPLY%%.*}")
    gf_series "$REPLY"
    GB_GIMP_SERIES="$REPLY"
  fi
  if [ ${#majors[@]} -eq 1 ] && [[ ${majors[0]} == [23] ]]; then
    gb__set_major "${majors[0]}"
    return
  fi
  gb_fatal "cannot tell whether $GB_GIMP is GIMP 2.10 or GIMP 3: its name has no version and '--version' did not say"
}

gb__set_major() {
  GB_GIMP_MAJOR="$1"
  if [ "$1" = 3 ]; then GB_GIMP_VERSION_NAME=3; else GB_GIMP_VERSION_NAME=2.10; fi
  # The profile's name, where nothing more exact is known: that of the
  # GIMP of this major that is installed.
  if [ -z "$GB_GIMP_SERIES" ] && gf_profile_series "$1"; then
    GB_GIMP_SERIES="$REPLY"
  fi
}

# The host's own plug-in folder; pkg-config knows it when the libgimp
# development package is there, otherwise the usual places are tried.
gb__system_plugin_dirs() {
  local d api
  if [ "$GB_GIMP_MAJOR" = 3 ]; then api=3.0; else api=2.0; fi
  d="$(pkg-config --variable=gimplibdir "gimp-$api" 2>/dev/null)"
  [ -n "$d" ] && printf '%s\n' "$d/plug-ins"
  for d in /usr/lib/*/gimp/"$api"/plug-ins /usr/lib/gimp/"$api"/plug-ins \
           /usr/local/lib/*/gimp/"$api"/plug-ins /usr/local/lib/gimp/"$api"/plug-ins; do
    [[ $d == *'*'* ]] || printf '%s\n' "$d"
  done
}

# The folders searched for the plug-ins, in order: --plugins DIR (given as
# $1) or else $GIMP_BATCH_PLUGINS, which are the only place looked at when
# given; otherwise the build folder of this source tree, the user's GIMP
# plug-in folder and the host's, each for the GIMP found.
gb_plugin_search_path() {
  local given="$1" config="${XDG_CONFIG_HOME:-$HOME/.config}/GIMP"
  if [ -n "$given" ]; then
    printf '%s\n' "$given"
    return
  fi
  if [ -n "${GIMP_BATCH_PLUGINS:-}" ]; then
    printf '%s\n' "$GIMP_BATCH_PLUGINS"
    return
  fi
  if [ "$GB_GIMP_MAJOR" = 3 ]; then
    [ -z "$GB_ROOT" ] || printf '%s\n' "$GB_ROOT/build/plugins-gimp3"
  else
    [ -z "$GB_ROOT" ] || printf '%s\n' "$GB_ROOT/build/plugins"
  fi
  [ -z "$GB_GIMP_SERIES" ] || printf '%s\n' "$config/$GB_GIMP_SERIES/plug-ins"
  gb__system_plugin_dirs
}

# Which GIMP a plug-in program is built for, in REPLY: 2 or 3 by the libgimp
# it links, or empty when that cannot be seen (a script, say).
gb__plugin_major() {
  local LC_ALL=C
  if grep -q 'libgimp-3\.0\.so' -- "$1" 2>/dev/null; then
    REPLY=3
  elif grep -q 'libgimp-2\.0\.so' -- "$1" 2>/dev/null; then
    REPLY=2
  else
    REPLY=""
  fi
}

# gb_find_plugin NAME [DIR]: adds the executable of plug-in NAME to
# GB_PLUGINS. A plug-in may sit in the folder itself or, as GIMP also
# accepts, in a sub-folder of its own name. One built for the other GIMP is
# passed over, and named if nothing else is found.
gb_find_plugin() {
  local name="$1" dir c tried=() other=()
  local -A seen=()
  while IFS= read -r dir; do
    [ -z "${seen[$dir]:-}" ] || continue
    seen[$dir]=1
    for c in "$dir/$name" "$dir/$name/$name"; do
      if [ -f "$c" ] && [ -x "$c" ]; then
        gb__plugin_major "$c"
        if [ -n "$REPLY" ] && [ "$REPLY" != "$GB_GIMP_MAJOR" ]; then
          other+=("$c (for GIMP $([ "$REPLY" = 3 ] && echo 3 || echo 2.10))")
          continue
        fi
        GB_PLUGINS+=("$c")
        [ "$GB_VERBOSE" = 1 ] && gb_msg "using the plug-in $c with $GB_GIMP (GIMP $GB_GIMP_VERSION_NAME)"
        return 0
      fi
    done
    tried+=("$dir")
  done < <(gb_plugin_search_path "${2:-}")
  gb_msg "plug-in '$name' not found for GIMP $GB_GIMP_VERSION_NAME; looked in:"
  printf '  %s\n' "${tried[@]}" >&2
  [ ${#other[@]} -eq 0 ] || printf '  passed over, built for the other GIMP: %s\n' "${other[@]}" >&2
  gb_fatal "build it (make build), install it (make install-user), or name its folder with --plugins DIR"
}

# --- Script-Fu text --------------------------------------------------------

# A Script-Fu string literal for $1, in REPLY: backslashes and double quotes
# escaped, line breaks and tabs written as escapes, so that no name can end
# the string early or add code of its own.
gb_scheme_string() {
  local s="$1"
  s="${s//\\/\\\\}"
  s="${s//\"/\\\"}"
  s="${s//$'\n'/\\n}"
  s="${s//$'\r'/\\r}"
  s="${s//$'\t'/\\t}"
  REPLY="\"$s\""
}

# Succeeds when $1 is valid UTF-8. Script-Fu reads its text as UTF-8 and
# drops bytes that are not, so such a path cannot be written into it.
gb__utf8() {
  local LC_ALL=C
  # Plain ASCII is the common case and needs no other program.
  [[ $1 != *[$'\x80'-$'\xff']* ]] && return 0
  printf '%s' "$1" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1
}

# gb_scheme_path PATH KEY: a Script-Fu string literal (in REPLY) through
# which GIMP reaches the file PATH. A path that is not valid UTF-8 is
# reached through a symbolic link in the scratch folder named after KEY.
gb_scheme_path() {
  local path="$1" key="$2"
  if ! gb__utf8 "$path"; then
    local base="${path##*/}" ext=""
    [[ $base == *.* ]] && ext="${base##*.}"
    [[ $ext =~ ^[A-Za-z0-9]+$ ]] || ext=""
    mkdir -p "$GB_TMP/links"
    local link="$GB_TMP/links/$key${ext:+.$ext}"
    ln -sfn -- "$path" "$link"
    path="$link"
  fi
  gb_scheme_string "$path"
}

# --- the run -------------------------------------------------------------

# Every process of worker $1: its GIMP was started in a process group of
# its own, which the plug-ins GIMP starts share, so the group is ended;
# anything left whose command line names the worker's folder (a plug-in
# that left the group) goes too. TERM first, for a clean exit, then KILL.
gb__end_worker() {
  local wd="$GB_TMP/worker$1" pid i f line
  [ -f "$wd/pid" ] || return 0
  pid="$(cat "$wd/pid")"
  [[ $pid =~ ^[0-9]+$ ]] || return 0
  if kill -TERM -- "-$pid" 2>/dev/null; then
    for ((i = 0; i < 20; i++)); do
      gb__group_alive "$pid" || break
      sleep 0.05
    done
    kill -KILL -- "-$pid" 2>/dev/null
  fi
  # Read with builtins only: a program per process would take a second.
  local -a args
  for f in /proc/[0-9]*/cmdline; do
    mapfile -d '' -t args 2>/dev/null <"$f" || continue
    line="${args[*]}"
    [[ $line == *"$wd/"* ]] || continue
    f="${f#/proc/}"
    kill -KILL "${f%/cmdline}" 2>/dev/null
  done
  : >"$wd/ended"
}

# Succeeds while process group $1 has a member that is not a zombie (one
# that has ended but whose parent has not yet collected it).
gb__group_alive() {
  local f stat state
  kill -0 -- "-$1" 2>/dev/null || return 1
  for f in /proc/[0-9]*/stat; do
    read -r stat 2>/dev/null <"$f" || continue
    stat="${stat##*) }"  # the fields after the command name: state ppid pgrp
    state="${stat%% *}"
    stat="${stat#* }"
    stat="${stat#* }"
    [ "${stat%% *}" = "$1" ] && [ "$state" != Z ] && return 0
  done
  return 1
}

gb__cleanup() {
  local f w
  if [ -n "$GB_TMP" ] && [ -d "$GB_TMP" ]; then
    # Workers still running (the run was interrupted): ended with all of
    # their processes before their profiles are removed under them.
    for f in "$GB_TMP"/worker*/pid; do
      [ -f "$f" ] || continue
      w="${f%/pid}"
      w="${w##*/worker}"
      [ -f "${f%pid}exited" ] || [ -f "${f%pid}ended" ] || gb__end_worker "$w"
    done
    rm -rf -- "$GB_TMP"
  fi
  gb__close_progress
}

# Makes the scratch folder and arranges for it to go at exit.
gb_start() {
  local base="${TMPDIR:-/tmp}"
  # Script-Fu is handed paths inside this folder; keep them plain.
  gb__utf8 "$base" || base=/tmp
  GB_TMP="$(mktemp -d "$base/$GB_PROG.XXXXXX")" || gb_fatal "cannot make a scratch folder in $base"
  trap gb__cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# A throw-away GIMP profile in $1 with the plug-ins of GB_PLUGINS, the
# same layout for GIMP 2.10 and 3. GIMP 2.10 writes its data folders on
# quit and complains if they are missing.
gb_make_profile() {
  local dir="$1" d p name
  for d in brushes dynamics fonts gradients mypaint-brushes palettes patterns \
           tool-presets plug-ins; do
    mkdir -p "$dir/$d" || return 1
  done
  for p in "${GB_PLUGINS[@]}"; do
    name="$(basename "$p")"
    # The copy keeps the build's time stamp: GIMP queries a plug-in again
    # only when that changes, which matters for a profile that is kept.
    mkdir -p "$dir/plug-ins/$name" && cp -p -- "$p" "$dir/plug-ins/$name/$name" &&
      chmod 755 "$dir/plug-ins/$name/$name" || return 1
    # Its message catalogues, which sit in locale/ beside the program (built
    # or installed), go beside the copy: GIMP looks for them there.
    if [ -d "$(dirname -- "$p")/locale" ]; then
      rm -rf -- "$dir/plug-ins/$name/locale" &&
        cp -pR -- "$(dirname -- "$p")/locale" "$dir/plug-ins/$name/locale" || return 1
    fi
  done
  [ "$GB_GIMP_MAJOR" != 3 ] || gb__gimp3_plugin_path "$dir"
}

# GIMP 3 in a fresh profile first asks each of the host's 120-odd plug-ins
# what it offers, which is most of its start: measured here, 9 s in a fresh
# profile against 2 s in one that kept the answers. A batch run needs
# Script-Fu and the file formats only, so the profile's plug-in path holds
# ours and links to just those of the host's (script-fu*, file-*): 5 s.
# Where the host's folder is not found, or a path holds the ':' that
# separates the path's folders, GIMP keeps its own path.
gb__gimp3_plugin_path() {
  local dir="$1" host="" d
  while IFS= read -r d; do
    if [ -x "$d/script-fu/script-fu" ]; then host="$d"; break; fi
  done < <(gb__system_plugin_dirs)
  [ -n "$host" ] && [[ $dir != *:* && $host != *:* ]] || return 0
  rm -rf -- "$dir/host-plug-ins"
  mkdir -p "$dir/host-plug-ins" || return 1
  for d in "$host"/script-fu* "$host"/file-*; do
    [ -d "$d" ] && ln -s -- "$d" "$dir/host-plug-ins/"
  done
  gb_scheme_string "$dir/plug-ins:$dir/host-plug-ins"
  printf '(plug-in-path %s)\n' "$REPLY" >"$dir/gimprc"
}

# gb_gimp_command PROFILE SCRIPT [OWN]: the command line, in the array
# GB_CMD, that runs GIMP in batch mode on the Script-Fu file SCRIPT (given
# as a Script-Fu string literal) with the profile PROFILE, without a window.
# GIMP 3 also gets a home and XDG folders of its own in OWN (default: beside
# the profile), so that nothing it writes lands in the user's.
gb_gimp_command() {
  local profile="$1" script="$2" own="${3:-${1%/*}}"
  if [ "$GB_GIMP_MAJOR" = 3 ]; then
    mkdir -p "$own/home" "$own/xdg"
    GB_CMD=(env -u GIMP2_DIRECTORY GIMP3_DIRECTORY="$profile" HOME="$own/home"
            XDG_CONFIG_HOME="$own/xdg/config" XDG_CACHE_HOME="$own/xdg/cache"
            XDG_DATA_HOME="$own/xdg/data" XDG_STATE_HOME="$own/xdg/state"
            "$GB_GIMP" -i -d -f --stack-trace-mode never --quit
            --batch-interpreter plug-in-script-fu-eval -b "(load $script)")
  else
    GB_CMD=(env GIMP2_DIRECTORY="$profile"
            "$GB_GIMP" -i -d -f --stack-trace-mode never
            -b "(load $script)" -b '(gimp-quit 0)')
  fi
}

# One worker: gimp-console on the worker's script, in a process group of
# its own, every line it prints tagged with the worker's number for the
# reader in gb_run, and a last line with its exit status.
gb__worker() {
  local w="$1" wd="$GB_TMP/worker$1" line
  gb_scheme_string "$wd/run.scm"
  gb_gimp_command "$wd/profile" "$REPLY"
  {
    set -m
    (
      exec {GB__FD}>&-
      # GIMP's own temporary files go into the scratch folder too.
      mkdir -p "$wd/tmp"
      export TMPDIR="$wd/tmp"
      exec "${GB_CMD[@]}"
    ) </dev/null 2>&1 &
    echo "$!" >"$wd/pid"
    wait "$!"
    echo "@@gb-exit $?"
    : >"$wd/exited"
  } 2>/dev/null | while IFS= read -r line; do
    printf '%s %s\n' "$w" "$line"
  done
}

# Lines of GIMP's output that say why something failed, kept per worker
# for a failure that Script-Fu reports without a reason.
gb__host_message() {
  local line="$1"
  [[ $line == *'-Warning: '* || $line == *'-Error: '* || $line == *'-Message: '* ]] || return 1
  [[ $line == *'GEGL-WARNING'* || $line == 'script-fu-Warning: '* ]] && return 1
  line="${line/-Warning: /: }"
  line="${line/-Error: /: }"
  REPLY="${line/-Message: /: }"
}

# The reason of a failed job, as Script-Fu gave it, made plain: without the
# place in the worker's script, and without "Procedure execution of NAME
# failed:" before the host's own message.
gb__reason() {
  local why="$1" host="$2"
  if [[ $why =~ ^\(.*\ :\ [0-9]+\)\ (.*)$ ]]; then
    why="${BASH_REMATCH[1]}"
  fi
  why="${why#Error: }"
  # GIMP 3 puts the place at the end.
  if [[ $why =~ ^(.*[^\ ])\ *\(.*\ :\ [0-9]+\)\ *$ ]]; then
    why="${BASH_REMATCH[1]}"
  fi
  if [[ $why =~ ^Procedure\ execution\ of\ [^\ ]+\ failed(\ on\ invalid\ input\ arguments)?:\ (.*)$ ]]; then
    why="${BASH_REMATCH[2]}"
  elif [[ $why =~ ^Procedure\ execution\ of\ [^\ ]+\ failed ]] && [ -n "$host" ]; then
    why="$host"
  fi
  REPLY="${why:-no reason given}"
}

# gb__start_worker ITEMS...: a fresh worker (a GIMP with a new profile) for
# the given items, in that order.
gb__start_worker() {
  local w="$GB__NEXT" wd="$GB_TMP/worker$GB__NEXT" i
  GB__NEXT=$((GB__NEXT + 1))
  if ! mkdir -p "$wd" || ! gb_make_profile "$wd/profile"; then
    gb_fatal "cannot make a GIMP profile in $wd"
  fi
  {
    cat "$GB_LIB_DIR/gimp-batch.scm" "$GB_LIB_DIR/gimp$GB_GIMP_MAJOR-calls.scm" "$GB_SCHEME"
    for i in "$@"; do
      gb_job_expr "$i"
      printf '(gb-job %d (lambda () %s))\n' "$i" "$REPLY"
    done
    printf '(gb-say "end")\n'
  } >"$wd/run.scm"
  GB__QUEUE[w]="$*"
  GB__STATE[w]=run
  GB__CURRENT[w]=""
  GB__HOST[w]=""
  GB__MOVED[w]=0
  GB__LAST[w]="${EPOCHREALTIME//[!0-9]/}"
  GB__LIVE=$((GB__LIVE + 1))
  gb__worker "$w" >&"$GB__FD" &
}

# Item $1 is finished: handed to the front-end, counted, and shown as
# progress.
gb__finish() {
  local index="$1"
  GB__FINISHED[index]=1
  gb_job_done "$index" "$2" "$3"
  GB__COUNT=$((GB__COUNT + 1))
  if [ "$GB_PROGRESS" = 1 ] && [ "$GB__TOTAL" -gt 1 ]; then
    gb_show "${GB_NAMES[index]}"
    if [ -t 2 ]; then
      printf '\r\033[K%d/%d %s' "$GB__COUNT" "$GB__TOTAL" "$REPLY" >&2
      GB_PROGRESS_OPEN=1
    else
      printf '%d/%d %s\n' "$GB__COUNT" "$GB__TOTAL" "$REPLY" >&2
    fi
  fi
}

# The items of worker $1 not yet finished, in REPLY (blank-separated).
gb__pending() {
  local i left=""
  for i in ${GB__QUEUE[$1]}; do
    [ -n "${GB__FINISHED[i]:-}" ] || left+="$i "
  done
  REPLY="$left"
}

# Worker $1 is gone, ended by us or stopped by itself, in the middle of its
# list: the file it was on (or about to start, given in $2 when it never
# said) fails with the reason in $3, and the rest of its files go to a fresh
# GIMP, or, when $4 is "none", fail as not done.
gb__retire() {
  local w="$1" stuck="$2" why="$3" fresh="$4" rest i
  GB__STATE[w]=gone
  GB__LIVE=$((GB__LIVE - 1))
  [ -z "$stuck" ] || gb__finish "$stuck" error "$why"
  gb__pending "$w"
  rest="$REPLY"
  [ -n "$rest" ] || return 0
  if [ "$fresh" = none ]; then
    for i in $rest; do
      gb__finish "$i" error "run not processed: GIMP stopped before reaching this file"
    done
  else
    # shellcheck disable=SC2086 # a list of numbers
    gb__start_worker $rest
  fi
}

# Worker $1 has had no news for longer than the time-out.
gb__timed_out() {
  local w="$1" stuck="${GB__CURRENT[$1]}" why
  gb__end_worker "$w"
  if [ "${GB__STATE[w]}" = ended ]; then
    # Every file is done; GIMP only failed to quit.
    GB__STATE[w]=gone
    GB__LIVE=$((GB__LIVE - 1))
    return
  fi
  if [ -n "$stuck" ]; then
    why="timeout timed out after $GB_TIMEOUT_TEXT s (--timeout): GIMP did not finish this file, so it was ended"
  else
    gb__pending "$w"
    stuck="${REPLY%% *}"
    why="timeout timed out after $GB_TIMEOUT_TEXT s (--timeout): GIMP did not get to this file, so it was ended"
  fi
  [ "$GB_VERBOSE" = 1 ] && gb_msg "GIMP (worker $((w + 1))) ended after the time-out of $GB_TIMEOUT_TEXT s"
  gb__retire "$w" "$stuck" "$why" fresh
}

# One line of worker $1's output.
gb__line() {
  local w="$1" line="$2" rest kind index stage
  if [ "${GB__STATE[w]:-gone}" = gone ]; then
    # A worker already ended: what it still says counts for nothing.
    printf '%s\n' "$line" >>"$GB_TMP/worker$w/log"
    return
  fi
  if [[ $line == *'@@gb '* ]]; then
    rest="${line#*@@gb }"
    kind="${rest%% *}"
    rest="${rest#"$kind"}"
    rest="${rest# }"
    index="${rest%% *}"
    rest="${rest#"$index"}"
    rest="${rest# }"
    GB__LAST[w]="${EPOCHREALTIME//[!0-9]/}"
    case "$kind" in
      begin)
        GB__CURRENT[w]="$index"
        GB__HOST[w]=""
        return
        ;;
      end)
        GB__STATE[w]=ended
        return
        ;;
      ok | error) ;;
      *) return ;;
    esac
    if ! [[ $index =~ ^[0-9]+$ ]] || [ "$index" -ge "$GB__TOTAL" ]; then
      return
    fi
    [ -z "${GB__FINISHED[index]:-}" ] || return
    GB__CURRENT[w]=""
    GB__MOVED[w]=1
    if [ "$kind" = error ]; then
      stage="${rest%% *}"
      rest="${rest#"$stage"}"
      gb__reason "${rest# }" "${GB__HOST[w]}"
      gb__finish "$index" error "$stage $REPLY"
    else
      gb__finish "$index" ok "$rest"
    fi
  elif [[ $line == '@@gb-exit '* ]]; then
    if [ "${GB__STATE[w]}" = ended ]; then
      GB__STATE[w]=gone
      GB__LIVE=$((GB__LIVE - 1))
      return
    fi
    gb_msg "GIMP (worker $((w + 1))) stopped early, exit status ${line#@@gb-exit }; its last lines:"
    tail -n 8 "$GB_TMP/worker$w/log" 2>/dev/null | sed 's/^/  /' >&2
    # A GIMP that got going and then stopped costs the file it was on; one
    # that never got to a file would only stop again.
    if [ -n "${GB__CURRENT[w]}" ] || [ "${GB__MOVED[w]}" = 1 ]; then
      gb__retire "$w" "${GB__CURRENT[w]}" "run GIMP stopped while working on this file" fresh
    else
      gb__retire "$w" "" "" none
    fi
  else
    printf '%s\n' "$line" >>"$GB_TMP/worker$w/log"
    if [ "$GB_VERBOSE" = 1 ] && [ -n "$line" ]; then
      gb__close_progress
      printf '[gimp %d] %s\n' "$((w + 1))" "$line" >&2
    fi
    if gb__host_message "$line"; then
      GB__HOST[w]="${GB__HOST[w]:+${GB__HOST[w]}; }$REPLY"
    fi
  fi
}

# gb_run TOTAL WORKERS: processes items 0 .. TOTAL-1 with WORKERS gimp-console
# processes, item i going to worker i mod WORKERS. The front-end provides:
#   GB_SCHEME          its Script-Fu definitions (a file)
#   GB_NAMES[i]        the name of item i, for progress and messages
#   gb_job_expr i      sets REPLY to the Script-Fu expression that does item i
#                      and returns a string or a number
#   gb_job_done i STATUS TEXT
#                      called once per item, in the order they finish:
#                      STATUS is ok (TEXT: what the expression returned) or
#                      error (TEXT: STAGE, a blank, and the reason)
# Progress lines "k/N name" go to stderr when TOTAL > 1 unless GB_PROGRESS=0.
# A worker that has said nothing for GB_TIMEOUT_US (from its start to its
# first file, and from one file to the next) is ended with all of its
# processes: its current file fails, and a fresh GIMP takes the rest of its
# files. So does one that stops by itself in the middle of its list.
gb_run() {
  local total="$1" workers="$2" w i items
  [ "$total" -ge 1 ] || return 0
  [ "$workers" -le "$total" ] || workers="$total"
  GB__TOTAL="$total" GB__COUNT=0 GB__NEXT=0 GB__LIVE=0
  declare -ga GB__QUEUE=() GB__STATE=() GB__CURRENT=() GB__HOST=() GB__LAST=() \
    GB__MOVED=() GB__FINISHED=()

  # Every worker writes its tagged lines into one FIFO. Opened for reading
  # and writing, it never reports an end of file: the loop ends when every
  # worker is accounted for.
  mkfifo "$GB_TMP/lines" || gb_fatal "cannot make a FIFO in $GB_TMP"
  exec {GB__FD}<>"$GB_TMP/lines"

  for ((w = 0; w < workers; w++)); do
    items=()
    for ((i = w; i < total; i += workers)); do items+=("$i"); done
    gb__start_worker "${items[@]}"
  done

  local line="" part="" now due wait_us rc
  while [ "$GB__LIVE" -gt 0 ]; do
    wait_us=""
    if [ "$GB_TIMEOUT_US" -gt 0 ]; then
      now="${EPOCHREALTIME//[!0-9]/}"
      due=""
      for w in "${!GB__STATE[@]}"; do
        [ "${GB__STATE[w]}" != gone ] || continue
        if [ $((GB__LAST[w] + GB_TIMEOUT_US)) -le "$now" ]; then
          gb__timed_out "$w"
          continue 2
        fi
        if [ -z "$due" ] || [ $((GB__LAST[w] + GB_TIMEOUT_US)) -lt "$due" ]; then
          due=$((GB__LAST[w] + GB_TIMEOUT_US))
        fi
      done
      wait_us=$((due - now + 1000))
    fi
    if [ -n "$wait_us" ]; then
      IFS= read -r -t "$((wait_us / 1000000)).$(printf '%06d' $((wait_us % 1000000)))" \
        -u "$GB__FD" line
    else
      IFS= read -r -u "$GB__FD" line
    fi
    rc=$?
    if [ "$rc" -gt 128 ]; then
      # The time is up for some worker; a line cut short waits for its end.
      part+="$line"
      continue
    fi
    [ "$rc" = 0 ] || gb_fatal "lost the output of GIMP (read failed)"
    line="$part$line"
    part=""
    w="${line%% *}"
    [[ $w =~ ^[0-9]+$ ]] || continue
    gb__line "$w" "${line#* }"
  done
  exec {GB__FD}>&-
  gb__close_progress

  # The workers' own shells end once their GIMP has: waited for, briefly.
  for ((i = 0; i < 100; i++)); do
    [ -n "$(jobs -pr)" ] || break
    sleep 0.05
  done

  # Nothing should be left over; should it be, it is not done.
  for ((i = 0; i < total; i++)); do
    [ -n "${GB__FINISHED[i]:-}" ] ||
      gb__finish "$i" error "run not processed: GIMP stopped before reaching this file"
  done
}
