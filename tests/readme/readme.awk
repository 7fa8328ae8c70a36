# SPDX-License-Identifier: GPL-3.0-or-later
# Reads README.md and the pages of docs/ for the README test
# (readme_test.sh), each file on its own, in the order given (awk -v
# what=MODE -f readme.awk README.md docs/*.md, run in the source folder).
# LOC below is FILE:LINE. What it prints depends on `what`:
#
#   fences    "fence LOC LANG HOST" for every fenced block; "indented LOC"
#             for an indented code block (they cannot be told apart from
#             prose commands, so the pages have none); "unclosed LOC"
#   commands  "cmd LOC HOST TEXT" for every command line of a ```sh block
#             (blank lines and # comments skipped; "continued LOC" for a
#             line ending in a backslash); for a ```text block, "outfor LOC
#             CMD" naming the last command before it in the same file
#             (empty when there is none), then "out LOC TEXT" lines
#   spans     "span LOC SECTION TEXT" for every inline code span outside
#             the fences, SECTION being the current "## " heading ("-"
#             before the first, so that no field is empty);
#             "split LOC" for a line with an odd number of backticks
#   links     "link LOC TARGET" for every link and image target
#   heads     "head FILE ANCHOR" for every heading outside the fences, the
#             anchor a link to it takes (GitHub's: lower case, punctuation
#             dropped, blanks as hyphens)
#   forms     "form LOC TEXT" for every top-level form of the ```scheme
#             blocks, on one line with blanks squeezed
#   scheme    the Script-Fu case file: (t-plan N), then one readme-case
#             per form (see readme.scm), named readme-FILE-line-LINE after
#             the form's first line; only the forms for the GIMP given as
#             -v gimp=2 or -v gimp=3
#
# A block is for one GIMP when its info string names it after the language:
# ```sh gimp2, ```scheme gimp3. HOST is then gimp2 or gimp3, and "any" for a
# block with no host, which holds for both.
# Fields are separated by tabs. Parse errors go to stderr as
# "FILE:LINE: what" and make the exit status 1.
#
# In a ```scheme block each top-level form is one case. A form may carry
# what it must give in a comment, on its last line or alone on the line
# after it:
#   ; => DATUM        the form's value must be equal? to DATUM
#   ; error: TEXT     the form must fail with a message containing TEXT
# A form without one must succeed.

BEGIN {
  FS = "\n"
  OFS = "\t"
  in_fence = 0
  section = ""
  last_cmd = ""
  nforms = 0
  failed = 0
}

function parse_error(where, why) {
  printf "%s: %s\n", where, why > "/dev/stderr"
  failed = 1
}

function loc() { return FILENAME ":" FNR }

# The anchor of a heading, as GitHub makes it.
function anchor(s) {
  sub(/^#+[ \t]*/, "", s)
  s = tolower(trim(s))
  gsub(/[^a-z0-9 _-]/, "", s)
  gsub(/ /, "-", s)
  return s
}

# What one file leaves open is reported, and nothing carries on into the
# next file.
function end_file() {
  if (in_fence) {
    if (what == "fences") print "unclosed", fence_loc
    parse_error(fence_loc, "the fenced block is not closed")
    if (lang == "scheme") { pending = 0; depth = 0; in_string = 0; escaped = 0 }
  }
  in_fence = 0
  section = ""
  last_cmd = ""
}

function trim(s) {
  sub(/^[ \t]+/, "", s)
  sub(/[ \t]+$/, "", s)
  return s
}

function squeeze(s) {
  gsub(/[ \t\n]+/, " ", s)
  return trim(s)
}

function scheme_string(s) {
  gsub(/\\/, "\\\\", s)
  gsub(/"/, "\\\"", s)
  return "\"" s "\""
}

# A finished form, with its kind of expectation: "value", "error" or "".
function add_form(line, text, kind, expect) {
  nforms++
  form_host[nforms] = host
  form_line[nforms] = line
  form_text[nforms] = text
  form_kind[nforms] = kind
  form_expect[nforms] = expect
}

# The expectation a comment carries, into m_kind and m_expect; 0 when the
# comment is not one.
function marker(comment) {
  comment = trim(comment)
  if (comment ~ /^;[ \t]*=>/) {
    sub(/^;[ \t]*=>[ \t]*/, "", comment)
    m_kind = "value"; m_expect = comment
    return 1
  }
  if (comment ~ /^;[ \t]*error:/) {
    sub(/^;[ \t]*error:[ \t]*/, "", comment)
    m_kind = "error"; m_expect = comment
    return 1
  }
  return 0
}

# One line of a scheme block. Forms are read with a small reader that
# knows strings, comments and parentheses, which is all the README uses.
function scheme_line(s,    i, c, n, comment, start, ended) {
  if (pending) {
    if (marker(s)) {
      add_form(p_line, p_text, m_kind, m_expect)
      pending = 0
      return
    }
    add_form(p_line, p_text, "", "")
    pending = 0
  }
  n = length(s)
  comment = ""
  start = (depth > 0) ? 1 : 0
  ended = 0
  for (i = 1; i <= n; i++) {
    c = substr(s, i, 1)
    if (in_string) {
      if (escaped) escaped = 0
      else if (c == "\\") escaped = 1
      else if (c == "\"") in_string = 0
      continue
    }
    if (c == ";") { comment = substr(s, i); break }
    if (depth == 0) {
      if (c == " " || c == "\t") continue
      if (ended) { parse_error(loc(), "a second form on the line of another"); return }
      if (c != "(") { parse_error(loc(), "text outside a form: " substr(s, i)); return }
      f_line = loc()
      f_text = ""
      start = i
    }
    if (c == "\"") in_string = 1
    else if (c == "(") depth++
    else if (c == ")") {
      depth--
      if (depth == 0) {
        f_text = f_text substr(s, start, i - start + 1)
        ended = 1
        start = 0
      }
    }
  }
  if (depth > 0 && start > 0) {
    # The form goes on; keep this line of it without its comment.
    f_text = f_text substr(s, start, (comment == "" ? n + 1 : i) - start) "\n"
  }
  if (ended) {
    if (comment != "" && marker(comment)) {
      add_form(f_line, f_text, m_kind, m_expect)
    } else {
      pending = 1; p_line = f_line; p_text = f_text
    }
  }
}

function close_scheme() {
  if (pending) add_form(p_line, p_text, "", "")
  pending = 0
  if (depth != 0 || in_string) parse_error(fence_loc, "unbalanced form in the scheme block")
  depth = 0; in_string = 0; escaped = 0
}

# --- line by line ------------------------------------------------------------

FNR == 1 && NR > 1 { end_file() }

/^```/ {
  if (!in_fence) {
    in_fence = 1
    fence_loc = loc()
    lang = trim(substr($0, 4))
    host = "any"
    if (split(lang, words, /[ \t]+/) == 2) { lang = words[1]; host = words[2] }
    if (what == "fences") print "fence", loc(), lang, host
    if (lang == "text" && what == "commands") print "outfor", loc(), last_cmd
    next
  }
  if (trim($0) == "```") {
    if (lang == "scheme") close_scheme()
    in_fence = 0
    next
  }
}

in_fence {
  if (lang == "sh") {
    line = trim($0)
    if (line == "" || line ~ /^#/) next
    if (line ~ /\\$/) {
      if (what == "commands") print "continued", loc()
      next
    }
    last_cmd = line
    if (what == "commands") print "cmd", loc(), host, line
  } else if (lang == "text") {
    if (what == "commands") print "out", loc(), $0
  } else if (lang == "scheme") {
    scheme_line($0)
  }
  next
}

/^## / { section = trim(substr($0, 4)) }

/^#/ { if (what == "heads") print "head", FILENAME, anchor($0) }

{
  if (what == "fences" && ($0 ~ /^    / || $0 ~ /^\t/)) print "indented", loc()
  if (what == "spans") {
    s = $0
    ticks = gsub(/`/, "`", s)
    if (ticks % 2) print "split", loc()
    while (match(s, /`[^`]+`/)) {
      print "span", loc(), (section == "" ? "-" : section), substr(s, RSTART + 1, RLENGTH - 2)
      s = substr(s, RSTART + RLENGTH)
    }
  }
  if (what == "links") {
    s = $0
    while (match(s, /\]\([^)]+\)/)) {
      print "link", loc(), substr(s, RSTART + 2, RLENGTH - 3)
      s = substr(s, RSTART + RLENGTH)
    }
  }
}

END {
  end_file()
  if (what == "forms") {
    for (k = 1; k <= nforms; k++) print "form", form_line[k], squeeze(form_text[k])
  }
  if (what == "scheme") {
    n = 0
    for (k = 1; k <= nforms; k++) if (form_host[k] == "any" || form_host[k] == "gimp" gimp) n++
    print "(t-plan " n ")"
    for (k = 1; k <= nforms; k++) {
      if (form_host[k] != "any" && form_host[k] != "gimp" gimp) continue
      # The harness reads a case's name up to a colon.
      name = form_line[k]
      sub(/:/, "-line-", name)
      name = scheme_string("readme-" name)
      form = "(quote\n" form_text[k] "\n)"
      if (form_kind[k] == "value") {
        head = "'value (quote " form_expect[k] ")"
      } else if (form_kind[k] == "error") {
        head = "'error " scheme_string(form_expect[k])
      } else {
        head = "'run #f"
      }
      print "(readme-case " name " " head "\n" form ")"
    }
  }
  exit failed
}
