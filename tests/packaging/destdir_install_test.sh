#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `make install` and `make uninstall` staged with DESTDIR: the two programs
# land in the host's plug-in folder as plug-ins/NAME/NAME, and the commands
# blenvex-files and metrivex-area below PREFIX (/usr/local, or another):
# bin/, their man pages, bash completion, and their engine and library in
# libexec/metrivex-blenvex, runnable by every user whatever the installer's
# umask, with nothing else; the staged commands work, by name on PATH, with
# --version, man and completion; the GEGL operation's module lands in
# GEGL's system module folder GEGL_DIR (when the build has one: else
# GEGL_DIR is "none") and loads; uninstalling takes it all away again
# (the standard folders below PREFIX stay), and neither writes over or
# removes what the Debian package installed.
#   destdir_install_test.sh SOURCE_DIR BUILD_DIR GIMP_LIBDIR GEGL_DIR VERSION
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"

[ $# -eq 5 ] || { echo "usage: $0 SOURCE_DIR BUILD_DIR GIMP_LIBDIR GEGL_DIR VERSION" >&2; exit 2; }
src="$1" build="$2" libdir="$3" gegl="$4" version="$5"
module=""
[ "$gegl" = none ] || module="$gegl/vex-blenvex.so"
pk_init
stage="$PK_WORK/stage"
folder="$libdir/plug-ins"

# A strict umask must not leave plug-in folders that GIMP, run by another
# user, cannot enter. (The folders above them are the host's in a real
# install; staged, they take the umask.)
umask 077
pk_make "$src" "$build" install DESTDIR="$stage" || exit 1
umask 022

commands="$(pk_command_files "$src")"
pk_expect_eq "$( (printf '%s\n' "755 $folder/blenvex/blenvex" "755 $folder/metrivex/metrivex"
                  sed "s| | /usr/local/|" <<<"$commands"
                  pk_catalog_files "$src" "$folder" ${module:+"$gegl"}
                  [ -z "$module" ] || echo "644 $module") | sort -k2)" \
  "$(cd "$stage" && find . -not -type d -printf '%m %P\n' | sed 's| | /|' | sort -k2)" \
  "files staged by make install, and their modes"
pk_expect_eq "$(pk_command_folders)" \
  "$(cd "$stage/usr/local" && find . -mindepth 1 -type d -printf '%m %P\n' | sort -k2)" \
  "the commands' folders below /usr/local, and their modes"
pk_try_frontends "$stage/usr/local" "$src" "staged make install"
pk_try_commands "$stage/usr/local" "$version" "staged make install" \
  XDG_DATA_DIRS="$stage/usr/local/share:/usr/share"
if [ -n "$module" ]; then
  pk_expect "the staged $module is the GEGL operation's module" pk_is_gegl_module "$stage$module"
  pk_expect_eq 755 "$(stat -c %a "$stage$gegl")" "mode of the GEGL module folder"
fi
for p in blenvex metrivex; do
  pk_expect_eq 755 "$(stat -c %a "$stage$folder/$p/$p")" "mode of $p"
  pk_expect "staged $p is the plug-in program" pk_is_plugin_program "$stage$folder/$p/$p"
  pk_expect_eq 755 "$(stat -c %a "$stage$folder/$p")" "mode of the $p folder"
done

# A file of someone else's in the host's folder stays where it is.
install -D -m 755 /bin/true "$stage$folder/other/other"
pk_make "$src" "$build" uninstall DESTDIR="$stage" || exit 1
pk_expect_eq ".$folder/other/other" "$(cd "$stage" && find . -not -type d)" \
  "what make uninstall leaves: only the other plug-in"
pk_expect_eq "$(pk_command_folders | grep -v metrivex-blenvex)" \
  "$(cd "$stage/usr/local" && find . -mindepth 1 -printf '%m %P\n' | sort -k2)" \
  "make uninstall leaves the standard folders below /usr/local, and nothing of the commands"

# Another PREFIX: the commands go there, and come back out.
pk_make "$src" "$build" install DESTDIR="$stage" PREFIX=/opt/vex || exit 1
pk_expect_eq "$commands" "$(cd "$stage/opt/vex" && find . -not -type d -printf '%m %P\n' | sort -k2)" \
  "PREFIX=/opt/vex: the commands' files below it"
pk_try_frontends "$stage/opt/vex" "$src" "make install PREFIX=/opt/vex"
pk_make "$src" "$build" uninstall DESTDIR="$stage" PREFIX=/opt/vex || exit 1
pk_expect_eq "" "$(cd "$stage/opt/vex" && find . -not -type d)" "PREFIX=/opt/vex: nothing left after make uninstall"
pk_expect_eq "" "$(cd "$stage" && find . -name blenvex -o -name metrivex -o -name vex-blenvex.so)" \
  "no blenvex, metrivex or vex-blenvex.so entry left after make uninstall"

# Files that the Debian package owns are dpkg's: install and uninstall leave
# them alone and say which package to remove. A scratch dpkg database says
# the package owns the staged blenvex.
pk_make "$src" "$build" install DESTDIR="$stage" || exit 1
db="$PK_WORK/dpkg"
mkdir -p "$db/info" "$db/updates"
touch "$db/available"
printf '%s\n' "Package: metrivex-blenvex" "Status: install ok installed" "Version: 0.1.0" \
  "Architecture: all" "Maintainer: nobody <nobody@example.org>" "Description: scratch" "" >"$db/status"
printf '%s\n' "/." "$stage$folder/blenvex" "$stage$folder/blenvex/blenvex" >"$db/info/metrivex-blenvex.list"
export DPKG_ADMINDIR="$db"
before="$(pk_tree "$stage")"
if pk_make "$src" "$build" install DESTDIR="$stage" >/dev/null; then
  pk_fail "make install wrote over a file of the package"
fi
pk_expect "make install names the package that owns blenvex" \
  grep -q "error: $stage$folder/blenvex/blenvex belongs to the package metrivex-blenvex" "$PK_WORK/make.log"
pk_expect_eq "$before" "$(pk_tree "$stage")" "staged tree after the refused make install"
if pk_make "$src" "$build" uninstall DESTDIR="$stage" >/dev/null; then
  pk_fail "make uninstall succeeded while the package owns blenvex"
fi
pk_expect "make uninstall names the package that owns blenvex" \
  grep -q "error: $stage$folder/blenvex/blenvex belongs to the package metrivex-blenvex" "$PK_WORK/make.log"
pk_expect_eq "$(printf '%s\n' ".$folder/blenvex/blenvex" ".$folder/other/other")" \
  "$(cd "$stage" && find . -not -type d | sort)" \
  "make uninstall removes metrivex and the commands, and leaves the package's blenvex"
unset DPKG_ADMINDIR

pk_finish
