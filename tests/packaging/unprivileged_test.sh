#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The install steps as a user who is not root, with no usable sudo:
# `make install`, `make uninstall` and `scripts/install-deps` stop before
# changing anything, with a message of their own that says what needs root
# and what to do instead (never a shell or sudo error); `make install-user`
# works without root and without sudo. Run as root (as CI does), the steps
# run as the user nobody (setpriv); run as another user, as that user. The
# PATH holds every program of /usr/bin but sudo, and a stand-in sudo where
# a case has one: unusable (sudo -n fails, as for a user it does not list),
# willing (it records what it was asked to run, and runs nothing), or
# willing once given a password on a terminal (sudo -n fails, sudo -v
# succeeds as if the password had been typed).
#   unprivileged_test.sh SOURCE_DIR BUILD_DIR GIMP_LIBDIR GIMP_VERSION
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"

[ $# -eq 4 ] || { echo "usage: $0 SOURCE_DIR BUILD_DIR GIMP_LIBDIR GIMP_VERSION" >&2; exit 2; }
src="$1" build="$2" libdir="$3" gimp="$4"
# GEGL's system module folder, which make install hands the install rules
# for the GEGL operation's module: the build's choice, else pkg-config's.
gegl_dir="$(sed -n 's/^gegl=//p' "$build/plugin-host.txt" 2>/dev/null)"
[ -n "$gegl_dir" ] || gegl_dir="$(pkg-config --variable=pluginsdir gegl-0.4 2>/dev/null)"
pk_init
chmod 755 "$PK_WORK"

if [ "$(id -u)" -eq 0 ]; then
  as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"; }
  user=nobody
else
  as_user() { "$@"; }
  user="$(id -un)"
fi

# The Makefile, scripts and the GIMP finder (bin/lib), where the user can
# read them wherever the checkout is (they are all that the refusals run).
mkdir -p "$PK_WORK/src/bin"
cp -R "$src/Makefile" "$src/scripts" "$PK_WORK/src/"
cp -R "$src/bin/lib" "$PK_WORK/src/bin/"
chmod -R a+rX "$PK_WORK/src"

# PATH: /usr/bin without sudo, and a folder for the case's stand-ins.
mkdir -p "$PK_WORK/usr-bin" "$PK_WORK/stand-ins"
for f in /usr/bin/*; do
  [ "${f##*/}" = sudo ] || ln -s "$f" "$PK_WORK/usr-bin/"
done
chmod 777 "$PK_WORK/stand-ins"
path="$PK_WORK/stand-ins:$PK_WORK/usr-bin:/usr/sbin:/sbin"

# stand_in NAME BEHAVIOUR: a program NAME on PATH that appends its
# arguments to $PK_WORK/stand-ins/NAME.log, then: "refuse" fails as sudo
# does for a user it does not let in ("sudo: a password is required"),
# "allow" succeeds and runs nothing, "password" refuses -n until -v has
# run (as sudo does until the password is typed, and then for a while) and
# allows the rest.
stand_in() {
  local name="$1" behaviour="$2"
  {
    echo '#!/bin/sh'
    echo "echo \"\$*\" >>'$PK_WORK/stand-ins/$name.log'"
    case "$behaviour" in
      refuse) echo "echo '$name: a password is required' >&2; exit 1" ;;
      password)
        echo "[ \"\$1\" != -v ] || touch '$PK_WORK/stand-ins/$name.ok'"
        echo "[ \"\$1\" != -n ] || [ -e '$PK_WORK/stand-ins/$name.ok' ] ||"
        echo "  { echo '$name: a password is required' >&2; exit 1; }" ;;
    esac
    echo 'exit 0'
  } >"$PK_WORK/stand-ins/$name"
  chmod 755 "$PK_WORK/stand-ins/$name"
}
clear_stand_ins() { rm -f "$PK_WORK/stand-ins/"*; }
calls() { cat "$PK_WORK/stand-ins/$1.log" 2>/dev/null; }

mkdir -p "$PK_WORK/home"
chmod 777 "$PK_WORK/home"
# run_as_user LOG COMMAND...: COMMAND as the user, in a plain environment.
# SHELL is set: script(1) runs its command with $SHELL, or else with the
# user's login shell, which for nobody is nologin on newer systems.
run_as_user() {
  local log="$1"; shift
  as_user env -i PATH="$path" HOME="$PK_WORK/home" LC_ALL=C SHELL=/bin/sh "$@" >"$log" 2>&1 </dev/null
}

# expect_refusal WHAT LOG STATUS PHRASE...: the step failed, and its output
# holds each phrase and no shell or sudo error.
expect_refusal() {
  local what="$1" log="$2" status="$3" phrase; shift 3
  pk_expect "$what: fails (status $status)" test "$status" -ne 0
  for phrase in "$@"; do
    pk_expect "$what: says '$phrase'" grep -qF -- "$phrase" "$log"
  done
  pk_expect "$what: no shell or sudo error" \
    test -z "$(grep -iE 'not found|permission denied|password is required|No such file|sudoers' "$log")"
  [ "$TL_FAILED" -eq 0 ] || sed 's/^/    /' "$log"
}

plugins_before="$(pk_tree "$libdir/plug-ins")"

# What each refusal offers, whatever the case.
common=("needs root" "Nothing was changed" "run it as root")
for sudo_case in missing refuses; do
  clear_stand_ins
  if [ "$sudo_case" = missing ]; then
    sudo_hint="install sudo"
    sudo_why="sudo is not installed"
  else
    stand_in sudo refuse
    sudo_hint="let $user use sudo"
    sudo_why="sudo -n true fails"
  fi

  echo "# sudo $sudo_case: make install, from the start (nothing is built first)"
  run_as_user "$PK_WORK/install.log" make -C "$PK_WORK/src" install BUILD="$build"
  expect_refusal "make install, sudo $sudo_case" "$PK_WORK/install.log" $? "${common[@]}" \
    "writing into $libdir/plug-ins" "$sudo_why" "$sudo_hint" \
    "make install-user" "$PK_WORK/home/.config/GIMP/$gimp/plug-ins"
  pk_expect "make install, sudo $sudo_case: nothing configured or built" \
    test -z "$(grep -E '^cmake|^-- |Building' "$PK_WORK/install.log")"

  echo "# sudo $sudo_case: make uninstall"
  run_as_user "$PK_WORK/uninstall.log" make -C "$PK_WORK/src" uninstall BUILD="$build"
  expect_refusal "make uninstall, sudo $sudo_case" "$PK_WORK/uninstall.log" $? "${common[@]}" \
    "$sudo_why" "$sudo_hint" "make uninstall-user"

  echo "# sudo $sudo_case: scripts/install-deps with packages missing"
  # A scratch dpkg database that has nothing installed: every package is
  # missing. A stand-in apt-get records any call.
  db="$PK_WORK/dpkg-empty"
  mkdir -p "$db/info" "$db/updates"
  touch "$db/status" "$db/available"
  stand_in apt-get allow
  run_as_user "$PK_WORK/deps.log" env DPKG_ADMINDIR="$db" "$PK_WORK/src/scripts/install-deps"
  expect_refusal "install-deps, sudo $sudo_case" "$PK_WORK/deps.log" $? "${common[@]}" \
    "installing the packages " "$sudo_why" "$sudo_hint" "have an administrator install them"
  pk_expect_eq "" "$(calls apt-get)" "install-deps, sudo $sudo_case: apt-get never ran"
  if [ "$sudo_case" = refuses ]; then
    pk_expect_eq "$(printf '%s\n' "-n true" "-n true" "-n true")" "$(calls sudo)" \
      "sudo $sudo_case: only asked whether it would (sudo -n true), once per step"
  fi
done
pk_expect_eq "$plugins_before" "$(pk_tree "$libdir/plug-ins")" "the host's plug-in folder after the refusals"

echo "# a sudo that lets the user in: make install goes through it"
clear_stand_ins
stand_in sudo allow
run_as_user "$PK_WORK/install.log" make -C "$PK_WORK/src" -o plugins install BUILD="$build"
pk_expect "make install through a willing sudo succeeds" test $? -eq 0 ||
  sed 's/^/    /' "$PK_WORK/install.log"
pk_expect_eq "$(printf '%s\n' "-n true" "-n true" \
                 "env DESTDIR= VEX_GEGL_MODULE_DIR=$gegl_dir cmake --install $build --prefix $libdir --strip")" \
  "$(calls sudo)" "what make install asked sudo to run"

echo "# a sudo that wants a password, on a terminal: it is asked once, then used"
clear_stand_ins
stand_in sudo password
# script(1) gives the step a terminal of its own.
run_as_user "$PK_WORK/install.log" \
  script -qec "make -C '$PK_WORK/src' -o plugins install BUILD='$build'" /dev/null
pk_expect "make install on a terminal, sudo with a password, succeeds" test $? -eq 0 ||
  sed 's/^/    /' "$PK_WORK/install.log"
pk_expect_eq "$(printf '%s\n' "-n true" "-v" "-n true" \
                 "env DESTDIR= VEX_GEGL_MODULE_DIR=$gegl_dir cmake --install $build --prefix $libdir --strip")" \
  "$(calls sudo)" "what make install asked a sudo that wants a password"
pk_expect "make install on a terminal: says that sudo asks for the password" \
  grep -qF "needs root: sudo asks for your password" "$PK_WORK/install.log"

echo "# make install-user: no root, no sudo"
clear_stand_ins
stand_in sudo refuse
# cmake --install writes the list of what it installed into the build tree,
# which is the user's own in real use. Here it may be root's: the list
# alone is made the user's for this case.
manifest="$build/install_manifest.txt"
if as_user test -r "$build/cmake_install.cmake"; then
  if [ "$(id -u)" -eq 0 ]; then
    rm -f "$manifest"
    install -m 644 -o 65534 /dev/null "$manifest"
  fi
  run_as_user "$PK_WORK/install-user.log" make -C "$PK_WORK/src" -o plugins install-user BUILD="$build"
  pk_expect "make install-user as $user succeeds" test $? -eq 0 || sed 's/^/    /' "$PK_WORK/install-user.log"
  [ "$(id -u)" -eq 0 ] && rm -f "$manifest"
else
  # The checkout lies where the user cannot read it (root's own home, as
  # for a clone made by root): the user gets a copy of the sources of its
  # own and runs make install-user there from nothing, build included.
  echo "# $build is not readable by $user: make install-user builds a copy of the sources as $user"
  mkdir -p "$PK_WORK/tree"
  tar -C "$src" --exclude=./.git --exclude='./build*' --exclude=./out -cf - . | tar -C "$PK_WORK/tree" -xf -
  if [ "$(id -u)" -eq 0 ]; then chown -R 65534:65534 "$PK_WORK/tree"; fi
  run_as_user "$PK_WORK/install-user.log" make -C "$PK_WORK/tree" install-user JOBS=2
  pk_expect "make install-user as $user, from a copy of the sources it builds itself, succeeds" \
    test $? -eq 0 || sed 's/^/    /' "$PK_WORK/install-user.log"
fi
profile="$PK_WORK/home/.config/GIMP/$gimp"
for p in blenvex metrivex; do
  pk_expect "install-user: $p is in $profile/plug-ins and is $user's" \
    test "$(stat -c %U "$profile/plug-ins/$p/$p" 2>/dev/null)" = "$user"
  pk_expect "install-user: $p runs" pk_is_plugin_program "$profile/plug-ins/$p/$p"
done
pk_expect_eq "" "$(calls sudo)" "make install-user never asked sudo"

pk_finish
