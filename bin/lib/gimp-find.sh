# SPDX-License-Identifier: GPL-3.0-or-later
# Finds the GIMP that is installed, rather than assuming one: its batch
# program (gimp-console), its program with windows (gimp), its version, and
# the name of its profile folder (~/.config/GIMP/NAME), which is the
# version's first two numbers: 2.10, 3.0, 3.2. The front-ends, the demo,
# the install targets, the tests and the benchmarks all ask here.
#
# Program names do not tell the version: GIMP 3.0 installs
# gimp-console-3.0, GIMP 3.2 gimp-console-3.2, and both add gimp-console-3
# and gimp-console, which on Debian 12 is GIMP 2.10. So every candidate on
# PATH is asked (PROGRAM --version, which starts no GIMP), and only its
# answer counts. Where several GIMPs of one major version are installed, the
# one whose version matches the libgimp development files (pkg-config) is
# taken, since the plug-ins are built against those; else the newest.
#
# Source it (bash) and call:
#   gf_find [MAJOR]      GF_MAJOR (2 or 3), GF_VERSION (3.2.6), GF_SERIES
#                        (3.2: the profile's name), GF_CONSOLE and GF_GUI
#                        (paths; GF_GUI is empty when no window program of
#                        the same version is there). Without MAJOR: the
#                        major of the GIMP that gimp-console is, else 3,
#                        else 2. Fails, setting nothing, when none is found.
#   gf_profile_series MAJOR   REPLY: the profile's name for the GIMP of
#                        MAJOR, from the GIMP itself or, when none is
#                        installed, from its libgimp (pkg-config).
#   gf_version PROGRAM   REPLY: the version PROGRAM --version states.
#   gf_series VERSION    REPLY: the profile's name for VERSION.
#   gf_batch_gimp        the GIMP a batch run uses: GIMP_CONSOLE when it
#                        names a program, else gf_find's; sets GF_CONSOLE,
#                        GF_MAJOR and GF_SERIES, or fails with REPLY saying why.
#   gf_plugin_search_path GIVEN ROOT   the folders searched for a plug-in
#                        for the GIMP of GF_MAJOR, one a line.
#   gf_find_plugin NAME GIVEN ROOT   REPLY: the plug-in program NAME for that
#                        GIMP; else fails with the lines saying where it
#                        looked on stderr.
# Or run it: gimp-find.sh [--major N] FIELD...  prints each FIELD (major,
# version, series, console, gui, profile) on a line of its own, where
# profile is gf_profile_series's answer (N is then required).
#   gimp-find.sh --batch NAME GIVEN ROOT   the batch GIMP and the plug-in
# NAME for it, for the batch commands: five lines (console, major, series,
# the plug-in, and the host's plug-in folder that holds Script-Fu, or an
# empty line); on failure the reason on stderr and exit status 2.
#
# shellcheck shell=bash

# The answers so far, by program path ("" for one that is not GIMP): each
# program is asked once in a process, however often it is looked for.
declare -gA GF__ANSWERS=()

# gf_version PROGRAM: REPLY is the version that PROGRAM --version states
# ("GNU Image Manipulation Program version 3.2.6"). A program that is not
# GIMP, or says nothing within the limit, fails.
gf_version() {
  local said
  if [ -z "${GF__ANSWERS[$1]+asked}" ]; then
    said="$(LC_ALL=C timeout -k 5 30 "$1" --version </dev/null 2>/dev/null)"
    GF__ANSWERS[$1]=""
    [[ $said =~ Manipulation\ Program\ version\ ([0-9]+\.[0-9]+(\.[0-9]+)*) ]] &&
      GF__ANSWERS[$1]="${BASH_REMATCH[1]}"
  fi
  REPLY="${GF__ANSWERS[$1]}"
  [ -n "$REPLY" ]
}

# gf_series VERSION: REPLY is the profile folder's name, the version's
# major and minor numbers.
gf_series() {
  [[ $1 =~ ^([0-9]+\.[0-9]+) ]] || { REPLY=""; return 1; }
  REPLY="${BASH_REMATCH[1]}"
}

# Succeeds when version $1 is newer than version $2 (numbers compared one
# by one; a missing one counts as 0).
gf__newer() {
  local -a a b
  local i
  IFS=. read -r -a a <<<"$1"
  IFS=. read -r -a b <<<"$2"
  for ((i = 0; i < ${#a[@]} || i < ${#b[@]}; i++)); do
    ((10#${a[i]:-0} > 10#${b[i]:-0})) && return 0
    ((10#${a[i]:-0} < 10#${b[i]:-0})) && return 1
  done
  return 1
}

# The files on PATH that may be GIMP of MAJOR, of the kind console or gui,
# one a line in PATH order, the names with a version first in each folder:
# gimp-console-3.2, gimp-console-3, gimp-console (or gimp-3.2, gimp-3,
# gimp).
gf__candidates() {
  local stem=gimp major="$2" dir f base
  [ "$1" = console ] && stem=gimp-console
  local -a dirs
  IFS=: read -r -a dirs <<<"$PATH"
  for dir in "${dirs[@]}"; do
    for f in "${dir:-.}/$stem-$major".[0-9]* "${dir:-.}/$stem-$major" "${dir:-.}/$stem"; do
      base="${f##*/}"
      [[ $base =~ ^$stem(-$major(\.[0-9]+)?)?$ ]] || continue
      [ -f "$f" ] && [ -x "$f" ] && printf '%s\n' "$f"
    done
  done
}

# The version of libgimp's development files for MAJOR, in REPLY (empty
# when there are none).
gf__libgimp_version() {
  local module=gimp-2.0
  [ "$1" = 3 ] && module=gimp-3.0
  REPLY="$(pkg-config --modversion "$module" 2>/dev/null)"
}

# gf__pick KIND MAJOR [SERIES]: the GIMP program of KIND for MAJOR, its
# path in REPLY and its version in GF__PICKED_VERSION. With SERIES, one of
# that series when there is one; otherwise the newest, the first on PATH
# among equals. Each program is asked once, however many names lead to it.
gf__pick() {
  local kind="$1" major="$2" want="${3:-}" f real best="" best_version="" v
  local -A seen=()
  while IFS= read -r f; do
    real="$(readlink -f -- "$f")" || continue
    [ -z "${seen[$real]:-}" ] || continue
    seen[$real]=1
    gf_version "$f" || continue
    v="$REPLY"
    [ "${v%%.*}" = "$major" ] || continue
    if [ -n "$want" ]; then
      gf_series "$v"
      if [ "$REPLY" = "$want" ]; then best="$f" best_version="$v"; break; fi
    fi
    if [ -z "$best" ] || gf__newer "$v" "$best_version"; then
      best="$f" best_version="$v"
    fi
  done < <(gf__candidates "$kind" "$major")
  REPLY="$best" GF__PICKED_VERSION="$best_version"
  [ -n "$best" ]
}

gf_find() {
  local major="${1:-}" want console version gui=""
  if [ -z "$major" ]; then
    # The GIMP that the plain name stands for, when it is one.
    if command -v gimp-console >/dev/null 2>&1 && gf_version "$(command -v gimp-console)"; then
      major="${REPLY%%.*}"
    fi
    if [ "$major" != 2 ] && [ "$major" != 3 ]; then
      major=3
      gf__pick console 3 || major=2
    fi
  fi
  gf__libgimp_version "$major"
  want=""
  [ -n "$REPLY" ] && gf_series "$REPLY" && want="$REPLY"
  gf__pick console "$major" "$want" || return 1
  console="$REPLY" version="$GF__PICKED_VERSION"
  gf_series "$version"
  want="$REPLY"
  # The program with windows must be the same GIMP: it shares the profile.
  if gf__pick gui "$major" "$want" && [ "$GF__PICKED_VERSION" = "$version" ]; then
    gui="$REPLY"
  fi
  GF_MAJOR="$major" GF_VERSION="$version" GF_SERIES="$want"
  GF_CONSOLE="$console" GF_GUI="$gui"
}

gf_profile_series() {
  if gf_find "$1"; then
    REPLY="$GF_SERIES"
    return 0
  fi
  gf__libgimp_version "$1"
  [ -n "$REPLY" ] && gf_series "$REPLY"
}


# --- the GIMP of a batch run and its plug-ins ------------------------------

gf_batch_gimp() {
  GF_SERIES=""
  if [ -n "${GIMP_CONSOLE:-}" ] && command -v "$GIMP_CONSOLE" >/dev/null 2>&1; then
    local console
    console="$(command -v "$GIMP_CONSOLE")"
    gf__console_major "$console" || return 1
    GF_CONSOLE="$console"
    return 0
  fi
  gf_find && return 0
  REPLY="gimp-console not found: install GIMP 2.10 or 3 (Debian: apt-get install gimp), or name it in GIMP_CONSOLE"
  return 1
}

# Which GIMP the program $1 named in GIMP_CONSOLE is, in GF_MAJOR: 2
# (2.10) or 3, and its profile's name in GF_SERIES. Their batch command
# lines, profiles, plug-ins and Script-Fu calls differ. Such a program may
# be a wrapper that starts GIMP, so it is asked last: first its own name,
# when that holds the version (gimp-console-3.2, or a link to it), then the
# one GIMP this system has; only with both installed is the program itself
# asked, with a limit, since a wrapper may never answer.
gf__console_major() {
  local name majors=() series=""
  name="$(readlink -f -- "$1" 2>/dev/null)"
  name="${name##*/}"
  if [[ $name =~ ^gimp(-console)?-([23])(\.[0-9]+)?$ ]]; then
    majors=("${BASH_REMATCH[2]}")
    [ -n "${BASH_REMATCH[3]}" ] && series="${BASH_REMATCH[2]}${BASH_REMATCH[3]}"
  else
    gf_find 2 && majors+=(2)
    gf_find 3 && majors+=(3)
    if [ ${#majors[@]} -ne 1 ] && gf_version "$1"; then
      majors=("${REPLY%%.*}")
      gf_series "$REPLY"
      series="$REPLY"
    fi
  fi
  if [ ${#majors[@]} -ne 1 ] || [[ ${majors[0]} != [23] ]]; then
    REPLY="cannot tell whether $1 is GIMP 2.10 or GIMP 3: its name has no version and '--version' did not say"
    return 1
  fi
  # The profile's name, where nothing more exact is known: that of the
  # GIMP of this major that is installed.
  if [ -z "$series" ] && gf_profile_series "${majors[0]}"; then
    series="$REPLY"
  fi
  GF_MAJOR="${majors[0]}" GF_SERIES="$series"
}

# The host's own plug-in folders for the GIMP of major $1; pkg-config knows
# it when the libgimp development package is there, otherwise the usual
# places are tried.
gf_system_plugin_dirs() {
  local d api=2.0
  [ "$1" = 3 ] && api=3.0
  d="$(pkg-config --variable=gimplibdir "gimp-$api" 2>/dev/null)"
  [ -n "$d" ] && printf '%s\n' "$d/plug-ins"
  for d in /usr/lib/*/gimp/"$api"/plug-ins /usr/lib/gimp/"$api"/plug-ins \
           /usr/local/lib/*/gimp/"$api"/plug-ins /usr/local/lib/gimp/"$api"/plug-ins; do
    [[ $d == *'*'* ]] || printf '%s\n' "$d"
  done
}

# The folders searched for the plug-ins, in order: GIVEN (--plugins DIR)
# or else $GIMP_BATCH_PLUGINS, which are the only place looked at when
# given; otherwise the build folder of the source tree ROOT (when run from
# one), the user's GIMP plug-in folder and the host's, each for the GIMP of
# GF_MAJOR and GF_SERIES.
gf_plugin_search_path() {
  local given="$1" root="$2" config="${XDG_CONFIG_HOME:-$HOME/.config}/GIMP"
  if [ -n "$given" ]; then
    printf '%s\n' "$given"
    return
  fi
  if [ -n "${GIMP_BATCH_PLUGINS:-}" ]; then
    printf '%s\n' "$GIMP_BATCH_PLUGINS"
    return
  fi
  if [ "$GF_MAJOR" = 3 ]; then
    [ -z "$root" ] || printf '%s\n' "$root/build/plugins-gimp3"
  else
    [ -z "$root" ] || printf '%s\n' "$root/build/plugins"
  fi
  [ -z "$GF_SERIES" ] || printf '%s\n' "$config/$GF_SERIES/plug-ins"
  gf_system_plugin_dirs "$GF_MAJOR"
}

# Which GIMP a plug-in program is built for, in REPLY: 2 or 3 by the libgimp
# it links, or empty when that cannot be seen (a script, say).
gf__plugin_major() {
  local LC_ALL=C
  if grep -q 'libgimp-3\.0\.so' -- "$1" 2>/dev/null; then
    REPLY=3
  elif grep -q 'libgimp-2\.0\.so' -- "$1" 2>/dev/null; then
    REPLY=2
  else
    REPLY=""
  fi
}

# A plug-in may sit in the folder itself or, as GIMP also accepts, in a
# sub-folder of its own name. One built for the other GIMP is passed over,
# and named if nothing else is found.
gf_find_plugin() {
  local name="$1" dir c tried=() other=() version_name=2.10
  local -A seen=()
  [ "$GF_MAJOR" = 3 ] && version_name=3
  while IFS= read -r dir; do
    [ -z "${seen[$dir]:-}" ] || continue
    seen[$dir]=1
    for c in "$dir/$name" "$dir/$name/$name"; do
      if [ -f "$c" ] && [ -x "$c" ]; then
        gf__plugin_major "$c"
        if [ -n "$REPLY" ] && [ "$REPLY" != "$GF_MAJOR" ]; then
          other+=("$c (for GIMP $([ "$REPLY" = 3 ] && echo 3 || echo 2.10))")
          continue
        fi
        REPLY="$c"
        return 0
      fi
    done
    tried+=("$dir")
  done < <(gf_plugin_search_path "$2" "$3")
  echo "plug-in '$name' not found for GIMP $version_name; looked in:" >&2
  printf '  %s\n' "${tried[@]}" >&2
  [ ${#other[@]} -eq 0 ] || printf '  passed over, built for the other GIMP: %s\n' "${other[@]}" >&2
  echo "build it (make build), install it (make install-user), or name its folder with --plugins DIR" >&2
  return 1
}

gf__batch_main() {
  local plugin host="" d
  if ! gf_batch_gimp; then
    printf '%s\n' "$REPLY" >&2
    return 2
  fi
  gf_find_plugin "$1" "${2:-}" "${3:-}" || return 2
  plugin="$REPLY"
  while IFS= read -r d; do
    if [ -x "$d/script-fu/script-fu" ]; then host="$d"; break; fi
  done < <(gf_system_plugin_dirs "$GF_MAJOR")
  printf '%s\n' "$GF_CONSOLE" "$GF_MAJOR" "$GF_SERIES" "$plugin" "$host"
}

# Run as a program: prints the fields asked for.
gf__main() {
  local major="" field
  if [ "${1:-}" = --batch ]; then
    shift
    gf__batch_main "$@"
    return
  fi
  if [ "${1:-}" = --major ]; then major="${2:-}"; shift 2; fi
  [ $# -gt 0 ] || { echo "usage: gimp-find.sh [--major 2|3] major|version|series|console|gui|profile..." >&2; return 2; }
  if [ "$*" = profile ]; then
    [ -n "$major" ] || { echo "gimp-find.sh: profile needs --major" >&2; return 2; }
    gf_profile_series "$major" || { echo "gimp-find.sh: no GIMP $major and no libgimp for it" >&2; return 1; }
    printf '%s\n' "$REPLY"
    return 0
  fi
  if ! gf_find "$major"; then
    echo "gimp-find.sh: no GIMP${major:+ $major} found on PATH (a gimp-console that says its version)" >&2
    return 1
  fi
  for field in "$@"; do
    case "$field" in
      major) printf '%s\n' "$GF_MAJOR" ;;
      version) printf '%s\n' "$GF_VERSION" ;;
      series) printf '%s\n' "$GF_SERIES" ;;
      console) printf '%s\n' "$GF_CONSOLE" ;;
      gui) printf '%s\n' "$GF_GUI" ;;
      *) echo "gimp-find.sh: unknown field '$field'" >&2; return 2 ;;
    esac
  done
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  gf__main "$@"
  exit
fi
