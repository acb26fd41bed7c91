#!/bin/sh
# The board's texts reach the store, the line and every comparison as CP437,
# and the source spells them in UTF-8 with the _cp437 literal that converts
# them at compile time. A string or character literal with a letter beyond
# ASCII and without that suffix would send the UTF-8 bytes instead, so this
# check fails on one in the programs' own code: kvix/, common/, hook/, toss/.
#
# Adjacent literals are one text, converted whole when any part carries the
# suffix, as the compiler treats them. Comments are not code, and literals
# with an encoding prefix (u8"", u"", U"", L"") are not the bytes a line gets.
#
# A literal that is UTF-8 on purpose (text for a UTF-8 terminal, a table that
# lists both forms) is allowed by a line of cmake/utf8_literals.txt:
#   <file> <the literal as the source spells it, quotes included>
# so the allowance names what it allows and survives edits around it.
cd "$1" || exit 2
allow=cmake/utf8_literals.txt
# Tests and their support headers (x_test.cpp, x_test_support.h, test_x.h)
# are left out.
files=$(find kvix common hook toss \( -name '*.cpp' -o -name '*.h' \) \
  ! -name '*_test.cpp' ! -name '*_test_*' ! -name 'test_*' 2>/dev/null | sort)
[ -n "$files" ] || exit 0
# shellcheck disable=SC2086  # the names have no spaces
found=$(LC_ALL=C awk -v allowFile="$allow" '
  BEGIN {
    while ((getline entry < allowFile) > 0) {
      if (entry ~ /^#/ || entry !~ / /) continue
      allowed[entry] = 1
    }
  }
  FNR == 1 { endGroup(); state = "code" }
  # A group is the literals written next to each other: wrong when one of
  # them is beyond ASCII, not allowed, and no part converts the whole.
  function endGroup() {
    if (groupOpen && badText != "" && !groupConverted) print badFile ":" badLine ": " badText
    groupOpen = 0; groupConverted = 0; badText = ""
  }
  function literal(text, prefix, suffix, quote, line) {
    if (quote == "\047" || !groupOpen) { endGroup(); groupOpen = 1 }
    # u8"", u"", U"" and L"" are not the narrow bytes the line gets.
    if (prefix !~ /^(u8|u|U|L)/ && text ~ /[\200-\377]/ && !allowed[FILENAME " " text] && badText == "") {
      badText = text; badFile = FILENAME; badLine = line
    }
    if (suffix == "_cp437") groupConverted = 1
    if (quote == "\047") endGroup()
  }
  # The identifier characters from position i on.
  function suffixAt(s, i,   j) {
    j = i
    while (j <= length(s) && substr(s, j, 1) ~ /[A-Za-z0-9_]/) j++
    return substr(s, i, j - i)
  }
  # True when the quote at i stands inside a number, as a digit separator.
  function inNumber(s, i,   j) {
    j = i - 1
    while (j >= 1 && substr(s, j, 1) ~ /[A-Za-z0-9_.\047]/) j--
    return j + 1 < i && substr(s, j + 1, 1) ~ /[0-9]/
  }
  {
    s = $0; n = length(s); i = 1
    if (state == "raw") {
      k = index(s, rawEnd)
      if (k == 0) { rawText = rawText "\n" s; next }
      rawText = rawText "\n" substr(s, 1, k + length(rawEnd) - 1)
      i = k + length(rawEnd)
      suffix = suffixAt(s, i); i += length(suffix)
      literal(rawText, rawPrefix, suffix, "\"", rawLine)
      state = "code"
    }
    while (i <= n) {
      c = substr(s, i, 1)
      if (state == "block") {
        k = index(substr(s, i), "*/")
        if (k == 0) break
        i += k + 1; state = "code"; continue
      }
      if (c == "/" && substr(s, i + 1, 1) == "/") break
      if (c == "/" && substr(s, i + 1, 1) == "*") { state = "block"; i += 2; continue }
      if (c == " " || c == "\t" || c == "\r") { i++; continue }
      if (c == "\"" || (c == "\047" && !inNumber(s, i))) {
        p = i - 1
        while (p >= 1 && substr(s, p, 1) ~ /[u8ULR]/) p--
        prefix = substr(s, p + 1, i - p - 1)
        if (c == "\"" && prefix ~ /R$/) {
          open = index(substr(s, i + 1), "(")
          rawEnd = ")" substr(s, i + 1, open - 1) "\""
          k = index(substr(s, i + 1 + open), rawEnd)
          if (k == 0) { state = "raw"; rawText = substr(s, i); rawPrefix = prefix; rawLine = FNR; break }
          e = i + open + k + length(rawEnd) - 1
        } else {
          e = i + 1
          while (e <= n && substr(s, e, 1) != c) e += (substr(s, e, 1) == "\\") ? 2 : 1
        }
        suffix = suffixAt(s, e + 1)
        literal(substr(s, i, e - i + 1), prefix, suffix, c, FNR)
        i = e + 1 + length(suffix)
        continue
      }
      endGroup()
      i++
    }
  }
  END { endGroup() }
' $files)
if [ -n "$found" ]; then
  echo "texts beyond ASCII without _cp437 (the line would get UTF-8 bytes):"
  printf '%s\n' "$found"
  echo "write \"...\"_cp437, or allow a literal meant as UTF-8 in cmake/utf8_literals.txt"
  exit 1
fi
exit 0
