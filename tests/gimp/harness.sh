# SPDX-License-Identifier: GPL-3.0-or-later
# Bash library for running test cases in the real GIMP, 2.10 or 3, and
# judging them from what GIMP prints. Source it from a runner script:
#
#   source "$(dirname "$0")/harness.sh"
#   harness_init                         # temp work dir $H_WORK, cleanup trap
#   harness_profile "$H_WORK/profile" /path/to/plugin ...
#   check_mykind() { ...; }              # judges "CHECK name mykind args..."
#   harness_batch "$H_WORK/profile" "$H_WORK/gimp.log" \
#       "$(dirname "$0")/lib.scm" cases.scm
#   harness_judge "$H_WORK/gimp.log" --expect 20 --plugin blenvex
#
# The same calls serve both hosts. H_HOST says which one runs the cases: 2
# (GIMP 2.10) or 3 (GIMP 3.0 or 3.2). It comes from the environment
# variable H_GIMP_HOST (2 or 3) when that is set, else from the GIMP
# installed (the front-ends' finder, bin/lib/gimp-find.sh: the GIMP that
# gimp-console is, else GIMP 3, else 2.10). A runner written for one host
# sets H_GIMP_HOST before sourcing this file (or calls harness_use_host
# 2|3). The finder also gives the programs, asked for their version rather
# than trusted by name, and H_GIMP_SERIES, the profile folder's name (2.10,
# 3.0, 3.2). How each host is run:
#
#   | | GIMP 2.10 | GIMP 3.0, 3.2 |
#   | --- | --- | --- |
#   | program (H_GIMP_CONSOLE) | gimp-console -i -d -f | gimp-console-3.x -i -d -f --quit --batch-interpreter plug-in-script-fu-eval |
#   | profile | GIMP2_DIRECTORY=PROFILE | HOME=PROFILE.home, XDG_CONFIG_HOME=PROFILE.home/.config, whose GIMP/3.x is PROFILE |
#   | plug-ins | PROFILE/plug-ins/NAME/NAME | the same |
#   | window GIMP (H_GIMP_GUI) | gimp | gimp-3.x |
#
# So PROFILE is GIMP's own profile folder on both hosts (gimprc, pluginrc
# and plug-ins/ sit in it); on GIMP 3 its sibling PROFILE.home is the throw-away
# home, so GIMP 3 finds the profile where a user's GIMP does and nothing
# reaches the real home. harness_profile makes both.
#
# Functions (each documented where it is defined):
#   harness_init, harness_track PID         work directory and cleanup
#   harness_args USAGE ARG...               a runner's file arguments
#   harness_batch_start PLUGIN...           work directory and profile of a batch runner
#   harness_case_inputs REGEX FILE          the input names a case file asks for
#   harness_use_host 2|3                    choose the host
#   harness_profile PROFILE PLUGIN...       make a profile with these plug-ins
#   harness_gegl_module PROFILE MODULE...   GEGL operation modules for it (GIMP 3)
#   harness_batch PROFILE LOG SCM...        load Scheme files in one batch run
#   harness_gimp_console PROFILE LOG ARG... one batch run with own arguments
#   harness_wait_background LOG             end of a background batch run
#   harness_judge LOG [options]             the verdict
#   harness_poll SECONDS CMD...             wait for a condition
#   harness_gimp_gui, harness_sf, harness_find_window, harness_gimp_gui_quit,
#   harness_free_port                       a GIMP with windows (see below)
#
# GIMP's exit status is no verdict (2.10 exits 0 even when a batch command
# fails), so the verdict comes from its output: the PASS/FAIL/CHECK/PLAN
# lines of lib.scm's cases, and the host's own signs of trouble, less the
# host's own known noise (GIMP 3.0.4's stray-image note, its GLib critical
# at exit). harness_judge prints one line per case and a closing
# "N passed, M failed" line, and returns non-zero when anything went wrong.
#
# Environment: H_GIMP_HOST as above; H_KEEP=1 keeps the work directory for a
# look afterwards; H_TIMEOUT (seconds, default 300) bounds each GIMP run;
# H_USER_HOME=DIR runs GIMP as a user whose home is DIR, with the profile
# GIMP itself keeps there (~/.config/GIMP/<its version>) in place of
# PROFILE, which harness_profile then need not make.

# shellcheck source=../../bin/lib/gimp-find.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../bin/lib/gimp-find.sh"

# harness_use_host 2|3: sets H_HOST, the programs that run it and the
# profile's name, from the finder. When that GIMP is not installed, the
# programs keep their plain names, so that the first GIMP run fails with
# the name in its output.
harness_use_host() {
  case "$1" in
    2|2.*) H_HOST=2 ;;
    3|3.*) H_HOST=3 ;;
    *)
      echo "harness: unknown GIMP host '$1' (H_GIMP_HOST is 2 or 3)" >&2
      return 1 ;;
  esac
  if { [ "${GF_MAJOR:-}" = "$H_HOST" ] && [ -n "${GF_CONSOLE:-}" ]; } || gf_find "$H_HOST"; then
    H_GIMP_CONSOLE="$GF_CONSOLE" H_GIMP_GUI="${GF_GUI:-gimp-$GF_SERIES}" H_GIMP_SERIES="$GF_SERIES"
    H_GIMP_VERSION="${GF_VERSION:-}"
  elif [ "$H_HOST" = 3 ]; then
    H_GIMP_CONSOLE=gimp-console-3 H_GIMP_GUI=gimp-3 H_GIMP_SERIES=3.0
  else
    H_GIMP_CONSOLE=gimp-console H_GIMP_GUI=gimp H_GIMP_SERIES=2.10
  fi
}

if [ -n "${H_GIMP_HOST:-}" ]; then
  harness_use_host "$H_GIMP_HOST" || H_HOST=""
elif gf_find; then
  harness_use_host "$GF_MAJOR"
else
  harness_use_host 2
fi

# The work folder, cleanup and process tracking are the shared test
# library's (tests/lib/testlib.sh).
# shellcheck source=../lib/testlib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/testlib.sh"
H_WORK=""

# Makes the work directory $H_WORK and arranges for it (and every process
# registered with harness_track) to go when the script exits.
harness_init() {
  [ -n "$H_HOST" ] || return 1
  TL_KEEP="${TL_KEEP:-${H_KEEP:-0}}"
  tl_init gimp-test || return 1
  H_WORK="$TL_WORK"
}

# harness_args USAGE ARG...: a runner's usage check, tl_args's, with the
# absolute paths in the array H_ARGS (checks run inside the work
# directory).
harness_args() {
  tl_args "$@"
  H_ARGS=("${TL_ARGS[@]}")
}

# harness_batch_start PLUGIN...: the work directory and $H_WORK/profile
# holding the plug-ins, for batch runs, which must never open a window:
# without a display they cannot.
harness_batch_start() {
  harness_init || exit 1
  unset DISPLAY
  harness_profile "$H_WORK/profile" "$@" || exit 1
}

# harness_case_inputs REGEX FILE: every string of FILE that matches REGEX
# (a quoted "NAME" of an input the cases load), without its quotes, once.
harness_case_inputs() {
  grep -oE "\"$1\"" "$2" | tr -d '"' | sort -u
}

# Registers a process started with setsid so that cleanup ends its group.
harness_track() { tl_track "$1"; }

# Makes a throw-away GIMP profile in DIR and installs the given plug-in
# executables into it as DIR/plug-ins/NAME/NAME. For GIMP 3 it also makes
# the home DIR.home around it (see the top of this file).
harness_profile() {
  local dir="$1"; shift
  local d
  # GIMP 2.10 complains on quit when these are missing; GIMP 3 makes its own.
  for d in brushes dynamics fonts gradients mypaint-brushes palettes patterns \
           tool-presets plug-ins; do
    mkdir -p "$dir/$d" || return 1
  done
  if [ "$H_HOST" = 3 ]; then
    local abs
    abs="$(cd "$dir" && pwd)" || return 1
    mkdir -p "$abs.home/.config/GIMP" || return 1
    ln -sfn "$abs" "$abs.home/.config/GIMP/$H_GIMP_SERIES" || return 1
  fi
  local bin name
  for bin in "$@"; do
    if [ ! -x "$bin" ]; then
      echo "harness: plug-in $bin is missing or not executable" >&2
      return 1
    fi
    name="$(basename "$bin")"
    install -D -m 755 "$bin" "$dir/plug-ins/$name/$name" || return 1
    # The message catalogues built beside the program, as an install puts
    # them: plug-ins/NAME/locale/LANG/LC_MESSAGES/DOMAIN.mo.
    if [ -d "$(dirname "$bin")/locale" ]; then
      cp -R "$(dirname "$bin")/locale" "$dir/plug-ins/$name/" || return 1
    fi
  done
}

# A Scheme string literal for a path (the paths here come from mktemp and
# the source tree; a double quote or backslash in one is refused).
harness__scheme_string() {
  case "$1" in
    *\"*|*\\*) echo "harness: cannot pass path with quote or backslash: $1" >&2; return 1 ;;
  esac
  printf '"%s"' "$1"
}

# Runs gimp-console in batch mode with the profile PROFILE, loading each
# Scheme file in order inside one batch command (so that definitions carry
# from one file to the next), then quitting. Before the files, `t-work-dir`
# is defined as $H_WORK and `t-language` as the language GIMP runs in. Everything GIMP prints goes to LOG. Returns the exit
# status of gimp-console, or 124 on timeout.
harness_batch() {
  local profile="$1" log="$2"; shift 2
  local expr file q
  q="$(harness__scheme_string "$H_WORK")" || return 1
  # and t-language, the language GIMP runs in ("en" unless H_LANGUAGE).
  expr="(begin (define t-work-dir $q) (define t-language \"${H_LANGUAGE:-en}\")"
  for file in "$@"; do
    q="$(harness__scheme_string "$file")" || return 1
    expr="$expr (load $q)"
  done
  expr="$expr)"
  if [ "$H_HOST" = 3 ]; then
    # GIMP 3 runs with --quit (see harness_gimp_console).
    harness_gimp_console "$profile" "$log" -b "$expr"
  else
    harness_gimp_console "$profile" "$log" -b "$expr" -b '(gimp-quit 0)'
  fi
}

# Sets the array `env` (in the caller's scope) to the variables that point
# the host at PROFILE: GIMP2_DIRECTORY for 2.10, the throw-away home made by
# harness_profile for GIMP 3 (caches and recent files go there too).
harness__host_env() {
  local profile="$1"
  if [ -n "${H_USER_HOME:-}" ]; then
    # As a user starts GIMP: the default profile of that home, whatever
    # its name for this GIMP.
    env=(-u GIMP2_DIRECTORY -u GIMP3_DIRECTORY -u XDG_CONFIG_HOME -u XDG_CACHE_HOME
         -u XDG_DATA_HOME -u XDG_STATE_HOME HOME="$H_USER_HOME")
  elif [ "$H_HOST" = 3 ]; then
    local home
    home="$(cd "$profile" && pwd).home"
    env=(HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
         XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state")
  else
    env=(GIMP2_DIRECTORY="$profile")
  fi
}

# Runs the host's batch GIMP (gimp-console -i -d -f; gimp-console-3.x -i -d
# -f --quit --batch-interpreter plug-in-script-fu-eval) with the given extra
# arguments, the profile PROFILE, output to LOG and a timeout. Leaves DISPLAY as it is (a runner
# that wants no display unsets it; one that drives a dialog sets it). GIMP
# runs in the C.UTF-8 locale: its messages, which the judge reads, stay
# untranslated, and window titles reach X intact (in the plain C locale GTK
# cannot give X a title with non-Latin-1 characters such as GIMP's dash).
# A runner that tries a language sets H_LOCALE (de_DE.UTF-8) and
# H_LANGUAGE (de) instead, for every GIMP it starts.
# With H_BACKGROUND=1 (also through harness_batch) GIMP starts in the
# background instead, in its own process group that cleanup ends; the call
# sets H_BG_PID and returns 0 at once, and harness_wait_background LOG later
# gives the status this call would have returned.
harness_gimp_console() {
  local profile="$1" log="$2"; shift 2
  local rc env=() cmd=()
  harness__host_env "$profile"
  cmd=("$H_GIMP_CONSOLE" -i -d -f)
  [ "$H_HOST" = 3 ] && cmd+=(--quit --batch-interpreter plug-in-script-fu-eval)
  if [ "${H_BACKGROUND:-0}" = 1 ]; then
    env "${env[@]}" LC_ALL="${H_LOCALE:-C.UTF-8}" LANGUAGE="${H_LANGUAGE:-}" setsid timeout -k 10 "${H_TIMEOUT:-300}" \
      "${cmd[@]}" "$@" </dev/null >"$log" 2>&1 &
    H_BG_PID=$!
    H_BG_TIMEOUT="${H_TIMEOUT:-300}"
    harness_track "$H_BG_PID"
    return 0
  fi
  env "${env[@]}" LC_ALL="${H_LOCALE:-C.UTF-8}" LANGUAGE="${H_LANGUAGE:-}" timeout -k 10 "${H_TIMEOUT:-300}" \
    "${cmd[@]}" "$@" </dev/null >"$log" 2>&1
  rc=$?
  [ "$rc" -eq 124 ] && echo "TIMEOUT after ${H_TIMEOUT:-300} s" >>"$log"
  return "$rc"
}

# Waits for the GIMP that H_BACKGROUND=1 started; returns its exit status,
# 124 on timeout (noted in LOG, as harness_gimp_console does).
harness_wait_background() {
  local log="$1" rc
  wait "$H_BG_PID"
  rc=$?
  [ "$rc" -eq 124 ] && echo "TIMEOUT after $H_BG_TIMEOUT s" >>"$log"
  return "$rc"
}

# harness_poll SECONDS COMMAND...: runs COMMAND every 0.2 s until it
# succeeds (returns 0) or SECONDS (whole seconds) have passed (returns 1).
harness_poll() {
  local limit=$(( $(date +%s%N) + $1 * 1000000000 )); shift
  while :; do
    "$@" && return 0
    [ "$(date +%s%N)" -ge "$limit" ] && return 1
    sleep 0.2
  done
}

# Judges a GIMP log: harness_judge LOG [--expect N] [--plugin NAME]...
#                                      [--status RC]
#   --expect N   at least N cases must have reported (guards the PLAN
#                lines themselves)
#   --plugin P   a CRITICAL message from plug-in P fails the case during
#                which it appears (so do the host's and Script-Fu's own)
#   --status RC  the exit status of the GIMP run (124 = timeout)
# Each "CHECK name kind args..." line is judged by calling the shell
# function check_<kind> args...; its output is shown when it fails.
harness_judge() {
  local log="$1"; shift
  local expect=0 status=0 plugins=() p
  while [ $# -gt 0 ]; do
    case "$1" in
      --expect) expect="$2"; shift 2 ;;
      --plugin) plugins+=("$2"); shift 2 ;;
      --status) status="$2"; shift 2 ;;
      *) echo "harness_judge: unknown option $1" >&2; return 2 ;;
    esac
  done

  local passed=0 failed=0 planned=0 plans=0 problems=()
  local -A seen=()
  local line body name kind rest out critical=""
  # CRITICAL messages of the host, of Script-Fu and of the named plug-ins
  # mean a call went wrong even when the case's own checks passed. A case
  # reports when it ends, so such a message belongs to the next case line.
  # GIMP 3's own process calls itself "gimp".
  local who="gimp-console[^:]*|script-fu"
  [ "$H_HOST" = 3 ] && who="$who|gimp"
  for p in "${plugins[@]}"; do who="$who|$p"; done
  local critical_re="^(\\(($who):[0-9]+\\)|($who)): [A-Za-z0-9_-]*-CRITICAL"
  # GIMP 3.0.4 prints this critical at every exit, with or without our
  # plug-ins: once the batch command has ended it is the host's noise.
  local exit_noise_re="^\\(gimp:[0-9]+\\): GLib-GObject-CRITICAL .*g_object_unref: assertion 'G_IS_OBJECT \\(object\\)' failed"
  # GIMP 3.2's Script-Fu prints this for a call given an empty vector of
  # drawables, before the call; the call still goes to the plug-in with no
  # drawable, and what the plug-in answers is the case's to judge.
  local empty_drawables_re="^\\(script-fu:[0-9]+\\): GLib-GObject-CRITICAL .* of type 'GimpCoreObjectArray' is invalid or out of range for property 'drawables' of type 'GimpCoreObjectArray'$"
  # libgimp's note about a stray image, which a GIMP 3 plug-in writes as it
  # exits, has no newline at its end, and the plug-in's exit runs beside the
  # host's next messages: on a loaded machine a case's report line can come
  # right after the note, on the same line. The note is noise; what follows
  # it is read as a line of its own.
  local stray_re='^INFO: a stray [a-z]+ seems to have been left around by a plug-in: "[^"]*"(.*)$'
  local batch_ended=0
  while IFS= read -r line; do
    while [[ "$line" =~ $stray_re ]]; do line="${BASH_REMATCH[1]}"; done
    case "$line" in
      "batch command executed successfully"*|"batch command experienced an execution error"*)
        batch_ended=1 ;;
    esac
    if [[ "$line" =~ $critical_re ]]; then
      if [ "$H_HOST" = 3 ] && [ "$batch_ended" = 1 ] && [[ "$line" =~ $exit_noise_re ]]; then
        continue
      fi
      [ "$H_HOST" = 3 ] && [[ "$line" =~ $empty_drawables_re ]] && continue
      [ -z "$critical" ] && critical="$line"
      continue
    fi
    # In a language (H_LANGUAGE) GIMP translates the message's kind:
    # "script-fu-Warnung: " in German.
    case "$line" in
      "script-fu-Warning: "*) body="${line#script-fu-Warning: }" ;;
      script-fu-*": "*)
        [ -n "${H_LANGUAGE:-}" ] && [[ "${line%%: *}" != *" "* ]] || continue
        body="${line#*: }" ;;
      *) continue ;;
    esac
    case "$body" in
      "PLAN "*)
        planned=$((planned + ${body#PLAN }))
        plans=$((plans + 1))
        continue ;;
      "PASS "*|"FAIL "*|"CHECK "*) ;;
      *) continue ;;
    esac
    rest="${body#* }"
    name="${rest%%[: ]*}"
    if [ -n "${seen[$name]:-}" ]; then
      problems+=("case name $name reported twice")
    fi
    seen[$name]=1
    if [ -n "$critical" ]; then
      echo "FAIL $name: during this case: $critical"
      failed=$((failed + 1)); critical=""
      continue
    fi
    case "$body" in
      "PASS "*)
        echo "PASS $name"; passed=$((passed + 1)) ;;
      "FAIL "*)
        echo "FAIL ${rest}"; failed=$((failed + 1)) ;;
      "CHECK "*)
        rest="${rest#"$name"}"; rest="${rest# }"
        kind="${rest%% *}"
        [ "$kind" = "$rest" ] && rest="" || rest="${rest#* }"
        if [[ ! "$kind" =~ ^[a-z_]+$ ]] || ! declare -F "check_$kind" >/dev/null; then
          echo "FAIL $name: no check named '$kind'"; failed=$((failed + 1))
          continue
        fi
        # The arguments are words without spaces; split them on purpose.
        # shellcheck disable=SC2086
        if out="$( (cd "$H_WORK" && "check_$kind" $rest) 2>&1 )"; then
          echo "PASS $name"; passed=$((passed + 1))
        else
          echo "FAIL $name: check $kind $rest"
          [ -n "$out" ] && printf '%s\n' "$out" | sed 's/^/    /'
          failed=$((failed + 1))
        fi ;;
    esac
  done <"$log"

  local reported=$((passed + failed))
  [ "$status" -eq 124 ] && problems+=("GIMP timed out")
  [ "$status" -ne 0 ] && [ "$status" -ne 124 ] && problems+=("$H_GIMP_CONSOLE exited with $status")
  [ "$plans" -eq 0 ] && problems+=("no PLAN line: the case files did not start")
  [ "$reported" -lt "$planned" ] &&
    problems+=("$((planned - reported)) of $planned planned cases did not report")
  [ "$reported" -lt "$expect" ] &&
    problems+=("only $reported cases reported, $expect expected")
  grep -q "batch command experienced an execution error" "$log" &&
    problems+=("a batch command failed: $(grep -A2 'batch command experienced' "$log" | tr '\n' ' ')")
  grep -q "batch command executed successfully" "$log" ||
    problems+=("the batch command did not complete")
  grep -q "Plug-in crashed" "$log" &&
    problems+=("the host reports: $(grep -m1 'Plug-in crashed' "$log")")
  [ -n "$critical" ] && problems+=("after the last case: $critical")

  for p in "${problems[@]}"; do echo "FAIL harness: $p"; done
  if [ ${#problems[@]} -gt 0 ] || [ "$failed" -gt 0 ]; then
    echo "---- GIMP output (blank lines dropped) ----"
    grep -Ev '^[[:space:]]*$|^script-fu-Warning: (PLAN|PASS|FAIL|CHECK) ' "$log" | tail -n 60
    echo "----"
  fi
  local missing=0
  [ "$planned" -gt "$reported" ] && missing=$((planned - reported))
  [ "$expect" -gt "$reported" ] && [ $((expect - reported)) -gt "$missing" ] &&
    missing=$((expect - reported))
  failed=$((failed + missing))
  [ ${#problems[@]} -gt 0 ] && [ "$failed" -eq 0 ] && failed=1
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# --- a running GIMP with a display, driven through the Script-Fu server ----
#
# harness_gimp_gui PROFILE LOG PORT starts the full GIMP (windows, undo
# history; DISPLAY must be set, e.g. under xvfb-run) with the Script-Fu
# server listening on 127.0.0.1:PORT, in its own process group that cleanup
# ends. harness_sf PORT EXPR then evaluates EXPR in it, printing what the
# evaluation printed followed by its value.

# A TCP port on 127.0.0.1 that nothing listens on at the moment.
harness_free_port() {
  local port i
  for i in 1 2 3 4 5 6 7 8 9 10; do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

# Sets H_GUI_PID. Returns once the server accepts connections, or non-zero
# when GIMP exits or WAIT seconds (default 180: a first start queries every
# plug-in) pass first.
harness_gimp_gui() {
  local profile="$1" log="$2" port="$3" wait="${4:-180}"
  local env=() extra=()
  harness__host_env "$profile"
  [ "$H_HOST" = 3 ] && extra=(--batch-interpreter plug-in-script-fu-eval)
  env "${env[@]}" LC_ALL="${H_LOCALE:-C.UTF-8}" LANGUAGE="${H_LANGUAGE:-}" \
    setsid "$H_GIMP_GUI" --new-instance -d -f -s --console-messages "${extra[@]}" \
    -b "(plug-in-script-fu-server RUN-NONINTERACTIVE \"127.0.0.1\" $port \"$H_WORK/sf-server.log\")" \
    </dev/null >"$log" 2>&1 &
  H_GUI_PID=$!
  harness_track "$H_GUI_PID"
  local start=$SECONDS
  while [ $((SECONDS - start)) -lt "$wait" ]; do
    if ! kill -0 "$H_GUI_PID" 2>/dev/null; then
      echo "harness: GIMP exited before its Script-Fu server came up" >&2
      return 1
    fi
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      return 0
    fi
    sleep 0.5
  done
  echo "harness: no Script-Fu server on port $port after $wait s" >&2
  return 1
}

# harness_sf PORT EXPR: one request of the Script-Fu server protocol (send
# 'G', the length in two bytes big-endian, the text; receive 'G', an error
# byte, the length, the text). Prints the reply; returns 0 on success, 1 when
# the evaluation failed, 2 when the exchange itself failed. Each read is
# bounded by H_SF_TIMEOUT seconds (default 60).
harness_sf() {
  local port="$1" expr="$2" n header t="${H_SF_TIMEOUT:-60}"
  n="$(LC_ALL=C; printf '%s' "${#expr}")"
  if [ "$n" -gt 65535 ]; then
    echo "harness_sf: request longer than 65535 bytes" >&2
    return 2
  fi
  exec {fd}<>"/dev/tcp/127.0.0.1/$port" || return 2
  # shellcheck disable=SC2059
  printf "G\\x$(printf %02x $((n >> 8)))\\x$(printf %02x $((n & 255)))%s" "$expr" >&"$fd"
  header="$(timeout "$t" dd bs=4 count=1 iflag=fullblock status=none <&"$fd" | od -An -tu1)"
  # shellcheck disable=SC2086
  set -- $header
  if [ $# -ne 4 ] || [ "$1" -ne 71 ]; then
    exec {fd}>&-
    echo "harness_sf: no reply to: $expr" >&2
    return 2
  fi
  local error="$2" len=$(($3 * 256 + $4))
  if [ "$len" -gt 0 ]; then
    timeout "$t" dd bs="$len" count=1 iflag=fullblock status=none <&"$fd"
  fi
  exec {fd}>&-
  [ "$error" -eq 0 ] || return 1
}

# harness_find_window REGEX [SECONDS]: prints the ID of a visible window
# whose title matches the extended regular expression, waiting up to SECONDS
# (default 20) for one to appear. Titles are read as xdotool getwindowname
# gives them (the UTF-8 title where there is one).
harness_find_window() {
  local pattern="$1" wait="${2:-20}" start=$SECONDS w
  while :; do
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      if xdotool getwindowname "$w" 2>/dev/null | grep -Eq -- "$pattern"; then
        echo "$w"
        return 0
      fi
    done
    [ $((SECONDS - start)) -ge "$wait" ] && return 1
    sleep 0.5
  done
}

# Asks the GIMP started by harness_gimp_gui to quit without saving and waits
# up to 30 s for it; cleanup ends whatever is left.
harness_gimp_gui_quit() {
  local port="$1" i
  H_SF_TIMEOUT=5 harness_sf "$port" "(gimp-quit 1)" >/dev/null 2>&1
  for i in $(seq 1 60); do
    kill -0 "$H_GUI_PID" 2>/dev/null || return 0
    sleep 0.5
  done
  return 1
}

# harness_gegl_module PROFILE MODULE...: makes GEGL operation modules (.so)
# visible to GIMP 3 with the profile PROFILE, where a user install puts
# them: $XDG_DATA_HOME/gegl-0.4/plug-ins/ of the throw-away home that
# harness_profile made. (GIMP 2.10 loads them from the same place.)
harness_gegl_module() {
  local profile="$1"; shift
  local home mod
  home="$(cd "$profile" && pwd).home"
  for mod in "$@"; do
    if [ ! -f "$mod" ]; then
      echo "harness: GEGL module $mod is missing" >&2
      return 1
    fi
    install -D -m 644 "$mod" "$home/.local/share/gegl-0.4/plug-ins/$(basename "$mod")" || return 1
    # The module's message catalogues, beside it as installed.
    if [ -d "$(dirname "$mod")/vex-blenvex-locale" ]; then
      cp -R "$(dirname "$mod")/vex-blenvex-locale" "$home/.local/share/gegl-0.4/plug-ins/" || return 1
    fi
  done
}
