#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The menu entries and the Procedure Browser's texts of both plug-ins as
# the real GIMP (2.10 or 3, the harness's host) shows them in a language:
#   menu-labels.sh --language LANG METRIVEX BLENVEX [PROC_TEXTS]
# with LANG de or ja (its locale generated). The plug-ins come with their
# catalogues, from beside the programs, as an install puts them.
#
# GIMP 3 asks each plug-in for its texts, translated, and keeps them; the
# test plug-in PROC_TEXTS (tests/gimp3/proc_texts_plugin.cc, GIMP 3 only)
# answers the menu label and blurb GIMP holds, what its menus and
# Procedure Browser show. GIMP 2.10 keeps the
# English texts and the plug-in's text domain in pluginrc ("locale-def")
# and translates them in its own process when it shows them, the whole menu
# path being the text looked up; so for 2.10 this reads pluginrc after a
# start in the language and looks each text up in the domain and folder
# recorded there, as GIMP does, taking the menu label from the path's last
# part with the access key stripped (an underscore, or "(_X)").
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=harness.sh
source "$here/harness.sh"

[ "${1:-}" = --language ] && [ $# -ge 4 ] && [ $# -le 5 ] ||
  { echo "usage: $0 --language LANG METRIVEX BLENVEX [PROC_TEXTS]" >&2; exit 2; }
language="$2"
metrivex="$(readlink -f "$3")" blenvex="$(readlink -f "$4")" proc_texts=""
[ $# -eq 5 ] && proc_texts="$(readlink -f "$5")"
# Per language: the locale, then what GIMP must show: metrivex's menu
# label in 2.10 and in 3, its blurb; blenvex's menu label in 2.10 and in 3,
# its blurb.
case "$language" in
  de) locale=de_DE.UTF-8
      want=("Fläche zählen" "Fläche zählen …" "Zählt die Fläche eines gescannten Bildes."
            "Blenvex …" "Blenvex" "Die treppenartigen Kanten von Pixelgrafik glätten") ;;
  ja) locale=ja_JP.UTF-8
      want=("面積を計測" "面積を計測..." "スキャン画像の面積を数えます。"
            "Blenvex..." "Blenvex" "ピクセルアートの階段状の輪郭を滑らかにします") ;;
  *) echo "$0: no texts for the language '$language' (de, ja)" >&2; exit 2 ;;
esac
locale -a 2>/dev/null | grep -qix "${locale/UTF-8/utf8}" ||
  { echo "$0: the locale $locale is not generated (scripts/install-deps does it)" >&2; exit 1; }
export H_LOCALE="$locale" H_LANGUAGE="$language"

harness_batch_start "$metrivex" "$blenvex" ${proc_texts:+"$proc_texts"}
profile="$H_WORK/profile"
log="$H_WORK/gimp.log"

# shown WHAT WANT GOT: one verdict.
shown() {
  if [ "$3" = "$2" ]; then tl_pass "$1"; else tl_fail "$1" "GIMP shows '$3', expected '$2'"; fi
}

if [ "$H_HOST" = 3 ]; then
  [ -n "$proc_texts" ] || { echo "$0: GIMP 3 needs the PROC_TEXTS test plug-in" >&2; exit 2; }
  # Each text on a line of its own: "script-fu-<kind>: VEX NAME TEXT".
  say() {
    printf '(let ((t (plug-in-test-proc-texts "%s")))
              (gimp-message (string-append "VEX %s-label " (car t)))
              (gimp-message (string-append "VEX %s-blurb " (cadr t))))' "$1" "$2" "$2"
  }
  expr="(begin $(say area area) $(say plug-in-blenvex blenvex))"
  harness_gimp_console "$profile" "$log" -b "$expr"
  got() { sed -n "s/^script-fu-[^: ]*: VEX $1 //p" "$log" | head -n 1; }
  shown metrivex-menu-label "${want[1]}" "$(got area-label)"
  shown metrivex-blurb "${want[2]}" "$(got area-blurb)"
  # Without the GEGL module in this profile the plug-in keeps the entry.
  shown blenvex-menu-label "${want[4]}" "$(got blenvex-label)"
  shown blenvex-blurb "${want[5]}" "$(got blenvex-blurb)"
else
  harness_gimp_console "$profile" "$log" -b '(gimp-quit 0)'
  rc="$profile/pluginrc"
  # block NAME: the plug-in-def of plug-ins/NAME/NAME in pluginrc.
  block() { awk -v p="plug-ins/$1/$1\"" 'index($0, "(plug-in-def ") == 1 { on = index($0, p) > 0 } on' "$rc"; }
  # lookup NAME TEXT: TEXT as GIMP 2.10 translates it for plug-in NAME.
  lookup() {
    local def domain dir
    def="$(block "$1" | sed -n 's/^ *(locale-def "\([^"]*\)" "\([^"]*\)").*/\1 \2/p')"
    domain="${def%% *}" dir="${def#* }"
    dir="${dir//\$\{gimp_dir\}/$profile}"
    [ -n "$domain" ] && [ -d "$dir" ] || { echo "(no locale-def with a folder in pluginrc: '$def')"; return; }
    LC_ALL="$locale" LANGUAGE="$language" TEXTDOMAINDIR="$dir" gettext -d "$domain" -- "$2"
  }
  # label PATH: the menu label of a translated menu path.
  label() { local l="${1##*/}"; l="$(sed -E 's/\(_[^)]\)//g; s/_//g' <<<"$l")"; printf '%s' "$l"; }
  menu_path() { block "$1" | sed -n 's/^ *(menu-path "\([^"]*\)").*/\1/p' | head -n 1; }
  blurb() { block "$1" | sed -n '3s/^ *"\(.*\)"$/\1/p'; }
  for plugin in metrivex blenvex; do
    [ -n "$(menu_path "$plugin")" ] || tl_fail "$plugin-registered" "no menu path for $plugin in $rc"
  done
  shown metrivex-menu-label "${want[0]}" "$(label "$(lookup metrivex "$(menu_path metrivex)")")"
  shown metrivex-blurb "${want[2]}" "$(lookup metrivex "$(blurb metrivex)")"
  shown blenvex-menu-label "${want[3]}" "$(label "$(lookup blenvex "$(menu_path blenvex)")")"
  shown blenvex-blurb "${want[5]}" "$(lookup blenvex "$(blurb blenvex)")"
  # The menu entries stay where GIMP files them: the translated path keeps
  # the English folders GIMP's menus are named by.
  for plugin in metrivex blenvex; do
    path="$(menu_path "$plugin")" translated="$(lookup "$plugin" "$(menu_path "$plugin")")"
    shown "$plugin-menu-folder" "${path%/*}" "${translated%/*}"
  done
fi
tl_finish
