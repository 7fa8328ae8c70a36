# SPDX-License-Identifier: GPL-3.0-or-later
# Bash helpers for the packaging tests: a work directory that goes away, an
# environment that cannot reach the real HOME or a caller's DESTDIR, the
# project's make targets run without rebuilding, and checks that report
# every failure before the script exits.
#
#   source "$(dirname "$0")/lib.sh"
#   pk_init                     # $PK_WORK, cleanup trap, HOME=$PK_WORK/home
#   pk_expect "what" COMMAND... # a check: COMMAND must succeed
#   pk_expect_eq EXPECTED ACTUAL "what"
#   pk_finish                   # "N passed, M failed", status

# The work folder, cleanup, isolation and the count are the shared test
# library's (tests/lib/testlib.sh); these are the packaging tests' names
# for them.
# shellcheck source=../lib/testlib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/testlib.sh"
PK_WORK=""

# Makes $PK_WORK, to be removed at exit, and isolates the environment in it.
pk_init() {
  TL_KEEP="${TL_KEEP:-${PK_KEEP:-0}}"
  tl_init packaging-test || exit 1
  PK_WORK="$TL_WORK"
  pk_isolate "$PK_WORK"
}

# pk_isolate DIR: points HOME into DIR and drops the XDG folders, so that
# nothing the tests run (make install-user, GIMP) can write into the real
# home; drops a caller's DESTDIR and make flags too (tl_isolate).
pk_isolate() {
  tl_isolate "$1"
  # The front-ends tried here use the engine installed beside them.
  unset VEX_ENGINE VEX_ENGINE_PROGRAM GIMP_BATCH_PLUGINS
  # Listings are compared after sorting: one order for all.
  export LC_ALL=C
}

pk_fail() { tl_fail "$*"; }

# pk_expect_eq EXPECTED ACTUAL WHAT
pk_expect_eq() { tl_check_eq "$3" "$1" "$2"; }

# pk_expect WHAT COMMAND...: COMMAND must succeed.
pk_expect() { tl_check "$@"; }

pk_finish() { tl_finish; }

# pk_make SOURCE_DIR BUILD_DIR TARGET [VAR=VALUE...]: runs one of the
# project's make targets against an existing build, without configuring or
# building again (-o plugins: the plug-ins are taken as they are). Output
# goes to $PK_WORK/make.log, shown when the target fails.
pk_make() {
  local src="$1" build="$2" target="$3"; shift 3
  if ! make -C "$src" -o plugins "$target" BUILD="$build" "$@" >"$PK_WORK/make.log" 2>&1; then
    echo "make $target failed:"
    sed 's/^/    /' "$PK_WORK/make.log"
    return 1
  fi
}

# pk_tree DIR: every entry below DIR, one per line, as "MODE TYPE PATH",
# with a checksum for files, sorted: two trees are the same when their
# listings are.
pk_tree() {
  (cd "$1" && find . -mindepth 1 -printf '%m %y %P\n' | sort -k3 | while read -r mode type path; do
    if [ "$type" = f ]; then
      echo "$mode $type $path $(md5sum <"$path" | cut -c1-12)"
    else
      echo "$mode $type $path"
    fi
  done)
}

# pk_make_deb BUILD_DIR OUT_DIR: makes the Debian package from the build's
# CPack configuration into OUT_DIR and prints its path.
pk_make_deb() {
  local build="$1" out="$2" debs
  mkdir -p "$out"
  # Under a strict umask, as a packager may have: the package must still
  # carry folders that every user can enter.
  if ! (umask 077 && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1); then
    echo "cpack failed:" >&2
    sed 's/^/    /' "$out/cpack.log" >&2
    return 1
  fi
  debs=("$out"/*.deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "cpack made ${#debs[@]} packages in $out: ${debs[*]}" >&2
    return 1
  fi
  echo "${debs[0]}"
}

# pk_is_plugin_program FILE: FILE runs, and is a libgimp plug-in program
# (started outside GIMP, gimp_main says so instead of doing anything).
pk_is_plugin_program() {
  local out
  out="$("$1" 2>&1 </dev/null)"
  case "$out" in
    *"is a GIMP plug-in and must be run by GIMP to be used"*) return 0 ;;
  esac
  echo "    $1 said: $out"
  return 1
}

# pk_command_files SOURCE_DIR [MAN_SUFFIX]: the commands' set as installed
# below a command prefix, one "MODE PATH" per line, sorted by path: the two
# commands in bin/ runnable (755); the GIMP finder in the private folder,
# the man pages (NAME.1, with MAN_SUFFIX such as .gz after it) and the bash
# completions readable (644).
pk_command_files() {
  local c private=libexec/metrivex-blenvex
  {
    for c in blenvex-files metrivex-area; do
      echo "755 bin/$c"
      echo "644 share/man/man1/$c.1${2:-}"
      echo "644 share/bash-completion/completions/$c"
    done
    echo "644 $private/gimp-find.sh"
  } | sort -k2
}

# pk_command_folders: the folders of that set, one "755 PATH" per line.
pk_command_folders() {
  printf '755 %s\n' bin libexec libexec/metrivex-blenvex share share/man share/man/man1 \
    share/bash-completion share/bash-completion/completions | sort -k2
}

# pk_try_frontends PREFIX SOURCE_DIR WHAT: the commands installed below
# PREFIX work with the engine installed beside them: metrivex-area measures
# the map sample (27045 pixels of #ff0000 at 150 dpi, 1:50000: 1938705 m^2)
# and blenvex-files writes a smoothed sailboat.
pk_try_frontends() {
  local prefix="$1" src="$2" what="$3" out="$PK_WORK/frontends-out"
  rm -rf "$out"
  pk_expect_eq "$src/samples/map-sheet.png: 1938705 m^2" \
    "$("$prefix/bin/metrivex-area" --dpi 150 --scale 50000 --colour '#ff0000' \
        "$src/samples/map-sheet.png" 2>"$PK_WORK/frontends.log")" \
    "$what: the installed metrivex-area measures the map sample" ||
    sed 's/^/    /' "$PK_WORK/frontends.log"
  "$prefix/bin/blenvex-files" --out "$out" "$src/samples/sailboat.png" >"$PK_WORK/frontends.log" 2>&1
  pk_expect "$what: the installed blenvex-files smooths the sailboat (status $?)" \
    test "$(head -c 8 "$out/sailboat.png" 2>/dev/null | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ||
    sed 's/^/    /' "$PK_WORK/frontends.log"
}

# pk_is_gegl_module FILE: GEGL's gegl tool, given FILE alone as its module
# folder's content (GEGL_PATH), knows the operation vex:blenvex.
pk_is_gegl_module() {
  local dir status
  dir="$(mktemp -d "$PK_WORK/gegl-path.XXXXXX")" || return 1
  cp "$1" "$dir/" && GEGL_PATH="$dir" gegl --exists vex:blenvex >/dev/null 2>&1
  status=$?
  rm -rf "$dir"
  [ "$status" -eq 0 ] || echo "    gegl does not know vex:blenvex from $1"
  return "$status"
}

# pk_try_commands PREFIX VERSION WHAT [ENV...]: with PREFIX/bin on PATH
# (and ENV, such as XDG_DATA_DIRS for bash-completion, set), each command is
# found by name, prints the version, has its man page found by man (from
# PATH, as man-db maps bin/ to share/man), and gets its bash completion
# loaded by bash-completion on demand, which completes its options and the
# engines after --engine. Also: a link to a command, elsewhere, works.
pk_try_commands() {
  local prefix="$1" version="$2" what="$3" c fn out
  shift 3
  local -a run=(env -u MANPATH -u BASH_COMPLETION_USER_DIR PATH="$prefix/bin:/usr/bin:/bin" "$@")
  for c in blenvex-files metrivex-area; do
    pk_expect_eq "$prefix/bin/$c" "$("${run[@]}" bash -c "command -v $c")" "$what: $c is found on PATH"
    pk_expect_eq "$c (metrivex-blenvex) $version" "$("${run[@]}" "$c" --version 2>&1 | head -n 1)" \
      "$what: $c --version"
    pk_expect "$what: man finds the page of $c in $prefix/share/man/man1" \
      grep -qx "$prefix/share/man/man1/$c\.1\(\.gz\)\?" <<<"$("${run[@]}" man -w "$c" 2>&1)"
    out="$("${run[@]}" MANWIDTH=200 man -P cat "$c" 2>/dev/null)"
    pk_expect "$what: man $c shows its NAME line and the --version option" \
      grep -q "^ *$c - " <<<"$out"
    pk_expect "$what: man $c documents --version" grep -q -- '--version' <<<"$out"
    fn="_${c//-/_}"
    out="$("${run[@]}" bash --norc --noprofile -c '
      source /usr/share/bash-completion/bash_completion || exit 1
      loader="$(complete -p -D | sed -n "s/.* -F \([^ ]*\) .*/\1/p")"
      "$loader" "$1" "" "$1" >/dev/null 2>&1
      complete -p "$1" || exit 1
      COMP_WORDS=("$1" --vers); COMP_CWORD=1; COMPREPLY=(); '"$fn"'; echo "${COMPREPLY[*]}"
      COMP_WORDS=("$1" --engine ""); COMP_CWORD=2; COMPREPLY=(); '"$fn"'; echo "${COMPREPLY[*]}"
    ' bash "$c" 2>&1)"
    pk_expect_eq "$(printf '%s\n' "complete -o filenames -F $fn $c" --version "direct gimp")" "$out" \
      "$what: bash-completion loads the completion of $c from $prefix and completes with it"
  done
  mkdir -p "$PK_WORK/links"
  ln -sfn "$prefix/bin/metrivex-area" "$PK_WORK/links/area"
  pk_expect_eq "$(printf '%s\n' "area (metrivex-blenvex) $version")" \
    "$("$PK_WORK/links/area" --version 2>&1 | head -n 1)" \
    "$what: a link to metrivex-area elsewhere finds the library it belongs with"
}
