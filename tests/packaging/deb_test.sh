#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package made from a build: its name, its file list, its control
# fields, whether Depends names every library the plug-ins load, its
# copyright file and changelog, and lintian's verdict. Also: the project's
# LICENSE is the GPL version 3 the copyright file names.
#   deb_test.sh SOURCE_DIR BUILD_DIR GIMP_LIBDIR VERSION GIMP_VERSION GEGL_DIR
# GIMP_VERSION is the host the build packages for: 2.10 or 3.0. GEGL_DIR is
# GEGL's system module folder, where the package puts the GEGL operation's
# module, or "none" when the build has no module.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"

[ $# -eq 6 ] || { echo "usage: $0 SOURCE_DIR BUILD_DIR GIMP_LIBDIR VERSION GIMP_VERSION GEGL_DIR" >&2; exit 2; }
src="$1" build="$2" libdir="$3" version="$4" gimp="$5" gegl="$6"
module=""
[ "$gegl" = none ] || module="$gegl/vex-blenvex.so"
case "$gimp" in
  # The libgimp package, at the oldest GIMP the plug-ins are written for.
  2.10) libgimp="libgimp2.0 (>= 2.10)" ;;
  3.0) libgimp="libgimp-3.0-0 (>= 3.0.0)" ;;
  *) echo "unknown GIMP version $gimp" >&2; exit 2 ;;
esac
arch="$(dpkg --print-architecture)"
pk_init

deb="$(pk_make_deb "$build" "$PK_WORK/out")" || exit 1
pk_expect_eq "metrivex-blenvex_${version}_${arch}.deb" "$(basename "$deb")" "package file name"

# --- file list: the folders down to the two plug-in folders, the two
# programs, the commands in /usr/bin with their man pages (compressed, as
# Debian has them), bash completion and the private folder of their engine
# and library, the copyright file and the changelog, nothing else; all owned
# by root, readable by all, the programs runnable by all.
expected=""
folders() {
  local path="." part parts
  IFS=/ read -r -a parts <<<"$1"
  for part in "${parts[@]}"; do
    path="$path/$part"
    expected+="drwxr-xr-x root/root $path/"$'\n'
  done
}
folders "${libdir#/}/plug-ins"
path=".$libdir/plug-ins"
for p in blenvex metrivex; do
  expected+="drwxr-xr-x root/root $path/$p/"$'\n'
  expected+="-rwxr-xr-x root/root $path/$p/$p"$'\n'
done
while read -r mode folder; do
  expected+="drwxr-xr-x root/root ./usr/$folder/"$'\n'
done < <(pk_command_folders)
while read -r mode file; do
  case "$mode" in 755) mode=-rwxr-xr-x ;; 644) mode=-rw-r--r-- ;; esac
  expected+="$mode root/root ./usr/$file"$'\n'
done < <(pk_command_files "$src" .gz)
if [ -n "$module" ]; then
  folders "${gegl#/}"
  expected+="-rw-r--r-- root/root .$module"$'\n'
fi
folders usr/share/doc/metrivex-blenvex
doc=./usr/share/doc/metrivex-blenvex
expected+="-rw-r--r-- root/root $doc/changelog.gz"$'\n'
expected+="-rw-r--r-- root/root $doc/copyright"$'\n'
expected="$(sort -u <<<"${expected%$'\n'}")"
actual="$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' | sort -k3)"
pk_expect_eq "$(sort -k3 <<<"$expected")" "$actual" "file list of the package"

# --- control fields.
field() { dpkg-deb -f "$deb" "$1"; }
pk_expect_eq metrivex-blenvex "$(field Package)" "Package"
pk_expect_eq "$version" "$(field Version)" "Version"
pk_expect_eq "$arch" "$(field Architecture)" "Architecture"
pk_expect_eq graphics "$(field Section)" "Section"
pk_expect_eq gimp "$(field Recommends)" "Recommends"
pk_expect "Maintainer is a name and an address: '$(field Maintainer)'" \
  grep -qE '^[^<>@]+ <[^<>@ ]+@[^<>@ ]+>$' <<<"$(field Maintainer)"
description="$(field Description)"
summary="$(head -n 1 <<<"$description")"
pk_expect "Description has a one-line summary under 80 characters: '$summary'" \
  test -n "$summary" -a "${#summary}" -lt 80
body="$(tail -n +2 <<<"$description")"
pk_expect "Description has a long text naming both plug-ins" \
  grep -q metrivex <<<"$body"
pk_expect "Description has a long text naming both plug-ins" \
  grep -q blenvex <<<"$body"
[ -z "$module" ] || pk_expect "Description names the GEGL operation the package carries" \
  grep -q 'vex:blenvex' <<<"$body"
pk_expect "Description lines fit in 80 columns" \
  test -z "$(awk 'length > 80' <<<"$description")"

# Depends, one entry per line as "package (op version)" or "package".
depends="$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ *$//')"
pk_expect_eq "$libgimp" "$(grep "^${libgimp%% *} " <<<"$depends")" \
  "Depends has ${libgimp%% *} once, at GIMP $gimp: $(field Depends)"
pk_expect_eq "" "$(grep -vE '^[a-z0-9][a-z0-9.+-]+( \((>=|>>|=) [0-9][A-Za-z0-9.+~:-]*\))?$' <<<"$depends")" \
  "Depends entries are plain package relations"

# Every library the packaged programs load comes from a package that Depends
# names, and every version floor is one this host's packages meet (a floor
# no release has would make the package uninstallable).
dpkg-deb -x "$deb" "$PK_WORK/root"
for p in blenvex metrivex bin/metrivex-area bin/blenvex-files ${module:+"$module"}; do
  case "$p" in
    /*) program="$PK_WORK/root$p" ;;
    */*) program="$PK_WORK/root/usr/$p" ;;
    *) program="$PK_WORK/root$libdir/plug-ins/$p/$p" ;;
  esac
  pk_expect "$p is packaged stripped" \
    test -z "$(readelf -S -W "$program" | grep -w '\.symtab')"
  for soname in $(readelf -d -W "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    lib="$(ldconfig -p | awk -v s="$soname" '$1 == s { print $NF; exit }')"
    owner=""
    for candidate in "$lib" "$(readlink -f "$lib")" "${lib/#\/usr\/lib\//\/lib\/}"; do
      [ -n "$candidate" ] || continue
      owner="$(dpkg-query -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1)" && [ -n "$owner" ] && break
    done
    pk_expect "$p loads $soname ($lib) from a package this host knows" test -n "$owner" || continue
    pk_expect "$p loads $soname from $owner, which Depends names: $(field Depends)" \
      grep -q "^$owner\( \|$\)" <<<"$depends"
  done
done
while read -r name op floor; do
  [ -n "$op" ] || continue
  op="${op#(}" floor="${floor%)}"
  case "$op" in ">=") rel=ge ;; ">>") rel=gt ;; *) rel=eq ;; esac
  have="$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null)"
  pk_expect "Depends $name $op $floor is met here (installed: ${have:-none})" \
    dpkg --compare-versions "${have:-0}" "$rel" "$floor"
done <<<"$depends"

if [ -n "$module" ]; then
  pk_expect "the packaged $module is the GEGL operation's module" \
    pk_is_gegl_module "$PK_WORK/root$module"
fi

# The packaged commands work, with the packaged engine, and are found by
# name in the unpacked /usr/bin, with --version, man pages and completion.
pk_try_frontends "$PK_WORK/root/usr" "$src" "the package"
pk_try_commands "$PK_WORK/root/usr" "$version" "the package" XDG_DATA_DIRS="$PK_WORK/root/usr/share"
for c in blenvex-files metrivex-area; do
  page="$PK_WORK/root/usr/share/man/man1/$c.1.gz"
  pk_expect "the man page of $c is gzip data with no name or time stamp" \
    test "$(od -An -tx1 -N8 "$page" | tr -d ' ')" = 1f8b080000000000
done

# --- the licence: GPL-3.0-or-later. The project's LICENSE is the GPL
# version 3 as Debian ships it, and the package's copyright file says so in
# the machine-readable form (DEP-5), pointing at that text on the system.
pk_expect "LICENSE is the text of the GPL version 3" \
  cmp -s "$src/LICENSE" /usr/share/common-licenses/GPL-3
copyright="$PK_WORK/root/usr/share/doc/metrivex-blenvex/copyright"
pk_expect_eq "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  "$(head -n 1 "$copyright")" "copyright: first line names the DEP-5 format"
# Its stanzas, as "Field: value" header lines (continuations dropped).
headers="$(grep -E '^[A-Za-z-]+:' "$copyright")"
pk_expect_eq "$(printf '%s\n' "Files: *" "License: GPL-3+" "License: GPL-3+")" \
  "$(grep -E '^(Files|License):' <<<"$headers")" \
  "copyright: one Files stanza for everything under GPL-3+, and the licence's own stanza"
pk_expect "copyright: an Upstream-Name" \
  grep -q "^Upstream-Name: metrivex-blenvex$" <<<"$headers"
pk_expect "copyright: a Copyright line" grep -qE "^Copyright: [0-9]{4}" <<<"$headers"
pk_expect "copyright: version 3 or any later version" \
  grep -q "either version 3 of the License, or" "$copyright"
pk_expect "copyright: points at /usr/share/common-licenses/GPL-3" \
  grep -q "/usr/share/common-licenses/GPL-3" "$copyright"

# The changelog, compressed without a name or time stamp inside, with its
# top entry for this package and version.
changelog="$PK_WORK/root/usr/share/doc/metrivex-blenvex/changelog.gz"
pk_expect "changelog.gz is gzip data with no name or time stamp" \
  test "$(od -An -tx1 -N8 "$changelog" | tr -d ' ')" = 1f8b080000000000
pk_expect_eq "metrivex-blenvex $version" \
  "$(gzip -dc "$changelog" | dpkg-parsechangelog -l- -S Source) $(gzip -dc "$changelog" | dpkg-parsechangelog -l- -S Version)" \
  "changelog: top entry's package and version"

# --- lintian: no errors and no warnings, with the commands in /usr/bin
# (each has its man page). (Its informational tags are not
# counted; at this writing they are executable-in-usr-lib, which is where
# GIMP looks for plug-ins, and the hardening notes bindnow and fortify,
# flags the Debian build tools would add.) lintian warns when run as root,
# as CI runs; that line is its own, not a tag.
lintian_out="$(lintian --fail-on error,warning "$deb" 2>&1)"
status=$?
lintian_tags="$(grep -vx 'running with root privileges is not recommended!' <<<"$lintian_out")"
pk_expect_eq "0 " "$status $lintian_tags" "lintian's status and tags for the package"

pk_finish
