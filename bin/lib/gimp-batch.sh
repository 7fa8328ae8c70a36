# Shared shell part of the batch front-ends in bin/: finding the plug-ins and
# gimp-console, checking options and files, and running many files through
# a few gimp-console processes ("workers"), each with a throw-away profile of
# its own that holds the plug-ins. A front-end sources this file, sets
# GB_PROG, and supplies its Script-Fu definitions and two callbacks (see
# gb_run). The Script-Fu side of the protocol is gimp-batch.scm beside it.
#
# shellcheck shell=bash

GB_LIB_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
GB_ROOT="$(cd "$GB_LIB_DIR/../.." && pwd)"   # the source tree, when run from it
GB_PROG="${GB_PROG:-$(basename "$0")}"
GB_TMP=""          # this run's scratch folder: profiles, scripts, outputs
GB_VERBOSE=0       # 1: pass GIMP's own output on to stderr
GB_PROGRESS=1      # 0: no "k/N name" lines
GB_PROGRESS_OPEN=0 # a progress line is on a terminal without its newline
GB_FAILED=0        # number of files that failed
GB_GIMP=""         # the gimp-console executable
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

gb_find_gimp() {
  local c
  for c in "${GIMP_CONSOLE:-}" gimp-console gimp-console-2.10; do
    [ -n "$c" ] || continue
    if command -v "$c" >/dev/null 2>&1; then
      GB_GIMP="$(command -v "$c")"
      return 0
    fi
  done
  gb_fatal "gimp-console not found: install GIMP 2.10 (Debian: apt-get install gimp), or name it in GIMP_CONSOLE"
}

# The host's own plug-in folder; pkg-config knows it when libgimp2.0-dev is
# there, otherwise the usual places are tried.
gb__system_plugin_dirs() {
  local d
  d="$(pkg-config --variable=gimplibdir gimp-2.0 2>/dev/null)"
  [ -n "$d" ] && printf '%s\n' "$d/plug-ins"
  printf '%s\n' /usr/lib/gimp/2.0/plug-ins /usr/local/lib/gimp/2.0/plug-ins
}

# The folders searched for the plug-ins, in order: --plugins DIR (given as
# $1) or else $GIMP_BATCH_PLUGINS, which are the only place looked at when
# given; otherwise the build folder of this source tree, the user's GIMP 2.10
# plug-in folder and the host's.
gb_plugin_search_path() {
  local given="$1"
  if [ -n "$given" ]; then
    printf '%s\n' "$given"
    return
  fi
  if [ -n "${GIMP_BATCH_PLUGINS:-}" ]; then
    printf '%s\n' "$GIMP_BATCH_PLUGINS"
    return
  fi
  printf '%s\n' "$GB_ROOT/build/plugins"
  printf '%s\n' "${XDG_CONFIG_HOME:-$HOME/.config}/GIMP/2.10/plug-ins"
  gb__system_plugin_dirs
}

# gb_find_plugin NAME [DIR]: adds the executable of plug-in NAME to
# GB_PLUGINS. A plug-in may sit in the folder itself or, as GIMP also
# accepts, in a sub-folder of its own name.
gb_find_plugin() {
  local name="$1" dir c tried=()
  local -A seen=()
  while IFS= read -r dir; do
    [ -z "${seen[$dir]:-}" ] || continue
    seen[$dir]=1
    for c in "$dir/$name" "$dir/$name/$name"; do
      if [ -f "$c" ] && [ -x "$c" ]; then
        GB_PLUGINS+=("$c")
        [ "$GB_VERBOSE" = 1 ] && gb_msg "using the plug-in $c"
        return 0
      fi
    done
    tried+=("$dir")
  done < <(gb_plugin_search_path "${2:-}")
  gb_msg "plug-in '$name' not found; looked in:"
  printf '  %s\n' "${tried[@]}" >&2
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

gb__cleanup() {
  local f pid i running=()
  if [ -n "$GB_TMP" ] && [ -d "$GB_TMP" ]; then
    # Workers still running (the run was interrupted): end them, and so the
    # plug-ins they started, and give them a moment to go before their
    # profiles are removed under them.
    for f in "$GB_TMP"/worker*/pid; do
      [ -f "$f" ] || continue
      pid="$(cat "$f")"
      if [ ! -f "${f%pid}exited" ] && kill -TERM "$pid" 2>/dev/null; then
        running+=("$pid")
      fi
    done
    for ((i = 0; i < 30 && ${#running[@]} > 0; i++)); do
      kill -0 "${running[@]}" 2>/dev/null || break
      sleep 0.1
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

# A throw-away GIMP profile in $1 with the plug-ins of GB_PLUGINS. GIMP
# writes its data folders on quit and complains if they are missing.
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
  done
}

# One worker: gimp-console on the worker's script, every line it prints
# tagged with the worker's number for the reader in gb_run.
gb__worker() {
  local w="$1" wd="$GB_TMP/worker$1" line script
  gb_scheme_string "$wd/run.scm"
  script="$REPLY"
  {
    (
      # GIMP's own temporary files go into the scratch folder too.
      mkdir -p "$wd/tmp"
      export GIMP2_DIRECTORY="$wd/profile" TMPDIR="$wd/tmp"
      exec "$GB_GIMP" -i -d -f --stack-trace-mode never \
        -b "(load $script)" -b '(gimp-quit 0)'
    ) </dev/null 2>&1 &
    echo "$!" >"$wd/pid"
    wait "$!"
    echo "@@gb-exit $?"
    : >"$wd/exited"
  } | while IFS= read -r line; do
    printf '%s %s\n' "$w" "$line"
  done
}

gb__launch() {
  local w
  for ((w = 0; w < $1; w++)); do
    gb__worker "$w" &
  done
  wait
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
  if [[ $why =~ ^Procedure\ execution\ of\ [^\ ]+\ failed:\ (.*)$ ]]; then
    why="${BASH_REMATCH[1]}"
  elif [[ $why =~ ^Procedure\ execution\ of\ [^\ ]+\ failed ]] && [ -n "$host" ]; then
    why="$host"
  fi
  REPLY="${why:-no reason given}"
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
gb_run() {
  local total="$1" workers="$2" w i
  [ "$total" -ge 1 ] || return 0
  [ "$workers" -le "$total" ] || workers="$total"

  for ((w = 0; w < workers; w++)); do
    local wd="$GB_TMP/worker$w"
    if ! mkdir -p "$wd" || ! gb_make_profile "$wd/profile"; then
      gb_fatal "cannot make a GIMP profile in $wd"
    fi
    {
      cat "$GB_LIB_DIR/gimp-batch.scm" "$GB_SCHEME"
      for ((i = w; i < total; i += workers)); do
        gb_job_expr "$i"
        printf '(gb-job %d (lambda () %s))\n' "$i" "$REPLY"
      done
      printf '(gb-say "end")\n'
    } >"$wd/run.scm"
  done

  local -a current=() host=() ended=()
  local -A finished=()
  local done_count=0 line kind rest index stage tty=0 fd
  [ -t 2 ] && tty=1
  exec {fd}< <(gb__launch "$workers")
  while IFS= read -r -u "$fd" line; do
    w="${line%% *}"
    line="${line#* }"
    if [[ $line == *'@@gb '* ]]; then
      rest="${line#*@@gb }"
      kind="${rest%% *}"
      rest="${rest#"$kind"}"
      rest="${rest# }"
      index="${rest%% *}"
      rest="${rest#"$index"}"
      rest="${rest# }"
      case "$kind" in
        begin)
          current[w]="$index"
          host[w]=""
          continue
          ;;
        end)
          ended[w]=1
          continue
          ;;
        ok | error) ;;
        *) continue ;;
      esac
      if ! [[ $index =~ ^[0-9]+$ ]] || [ "$index" -ge "$total" ]; then
        continue
      fi
      [ -z "${finished[$index]:-}" ] || continue
      finished[$index]=1
      current[w]=""
      if [ "$kind" = error ]; then
        stage="${rest%% *}"
        rest="${rest#"$stage"}"
        gb__reason "${rest# }" "${host[w]:-}"
        gb_job_done "$index" error "$stage $REPLY"
      else
        gb_job_done "$index" ok "$rest"
      fi
      done_count=$((done_count + 1))
      if [ "$GB_PROGRESS" = 1 ] && [ "$total" -gt 1 ]; then
        gb_show "${GB_NAMES[index]}"
        if [ "$tty" = 1 ]; then
          printf '\r\033[K%d/%d %s' "$done_count" "$total" "$REPLY" >&2
          GB_PROGRESS_OPEN=1
        else
          printf '%d/%d %s\n' "$done_count" "$total" "$REPLY" >&2
        fi
      fi
    elif [[ $line == '@@gb-exit '* ]]; then
      if [ "${ended[w]:-0}" != 1 ]; then
        gb_msg "GIMP (worker $((w + 1))) stopped early, exit status ${line#@@gb-exit }; its last lines:"
        tail -n 8 "$GB_TMP/worker$w/log" 2>/dev/null | sed 's/^/  /' >&2
      fi
    else
      printf '%s\n' "$line" >>"$GB_TMP/worker$w/log"
      if [ "$GB_VERBOSE" = 1 ] && [ -n "$line" ]; then
        gb__close_progress
        printf '[gimp %d] %s\n' "$((w + 1))" "$line" >&2
      fi
      if gb__host_message "$line"; then
        host[w]="${host[w]:+${host[w]}; }$REPLY"
      fi
    fi
  done
  exec {fd}<&-
  gb__close_progress

  # Items a worker never reported: it stopped before or while doing them.
  for ((i = 0; i < total; i++)); do
    if [ -z "${finished[$i]:-}" ]; then
      w=$((i % workers))
      if [ "${current[w]:-}" = "$i" ]; then
        gb_job_done "$i" error "run GIMP stopped while working on this file"
      else
        gb_job_done "$i" error "run not processed: GIMP stopped before reaching this file"
      fi
    fi
  done
}
