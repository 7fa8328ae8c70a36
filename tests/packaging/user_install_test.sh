#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `make install-user` and `make uninstall-user` in a home of their own: the
# two programs land in the GIMP profile as plug-ins/NAME/NAME, the commands
# blenvex-files and metrivex-area in ~/.local (bin/, man pages, bash
# completion, their engine and library in libexec/metrivex-blenvex), where
# they work by name with ~/.local/bin on PATH, with --version, man and
# completion, and a note says when ~/.local/bin is not on PATH; uninstalling
# leaves the home exactly as it was, in a profile GIMP has already filled
# and in one the install had to make. Also: XDG_CONFIG_HOME, DESTDIR
# staging, files of the user's own, an older single-file copy in the way,
# the note about a user copy that hides
# a system install, and the user's other profiles of the same GIMP (a
# GIMP/3.0 beside GIMP/3.2): named by install-user, cleared by
# uninstall-user. The GEGL operation's module comes and goes with them, in
# the user's GEGL folder ~/.local/share/gegl-0.4/plug-ins (or under
# XDG_DATA_HOME), where the gegl tool finds it; GEGL_DIR is "none" when the
# build has no module.
# PROFILE_NAME is the host GIMP's profile folder name: 2.10, 3.0 or 3.2.
#   user_install_test.sh SOURCE_DIR BUILD_DIR PROFILE_NAME GEGL_DIR VERSION
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"

[ $# -eq 5 ] || { echo "usage: $0 SOURCE_DIR BUILD_DIR PROFILE_NAME GEGL_DIR VERSION" >&2; exit 2; }
src="$1" build="$2" gimp="$3" module=yes version="$5"
[ "$4" != none ] || module=""
pk_init
names=(blenvex metrivex)

# new_home NAME: an empty home with the ~/.config and ~/.local that every
# desktop has (shared by all programs, never made or removed by the install);
# $profile is the GIMP profile folder in it.
new_home() {
  export HOME="$PK_WORK/$1"
  mkdir -p "$HOME/.config" "$HOME/.local"
  profile="$HOME/.config/GIMP/$gimp"
}

# A profile as GIMP leaves it after its first start, with a plug-in of the
# user's own in each form.
fill_profile() {
  local profile="$1"
  mkdir -p "$profile/plug-ins" "$profile/brushes"
  echo '(show-tips no)' >"$profile/gimprc"
  install -D -m 755 /bin/true "$profile/plug-ins/mine/mine"
  install -m 700 /bin/true "$profile/plug-ins/flat-one"
}

# new_filled_home NAME: new_home NAME with the profile filled.
new_filled_home() {
  new_home "$1"
  fill_profile "$profile"
}

commands="$(pk_command_files "$src")"

# expect_installed PROFILE WHAT [LOCAL [DATA]]: the two programs are in
# PROFILE, with their message catalogues beside them, the commands' set
# below LOCAL (default ~/.local), with their modes, and the GEGL module and
# its catalogues in DATA/gegl-0.4/plug-ins (DATA: the XDG data folder,
# LOCAL/share by default), where the gegl tool, run as the user, finds the
# operation.
expect_installed() {
  local profile="$1" what="$2" local="${3:-$HOME/.local}" p
  local data="${4:-$local/share}"
  if [ -n "$module" ]; then
    pk_expect_eq 644 "$(stat -c %a "$data/gegl-0.4/plug-ins/vex-blenvex.so" 2>/dev/null)" \
      "$what: the GEGL module in $data/gegl-0.4/plug-ins"
    pk_expect "$what: the gegl tool knows vex:blenvex" \
      env XDG_DATA_HOME="$data" XDG_CACHE_HOME="$PK_WORK/gegl-cache" gegl --exists vex:blenvex
  fi
  for p in "${names[@]}"; do
    pk_expect "$what: $profile/plug-ins/$p/$p is an executable plug-in program" \
      pk_is_plugin_program "$profile/plug-ins/$p/$p"
    pk_expect_eq 755 "$(stat -c %a "$profile/plug-ins/$p/$p" 2>/dev/null)" "$what: mode of $p"
  done
  pk_expect_eq "$commands" "$(cd "$local" && find . -not -type d -not -path './share/gegl-0.4/*' -printf '%m %P\n' | sort -k2)" \
    "$what: the commands' files in $local, and their modes"
  local gegl_dir=""
  [ -z "$module" ] || gegl_dir="$data/gegl-0.4/plug-ins"
  pk_expect_eq "$(pk_catalog_files "$src" "$profile/plug-ins" $gegl_dir)" \
    "$(find "$profile/plug-ins/blenvex/locale" "$profile/plug-ins/metrivex/locale" \
         ${gegl_dir:+"$gegl_dir/vex-blenvex-locale"} -type f -printf '%m %p\n' 2>/dev/null | sort -k2)" \
    "$what: the message catalogues beside the plug-ins and the module, and their modes"
}

echo "# a profile GIMP has filled: only the two programs come and go"
new_filled_home filled
before="$(pk_tree "$HOME")"
pk_make "$src" "$build" install-user || exit 1
expect_installed "$profile" "filled profile"
pk_expect_eq "$(printf '%s\n' "$before" \
                 "755 d .config/GIMP/$gimp/plug-ins/blenvex" \
                 "755 d .config/GIMP/$gimp/plug-ins/metrivex" | sort -k3)" \
  "$(pk_tree "$HOME" | grep -vE " f .config/GIMP/${gimp//./\\.}/plug-ins/(blenvex/blenvex|metrivex/metrivex) | [df] .config/GIMP/${gimp//./\\.}/plug-ins/(blenvex|metrivex)/locale| .local/.")" \
  "filled profile: entries added besides the programs and ~/.local's"
pk_expect "filled profile: install-user says that ~/.local/bin is not on PATH" \
  grep -q "note: $HOME/.local/bin is not on your PATH" "$PK_WORK/make.log"
pk_try_frontends "$HOME/.local" "$src" "filled profile"
pk_try_commands "$HOME/.local" "$version" "install-user"
pk_expect_eq "" "$(grep '^note: ' "$PK_WORK/make.log" | grep -v 'is not on your PATH')" \
  "filled profile: no note about profiles when it is the only profile"
pk_make "$src" "$build" uninstall-user || exit 1
pk_expect_eq "$before" "$(pk_tree "$HOME")" "filled profile: home after uninstall-user"

echo "# no profile yet: the folders the install made go with it"
new_home fresh
before="$(pk_tree "$HOME")"
PATH="$HOME/.local/bin:$PATH" pk_make "$src" "$build" install-user || exit 1
expect_installed "$HOME/.config/GIMP/$gimp" "fresh home"
pk_expect "fresh home: no note about PATH when ~/.local/bin is on it" \
  test -z "$(grep 'not on your PATH' "$PK_WORK/make.log")"
pk_make "$src" "$build" uninstall-user || exit 1
pk_expect_eq "$before" "$(pk_tree "$HOME")" "fresh home: home after uninstall-user"

echo "# XDG_CONFIG_HOME moves the profile, as it does for GIMP"
new_home xdg
mkdir -p "$HOME/elsewhere"
before="$(pk_tree "$HOME")"
XDG_CONFIG_HOME="$HOME/elsewhere" pk_make "$src" "$build" install-user || exit 1
expect_installed "$HOME/elsewhere/GIMP/$gimp" "XDG_CONFIG_HOME"
pk_expect_eq "" "$(find "$HOME/.config" -mindepth 1)" "XDG_CONFIG_HOME: nothing in ~/.config"
XDG_CONFIG_HOME="$HOME/elsewhere" pk_make "$src" "$build" uninstall-user || exit 1
pk_expect_eq "$before" "$(pk_tree "$HOME")" "XDG_CONFIG_HOME: home after uninstall-user"

if [ -n "$module" ]; then
  echo "# XDG_DATA_HOME moves the user's GEGL folder, as it does for GEGL"
  new_home xdg-data
  mkdir -p "$HOME/data"
  before="$(pk_tree "$HOME")"
  XDG_DATA_HOME="$HOME/data" pk_make "$src" "$build" install-user || exit 1
  expect_installed "$HOME/.config/GIMP/$gimp" "XDG_DATA_HOME" "$HOME/.local" "$HOME/data"
  pk_expect_eq "" "$(find "$HOME/.local" -path '*/gegl-0.4*' 2>/dev/null)" "XDG_DATA_HOME: no GEGL folder made below ~/.local"
  XDG_DATA_HOME="$HOME/data" pk_make "$src" "$build" uninstall-user || exit 1
  pk_expect_eq "$before" "$(pk_tree "$HOME")" "XDG_DATA_HOME: home after uninstall-user"

  echo "# another module in the user's GEGL folder stays, and so does the folder"
  new_home other-module
  install -D -m 644 /dev/null "$HOME/.local/share/gegl-0.4/plug-ins/other.so"
  before="$(pk_tree "$HOME")"
  pk_make "$src" "$build" install-user || exit 1
  pk_make "$src" "$build" uninstall-user || exit 1
  pk_expect_eq "$before" "$(pk_tree "$HOME")" "other module: home after uninstall-user"
fi

echo "# DESTDIR stages the user install and leaves the home alone"
new_home staged
stage="$PK_WORK/stage"
before="$(pk_tree "$HOME")"
pk_make "$src" "$build" install-user DESTDIR="$stage" || exit 1
expect_installed "$stage$HOME/.config/GIMP/$gimp" "DESTDIR" "$stage$HOME/.local"
pk_expect_eq "$before" "$(pk_tree "$HOME")" "DESTDIR: home after install-user"
pk_make "$src" "$build" uninstall-user DESTDIR="$stage" || exit 1
pk_expect_eq "" "$(find "$stage" -not -type d)" "DESTDIR: staged files after uninstall-user"

echo "# other profiles: install-user names them, uninstall-user clears those of the same GIMP"
# Beside the profile: one of the same major holding an older install, one
# of the same major without it, one of the other major with a copy of its
# own. Only the first changes, and keeps what is not the plug-ins'.
new_home others
major="${gimp%%.*}"
same_with="$major.0"
[ "$same_with" = "$gimp" ] && same_with="$major.2"
same_without="$major.99"
if [ "$major" = 3 ]; then other_major=2.10; else other_major=3.0; fi
fill_profile "$profile"
for p in "$same_with" "$same_without" "$other_major"; do
  fill_profile "$HOME/.config/GIMP/$p"
done
for p in "$same_with" "$other_major"; do
  for n in "${names[@]}"; do
    install -D -m 755 /bin/true "$HOME/.config/GIMP/$p/plug-ins/$n/$n"
  done
done
before="$(pk_tree "$HOME")"
pk_make "$src" "$build" install-user || exit 1
expect_installed "$profile" "other profiles"
pk_expect_eq "$(printf '%s\n' \
  "note: installed for GIMP $gimp, into $profile/plug-ins: the profile GIMP $gimp reads" \
  "note: $HOME/.config/GIMP/$same_with, the profile of GIMP $same_with, which GIMP $gimp does not read, still holds plug-ins/blenvex/blenvex, plug-ins/metrivex/metrivex; make uninstall-user removes these as well" \
  "note: $HOME/.config/GIMP/$same_without, the profile of GIMP $same_without, is left as it was: GIMP $gimp does not read it" |
  sort)" "$(grep '^note: ' "$PK_WORK/make.log" | grep -v 'is not on your PATH' | sort)" \
  "other profiles: install-user's notes"
pk_make "$src" "$build" uninstall-user || exit 1
ours="^[0-7]+ [a-z] \.config/GIMP/${same_with//./\\.}/plug-ins/(blenvex|metrivex)(/[^ ]*)?( |$)"
pk_expect_eq "$(grep -vE "$ours" <<<"$before")" "$(pk_tree "$HOME")" \
  "other profiles: uninstall-user took the plug-ins from GIMP/$same_with and left the rest"
pk_expect_eq "$(printf '%s\n' flat-one mine/mine)" \
  "$(cd "$HOME/.config/GIMP/$same_with/plug-ins" && find . -not -type d | sed 's|^\./||' | sort)" \
  "other profiles: the user's own plug-ins in GIMP/$same_with stay"

echo "# a file of the user's own in a plug-in's folder stays, and so does the folder"
new_filled_home own
pk_make "$src" "$build" install-user || exit 1
echo "my notes" >"$profile/plug-ins/blenvex/notes.txt"
pk_make "$src" "$build" uninstall-user || exit 1
pk_expect_eq "$(printf '%s\n' blenvex/notes.txt flat-one mine/mine)" \
  "$(cd "$profile/plug-ins" && find . -not -type d | sed 's|^\./||' | sort)" \
  "own file: what uninstall-user leaves in plug-ins/"

echo "# an older single-file install in the way stops install-user with a clear word"
new_home older
install -D -m 755 /bin/true "$profile/plug-ins/blenvex"
before="$(pk_tree "$HOME")"
if pk_make "$src" "$build" install-user >/dev/null; then
  pk_fail "older copy: install-user succeeded over the file $profile/plug-ins/blenvex"
fi
pk_expect "older copy: install-user names the file in the way" \
  grep -q "error: $profile/plug-ins/blenvex is an older install of blenvex" "$PK_WORK/make.log"
pk_expect_eq "$before" "$(pk_tree "$HOME")" "older copy: home after the refused install-user"

echo "# a copy in the user's profile hides a system install: a note says so"
new_home hidden
install -D -m 755 /bin/true "$profile/plug-ins/blenvex/blenvex"
install -D -m 755 /bin/true "$profile/plug-ins/metrivex"
mkdir -p "$PK_WORK/system/plug-ins"
out="$("$src/scripts/check-plugin-copies" "$PK_WORK/system" "$profile" "${names[@]}" 2>&1)"
pk_expect_eq "$(printf '%s\n' \
  "note: GIMP loads $profile/plug-ins/blenvex/blenvex before $PK_WORK/system/plug-ins/blenvex/blenvex; remove it to use the new install" \
  "note: GIMP loads $profile/plug-ins/metrivex before $PK_WORK/system/plug-ins/metrivex/metrivex; remove it to use the new install")" \
  "$out" "hidden: notes for a user copy in each form"
pk_expect_eq "" "$("$src/scripts/check-plugin-copies" "$PK_WORK/system" "$PK_WORK/none" "${names[@]}" 2>&1)" \
  "hidden: no note when no other copy exists"

pk_finish
