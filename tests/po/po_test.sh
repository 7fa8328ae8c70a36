#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The message catalogues against the sources and against the template:
#   - the committed template po/metrivex-blenvex.pot is what xgettext
#     extracts from the sources now (a text added, changed or removed in the
#     code without `cmake --build BUILD --target pot` fails here);
#   - every language of po/LINGUAS has its LANG.po, which msgfmt --check
#     passes (formats, header), with every text of the template translated,
#     none fuzzy, and no text the template no longer has;
#   - a translated menu path keeps the folders GIMP files the entry under
#     ("<Image>/Image/"), translating only the entry's own name;
#   - the checks above fail on a catalogue made incomplete on purpose.
#   po_test.sh SOURCE_DIR XGETTEXT_COMMAND...
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../lib/testlib.sh
source "$here/../lib/testlib.sh"
[ $# -ge 2 ] || { echo "usage: $0 SOURCE_DIR XGETTEXT_COMMAND..." >&2; exit 2; }
src="$1"; shift
tl_init po-test || exit 1
po="$src/po"
template="$po/metrivex-blenvex.pot"

# --- the template against the sources ------------------------------------------
# The creation date is the only line that differs from one extraction to
# the next.
if "$@" -o "$TL_WORK/now.pot" 2>"$TL_WORK/xgettext.err"; then
  if diff -u <(grep -v '^"POT-Creation-Date:' "$template") \
             <(grep -v '^"POT-Creation-Date:' "$TL_WORK/now.pot") >"$TL_WORK/pot.diff"; then
    tl_pass template-matches-sources
  else
    tl_fail template-matches-sources \
      "po/metrivex-blenvex.pot is not what the sources give (cmake --build BUILD --target pot):
$(head -n 40 "$TL_WORK/pot.diff")"
  fi
else
  tl_fail template-matches-sources "xgettext failed: $(cat "$TL_WORK/xgettext.err")"
fi

# --- each catalogue ------------------------------------------------------------
# catalogue_problems PO: what is wrong with PO against the template, one
# line each; nothing when it is complete and sound.
catalogue_problems() {
  local file="$1" stats
  if ! stats="$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$file" 2>&1)"; then
    echo "msgfmt --check: $stats"
    return
  fi
  # "N translated messages." and nothing more: no fuzzy, no untranslated.
  [[ "$stats" =~ ^[0-9]+\ translated\ messages?\.$ ]] || echo "msgfmt --statistics: $stats"
  # Every text of the template has a translation (fuzzy and untranslated
  # ones count as missing) ...
  LC_ALL=C msgcmp "$file" "$template" >/dev/null 2>"$TL_WORK/msgcmp.err" ||
    echo "texts of the template without a translation: $(grep -c 'this message' "$TL_WORK/msgcmp.err" || true); $(head -n 4 "$TL_WORK/msgcmp.err" | tr '\n' ' ')"
  # ... and the catalogue has no text the template lacks (obsolete ones
  # aside, which msgfmt leaves out).
  LC_ALL=C msgcmp --use-untranslated "$template" "$file" >/dev/null 2>"$TL_WORK/msgcmp.err" ||
    echo "texts the template no longer has: $(head -n 4 "$TL_WORK/msgcmp.err" | tr '\n' ' ')"
  # A menu path's folders stay as they are.
  LC_ALL=C.UTF-8 msgexec -i "$file" sh -c '
    case "$MSGEXEC_MSGID" in
      "<Image>/"*) out="$(cat)"; folders="${MSGEXEC_MSGID%/*}/"
        case "$out" in "$folders"?*) ;; *) echo "menu path \"$MSGEXEC_MSGID\" translated as \"$out\": keep \"$folders\"";; esac ;;
    esac' 2>&1
}

languages=()
while IFS= read -r lang; do
  [[ $lang =~ ^[A-Za-z_@]+$ ]] && languages+=("$lang")
done <"$po/LINGUAS"
[ ${#languages[@]} -gt 0 ] || tl_fail linguas "po/LINGUAS names no language"
for lang in "${languages[@]}"; do
  if [ ! -f "$po/$lang.po" ]; then
    tl_fail "catalogue-$lang" "po/LINGUAS names $lang, and there is no po/$lang.po"
    continue
  fi
  problems="$(catalogue_problems "$po/$lang.po")"
  if [ -z "$problems" ]; then tl_pass "catalogue-$lang"; else tl_fail "catalogue-$lang" "$problems"; fi
done
# Every LANG.po is in LINGUAS, or it is never built nor installed.
for file in "$po"/*.po; do
  lang="$(basename "$file" .po)"
  if printf '%s\n' "${languages[@]}" | grep -qx "$lang"; then
    tl_pass "listed-$lang"
  else
    tl_fail "listed-$lang" "po/$lang.po is not in po/LINGUAS"
  fi
done

# --- the checks fail where they should ------------------------------------------
# From the first catalogue: one translation emptied, one marked fuzzy, one
# menu path's folder translated, one text the template lacks.
first="$po/${languages[0]}.po"
msgcat --no-wrap "$first" >"$TL_WORK/base.po"
broken_cases=(
  "untranslated|Close|msgstr \"\""
  "fuzzy|Refresh|#, fuzzy"
  "menu-folder|<Image>/Image/Count Area|msgstr \"<Image>/Bild/X\""
  "extra-text|Blenvexing...|msgid \"No such text\""
)
for c in "${broken_cases[@]}"; do
  IFS='|' read -r what msgid change <<<"$c"
  awk -v id="msgid \"$msgid\"" -v change="$change" '
    $0 == id { found = 1
               if (change ~ /^#/) { print change; print; next }
               if (change ~ /^msgid/) { print change; getline; print; skip = 0; next }
               print; getline; print change; next }
    { print }
    END { if (!found) exit 1 }' "$TL_WORK/base.po" >"$TL_WORK/broken-$what.po" ||
    { tl_fail "caught-$what" "no entry \"$msgid\" in $first to break"; continue; }
  if [ -n "$(catalogue_problems "$TL_WORK/broken-$what.po")" ]; then
    tl_pass "caught-$what"
  else
    tl_fail "caught-$what" "a catalogue with a $what entry passed the checks"
  fi
done

tl_finish
