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
# Or run it: gimp-find.sh [--major N] FIELD...  prints each FIELD (major,
# version, series, console, gui, profile) on a line of its own, where
# profile is gf_profile_series's answer (N is then required).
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

# Run as a program: prints the fields asked for.
gf__main() {
  local major="" field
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
