#!/usr/bin/env bash
# vellum-cli table replace and dedupe on dBASE, CSV and SQLite tables: counts, refusals,
# the preview without --yes, exit codes.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cli" table create "$dir/p.dbf" -f NAME:C:8 -f CITY:C:10 >/dev/null || fail "create"
printf 'NAME;CITY\nSmith;Paris\nBaker;Rome\nsmalls;Paris\nAdams;Parisian\nSmith;Rome\n' > "$dir/p.csv"
"$cli" table import "$dir/p.dbf" --csv "$dir/p.csv" >/dev/null || fail "fill the table"
[ "$("$cli" table dump "$dir/p.dbf" | wc -l)" = 6 ] || fail "filled: $("$cli" table dump "$dir/p.dbf")"

# Without --yes: the count of matching records, nothing changed, exit 1.
out=$("$cli" table replace "$dir/p.dbf" --field NAME --find sm --replace SM 2>"$dir/err"); rc=$?
[ $rc = 1 ] || fail "preview exit $rc"
[ "$out" = "Matching records: 3" ] || fail "preview: $out"
grep -q "confirm with --yes" "$dir/err" || fail "preview question: $(cat "$dir/err")"
"$cli" table dump "$dir/p.dbf" | grep -q "^Smith,Paris$" || fail "preview changed the table"

# Two pairs: both must match; --whole compares the whole value.
out=$("$cli" table replace "$dir/p.dbf" --field NAME --find smith --replace Smyth \
  --field CITY --find paris --replace PARIS --whole --yes) || fail "replace two fields"
[ "$out" = "$(printf 'Records changed: 1\nRecords refused: 0')" ] || fail "two fields: $out"
"$cli" table dump "$dir/p.dbf" | grep -q "^Smyth,PARIS$" || fail "both fields replaced"
"$cli" table dump "$dir/p.dbf" | grep -q "^Smith,Rome$" || fail "other Smith kept"

# Case-sensitive partial; a text longer than the field is refused (exit 1), the rest done.
out=$("$cli" table replace "$dir/p.dbf" --field CITY --find Paris --replace Paris-Nord \
  --case-sensitive --yes 2>"$dir/err"); rc=$?
[ $rc = 1 ] || fail "refusal exit $rc"
[ "$out" = "$(printf 'Records changed: 1\nRecords refused: 1')" ] || fail "refused: $out"
grep -q "Record 4: the new text of CITY is 13 characters long" "$dir/err" \
  || fail "refusal message: $(cat "$dir/err")"
"$cli" table dump "$dir/p.dbf" | grep -q "^smalls,Paris-Nord$" || fail "replaced"
"$cli" table dump "$dir/p.dbf" | grep -q "^Adams,Parisian$" || fail "refused record kept"

"$cli" table replace "$dir/p.dbf" --field TOWN --find a --replace b --yes 2>"$dir/err"; rc=$?
[ $rc = 1 ] || fail "missing field exit $rc"
grep -q "Can't find field: TOWN" "$dir/err" || fail "missing field: $(cat "$dir/err")"
"$cli" table replace "$dir/p.dbf" --field NAME --find a --yes 2>/dev/null; rc=$?
[ $rc = 2 ] || fail "unpaired --find exit $rc"

# Dedupe: the first record of each key stays, case ignored unless asked.
"$cli" table dedupe "$dir/p.dbf" --key NAME 2>/dev/null; rc=$?
[ $rc = 1 ] || fail "dedupe without --yes exit $rc"
out=$("$cli" table dedupe "$dir/p.dbf" --key 'NAME;CITY' --case-sensitive --yes) || fail "dedupe"
[ "$out" = "Duplicate records removed: 0" ] || fail "dedupe exact: $out"
printf 'ID,NAME\n1,Ann\n2,ann\n3,Bob\n4,ANN\n' > "$dir/q.csv"
out=$("$cli" table replace "$dir/q.csv" --field NAME --find n --replace nn --yes) || fail "csv replace"
[ "$out" = "$(printf 'Records changed: 3\nRecords refused: 0')" ] || fail "csv replace: $out"
[ "$(cat "$dir/q.csv" | tr -d '\r')" = "$(printf 'ID,NAME\n1,Annnn\n2,annnn\n3,Bob\n4,Annnn')" ] \
  || fail "csv replaced: $(cat "$dir/q.csv")"
out=$("$cli" table dedupe "$dir/q.csv" --key NAME --yes) || fail "dedupe csv"
[ "$out" = "Duplicate records removed: 2" ] || fail "dedupe csv: $out"
[ "$(cat "$dir/q.csv" | tr -d '\r')" = "$(printf 'ID,NAME\n1,Annnn\n3,Bob')" ] \
  || fail "csv left: $(cat "$dir/q.csv")"
out=$("$cli" table dedupe "$dir/p.dbf" --key CITY --pack --yes) || fail "dedupe pack"
[ "$out" = "Duplicate records removed: 1" ] || fail "dedupe city: $out"
"$cli" table info "$dir/p.dbf" | grep -q "^Records: 4$" || fail "packed: $("$cli" table info "$dir/p.dbf")"

# SQLite: one transaction; a clash of a UNIQUE column rolls the whole replace back.
: > "$dir/t.sqlite"
"$cli" sql "$dir/t.sqlite" "CREATE TABLE t (id INTEGER PRIMARY KEY, code TEXT UNIQUE); INSERT INTO t VALUES (1, 'x3'), (2, 'x1'), (3, 'y1')" >/dev/null || fail "sqlite"
"$cli" table replace "$dir/t.sqlite:t" --field code --find x --replace y --yes 2>"$dir/err"; rc=$?
[ $rc = 1 ] || fail "clash exit $rc"
grep -q "rolled back: no record was changed" "$dir/err" || fail "clash message: $(cat "$dir/err")"
[ "$("$cli" sql "$dir/t.sqlite" "SELECT code FROM t ORDER BY id" | tr '\n' ' ')" = "code x3 x1 y1 " ] \
  || fail "rolled back"
out=$("$cli" table dedupe "$dir/t.sqlite:t" --key "code" --yes) || fail "sqlite dedupe"
[ "$out" = "Duplicate records removed: 0" ] || fail "sqlite dedupe: $out"
echo "ok"
