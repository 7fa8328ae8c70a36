#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `make install-user` by a user who has started GIMP before, as GIMP
# itself then finds it: in a scratch home, the host's batch GIMP starts
# once and makes its own profile (whose folder name must be the one the
# build installs into: GIMP/3.2 for GIMP 3.2), then install-user, then
# GIMP starts again from that profile, as after a restart, and both
# plug-ins must be registered there (pluginrc, with their menu entries; in
# GIMP 3 blenvex's entry is the GEGL operation's, installed beside it) and
# run (deb_gimp.scm's cases: both procedures exist, area measures, blenvex
# smooths).
#   user_install_gimp_test.sh SOURCE_DIR BUILD_DIR PROFILE_NAME
# PROFILE_NAME is the host GIMP's profile folder name: 2.10, 3.0 or 3.2.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ $# -eq 3 ] || { echo "usage: $0 SOURCE_DIR BUILD_DIR PROFILE_NAME" >&2; exit 2; }
src="$1" build="$2" gimp="$3"
export H_GIMP_HOST="${gimp%%.*}"
# shellcheck source=lib.sh
source "$here/lib.sh"
# shellcheck source=../gimp/harness.sh
source "$here/../gimp/harness.sh"

harness_init || exit 1
pk_isolate "$H_WORK"
unset DISPLAY
export PK_WORK="$H_WORK"
config="$HOME/.config/GIMP"

pk_expect_eq "$gimp" "$H_GIMP_SERIES" "the harness's GIMP ($H_GIMP_CONSOLE) names its profile as the build does"

# The first start: GIMP makes its profile, and nothing is installed yet.
if [ "$H_HOST" = 3 ]; then quit=(); else quit=(-b '(gimp-quit 0)'); fi
H_USER_HOME="$HOME" harness_gimp_console "" "$H_WORK/first.log" "${quit[@]}"
pk_expect_eq "$gimp" "$(ls "$config" 2>/dev/null)" "the first start made one profile, GIMP/$gimp"
pk_expect "GIMP wrote its pluginrc into $config/$gimp" test -s "$config/$gimp/pluginrc"
pk_expect_eq "" "$(grep -E 'plug-in-def.*(blenvex|metrivex)' "$config/$gimp/pluginrc")" \
  "before the install, GIMP knows neither plug-in"

pk_make "$src" "$build" install-user || exit 1

# After a restart.
H_USER_HOME="$HOME" harness_batch "" "$H_WORK/gimp.log" "$here/../gimp/lib.scm" "$here/deb_gimp.scm"
status=$?
harness_judge "$H_WORK/gimp.log" --status "$status" --plugin blenvex --plugin metrivex --expect 4
judged=$?
# plugin_def NAME: NAME's entry in the profile's pluginrc, with its menu.
plugin_def() {
  awk -v def="(plug-in-def \"\${gimp_dir}/plug-ins/$1/$1\"" \
    '/^\(plug-in-def /{ on = index($0, def) == 1 } on' "$config/$gimp/pluginrc"
}
# In GIMP 3, with the GEGL operation installed beside it (install-user puts
# it into ~/.local/share/gegl-0.4/plug-ins), Filters > Enhance > Blenvex is
# the operation's: the plug-in registers without a menu entry of its own.
module="$HOME/.local/share/gegl-0.4/plug-ins/vex-blenvex.so"
blenvex_menu="<Image>/Filters/Enhance"
if [ "$H_HOST" = 3 ] && [ -f "$build/gegl-0.4/plug-ins/vex-blenvex.so" ]; then
  pk_expect "install-user put the GEGL operation where GIMP 3 reads it" test -f "$module"
  blenvex_menu=""
fi
for row in "blenvex $blenvex_menu" "metrivex <Image>/Image"; do
  read -r p menu <<<"$row"
  pk_expect "GIMP registered $p from the profile it reads" test -n "$(plugin_def "$p")"
  if [ -n "$menu" ]; then
    pk_expect "...with its menu entry under $menu" grep -qF "(menu-path \"$menu" <<<"$(plugin_def "$p")"
  else
    pk_expect "...with no menu entry beside the operation's" bash -c "! grep -qF '(menu-path' <<<\"\$1\"" _ "$(plugin_def "$p")"
  fi
done
pk_finish && [ "$judged" -eq 0 ]
