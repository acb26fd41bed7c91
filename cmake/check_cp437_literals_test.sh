#!/bin/sh
# check_cp437_literals.sh on a small tree of its own: the literals it must
# name (file and line) and the ones it must let pass.
# Usage: check_cp437_literals_test.sh <the check>
check="$1"
tree=$(mktemp -d /tmp/cp437_literals_XXXXXX) || exit 2
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/kvix/text" "$tree/common" "$tree/hook" "$tree/toss" "$tree/cmake"

# Nothing here may be named.
cat > "$tree/kvix/passes.cpp" <<'EOF'
// "Brevlådan" in a comment, and 'ä' too
/* "Möte" in a
   block comment */
const char* a = "Brevlådan"_cp437;
const char* b = "Du har inte rätt "
                // a comment between the parts
                "att läsa texten."_cp437;
const char* c = "Ärende: "  "%s"_cp437;
const char16_t* d = u"Å";
const char32_t e = U'ö';
int n = 1'000'000; const char* f = "Ö"_cp437;
const char* g = "\"Ä\" och 'Ö'"_cp437;
const char* h = R"(/* no comment */ "not the end)" "ä"_cp437;
const char* i = "// no comment ä"_cp437;
EOF
cat > "$tree/common/utf8_output.cpp" <<'EOF'
const char* forTerminals = "Grüß";
const char* notAllowed = "Grüße";
EOF
printf '%s\n' '# a comment' 'common/utf8_output.cpp "Grüß"' > "$tree/cmake/utf8_literals.txt"
printf 'const char* a = "ä";\n' > "$tree/hook/hook_test.cpp"
printf 'const char* a = "ä";\n' > "$tree/kvix/text/test_utf8.h"
printf 'const char* a = "ä";\n' > "$tree/toss/store_test_support.h"
printf 'const char* a = "ä";\n' > "$tree/toss/notes.txt"

# Each of these must be named, at the line where the literal begins.
cat > "$tree/toss/fails.cpp" <<'EOF'
const char* a = "Användaren raderad.\n";
const char* b = "rätt"_cp437; const char* c = "fel ö";
const char* d = "två "
                "delar å";
char e = 'ä';
const char* f = R"x(
rå )" text)x";
int n = 1'000; const char* g = "ö";
/* "ok" */ const char* h = "ä" /* "ok" */ ;
const char* i = "ö"; const char* j = "x"_cp437;
const char* k = "é" + "x"_cp437;
EOF

status=0
expect() {  # <what the check printed> <the names it must print, one a line>
  got=$(printf '%s\n' "$1" | grep -oE '^[a-z/_0-9]+\.(cpp|h):[0-9]+' | sort)
  want=$(printf '%s\n' "$2" | sort)
  if [ "$got" != "$want" ]; then
    echo "named:"; printf '%s\n' "$got"
    echo "expected:"; printf '%s\n' "$want"
    status=1
  fi
}
out=$("$check" "$tree")
code=$?
[ "$code" -eq 1 ] || { echo "exit code $code, expected 1"; status=1; }
expect "$out" "common/utf8_output.cpp:2
toss/fails.cpp:1
toss/fails.cpp:2
toss/fails.cpp:3
toss/fails.cpp:5
toss/fails.cpp:6
toss/fails.cpp:8
toss/fails.cpp:9
toss/fails.cpp:10
toss/fails.cpp:11"

rm "$tree/toss/fails.cpp"
printf 'const char* forTerminals = "Grüß";\n' > "$tree/common/utf8_output.cpp"
out=$("$check" "$tree")
code=$?
[ "$code" -eq 0 ] || { echo "exit code $code on a clean tree:"; printf '%s\n' "$out"; status=1; }
exit $status
