#!/usr/bin/env bash
# The Debian package made from a build: its name, its file list, its control
# fields, and whether Depends names every library the plug-ins load.
#   deb_test.sh BUILD_DIR GIMP_LIBDIR VERSION
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"

[ $# -eq 3 ] || { echo "usage: $0 BUILD_DIR GIMP_LIBDIR VERSION" >&2; exit 2; }
build="$1" libdir="$2" version="$3"
arch="$(dpkg --print-architecture)"
pk_init

deb="$(pk_make_deb "$build" "$PK_WORK/out")" || exit 1
pk_expect_eq "metrivex-blenvex_${version}_${arch}.deb" "$(basename "$deb")" "package file name"

# --- file list: the folders down to the two plug-in folders, the two
# programs, nothing else; all owned by root, readable and runnable by all.
expected=""
path="."
IFS=/ read -r -a parts <<<"${libdir#/}/plug-ins"
for part in "${parts[@]}"; do
  path="$path/$part"
  expected+="drwxr-xr-x root/root $path/"$'\n'
done
for p in blenvex metrivex; do
  expected+="drwxr-xr-x root/root $path/$p/"$'\n'
  expected+="-rwxr-xr-x root/root $path/$p/$p"$'\n'
done
actual="$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' | sort -k3)"
pk_expect_eq "$(sort -k3 <<<"${expected%$'\n'}")" "$actual" "file list of the package"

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
pk_expect "Description lines fit in 80 columns" \
  test -z "$(awk 'length > 80' <<<"$description")"

# Depends, one entry per line as "package (op version)" or "package".
depends="$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ *$//')"
pk_expect_eq "libgimp2.0 (>= 2.10)" "$(grep '^libgimp2\.0\b' <<<"$depends")" \
  "Depends has libgimp2.0 once, at the GIMP 2.10 series: $(field Depends)"
pk_expect_eq "" "$(grep -vE '^[a-z0-9][a-z0-9.+-]+( \((>=|>>|=) [0-9][A-Za-z0-9.+~:-]*\))?$' <<<"$depends")" \
  "Depends entries are plain package relations"

# Every library the packaged programs load comes from a package that Depends
# names, and every version floor is one this host's packages meet (a floor
# no release has would make the package uninstallable).
dpkg-deb -x "$deb" "$PK_WORK/root"
for p in blenvex metrivex; do
  program="$PK_WORK/root$libdir/plug-ins/$p/$p"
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

pk_finish
