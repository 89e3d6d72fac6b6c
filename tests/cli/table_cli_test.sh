#!/usr/bin/env bash
# vellum-cli table dump and fields on delimited and fixed-width files; exit codes and messages.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf 'NAME;CITY;AGE\r\nSmith;Paris;40\r\n"Baker, Jr.";Rome;50\r\nadams;Paris;30\r\n' > "$dir/people.csv"
out=$("$cli" table dump "$dir/people.csv" --sep ';') || fail "dump"
[ "$out" = "$(printf 'NAME,CITY,AGE\nSmith,Paris,40\n"Baker, Jr.",Rome,50\nadams,Paris,30')" ] \
  || fail "dump output: $out"
out=$("$cli" table dump "$dir/people.csv" --sep ';' --filter "CITY = 'Par*' and AGE > 35")
[ "$out" = "$(printf 'NAME,CITY,AGE\nSmith,Paris,40')" ] || fail "filter: $out"
out=$("$cli" table dump "$dir/people.csv" --sep ';' --order "CITY;-AGE" --limit 2)
[ "$out" = "$(printf 'NAME,CITY,AGE\nSmith,Paris,40\nadams,Paris,30')" ] || fail "order: $out"
out=$("$cli" table dump "$dir/people.csv" --sep ';' --order NAME -i --filter "name = 'SMITH'")
[ "$out" = "$(printf 'NAME,CITY,AGE\nSmith,Paris,40')" ] || fail "case-insensitive: $out"

printf 'NAME=5\r\nCITY=10\r\nAGE=3\r\n' > "$dir/people.sch"
out=$("$cli" table fields "$dir/people.csv" --sep ';' --schema "$dir/people.sch")
[ "$out" = "$(printf 'No\tName\tType\tTypeName\tSize\tFlags\n1\tNAME\t1\tftString\t5\t-\n2\tCITY\t1\tftString\t10\t-\n3\tAGE\t1\tftString\t3\t-')" ] \
  || fail "fields: $out"

printf 'ABCDEFGHIJ\n  x   y  z\n' > "$dir/fixed.txt"
printf 'A=3\nB=5\nC=2\n' > "$dir/fixed.sch"
out=$("$cli" table dump "$dir/fixed.txt" --type fixed --schema "$dir/fixed.sch" --trim)
[ "$out" = "$(printf 'A,B,C\nABC,DEFGH,IJ\nx,y,z')" ] || fail "fixed: $out"
out=$("$cli" table fields "$dir/fixed.txt" --type fixed --schema "$dir/fixed.sch")
echo "$out" | grep -q "^2	B	1	ftString	5	readonly$" || fail "fixed fields: $out"

"$cli" table dump "$dir/nothing.csv" 2>"$dir/err"; rc=$?
[ $rc = 1 ] || fail "missing file exit $rc"
grep -q "nothing.csv" "$dir/err" || fail "message names the file"
"$cli" table dump "$dir/people.csv" --sep ';' --filter "AGE >" 2>"$dir/err"; rc=$?
[ $rc = 1 ] || fail "bad filter exit $rc"
grep -q "position 6" "$dir/err" || fail "filter message: $(cat "$dir/err")"
"$cli" table dump "$dir/people.csv" --type dbase >/dev/null 2>&1; rc=$?
[ $rc = 2 ] || fail "bad usage exit $rc"
echo "ok"
