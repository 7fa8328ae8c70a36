#!/usr/bin/env bash
# `make install` and `make uninstall` staged with DESTDIR: the two programs
# land in the host's plug-in folder as plug-ins/NAME/NAME, runnable by every
# user whatever the installer's umask, with nothing else; uninstalling takes
# them away again.
#   destdir_install_test.sh SOURCE_DIR BUILD_DIR GIMP_LIBDIR
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"

[ $# -eq 3 ] || { echo "usage: $0 SOURCE_DIR BUILD_DIR GIMP_LIBDIR" >&2; exit 2; }
src="$1" build="$2" libdir="$3"
pk_init
stage="$PK_WORK/stage"
folder="$libdir/plug-ins"

# A strict umask must not leave plug-in folders that GIMP, run by another
# user, cannot enter. (The folders above them are the host's in a real
# install; staged, they take the umask.)
umask 077
pk_make "$src" "$build" install DESTDIR="$stage" || exit 1
umask 022

pk_expect_eq "$(printf '%s\n' "$folder/blenvex/blenvex" "$folder/metrivex/metrivex")" \
  "$(cd "$stage" && find . -not -type d | sed 's/^\.//' | sort)" \
  "files staged by make install"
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
pk_expect_eq "" "$(cd "$stage" && find . -name blenvex -o -name metrivex)" \
  "no blenvex or metrivex entry left after make uninstall"

pk_finish
