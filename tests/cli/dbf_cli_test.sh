#!/usr/bin/env bash
# vellum-cli table on dBASE/FoxPro tables: create, dump, fields, indexes, maintenance, exit codes.
set -u
cli=$1
data=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cli" table create "$dir/p.dbf" --format dbase4 -f NAME:C:10 -f CITY:C:10 -f NOTE:M || fail "create"
[ -f "$dir/p.dbt" ] || fail "memo file created"
"$cli" table fields "$dir/p.dbf" | grep -q "^2	CITY	1	ftString	10" || fail "fields"
"$cli" table create "$dir/p.dbf" -f A:C:1 2>"$dir/err" && fail "create over a table without --yes"
grep -q "exists" "$dir/err" || fail "question names the reason"

cp "$data/people.dbf" "$dir/"
[ "$("$cli" table dump "$dir/people.dbf")" = "$(printf 'NAME,BIRTHDATE\nAlice,1987-03-01\nBob,1980-11-12')" ] \
  || fail "dump"
"$cli" table recall "$dir/people.dbf" 3 || fail "recall"
[ "$("$cli" table dump "$dir/people.dbf" | wc -l)" = 4 ] || fail "recalled record shown"
"$cli" table sort "$dir/people.dbf" NAME:desc --yes || fail "sort"
[ "$("$cli" table dump "$dir/people.dbf" | sed -n 2p)" = "Deleted Guy,1979-12-22" ] || fail "sorted"
"$cli" table zap "$dir/people.dbf" 2>/dev/null; [ $? = 1 ] || fail "zap without --yes must fail"
[ "$("$cli" table dump "$dir/people.dbf" | wc -l)" = 4 ] || fail "zap without --yes changed the table"
[ "$("$cli" table zap "$dir/people.dbf" --yes)" = "The table is empty!" ] || fail "zap"
[ "$("$cli" table dump "$dir/people.dbf" | wc -l)" = 1 ] || fail "zapped"

cp "$data/setup.dbf" "$data/setup.CDX" "$dir/"
"$cli" table indexes "$dir/setup.dbf" | grep -q "^KEY_NAME	KEY_NAME	key_name	1	1" || fail "indexes"
[ "$("$cli" table reindex "$dir/setup.dbf")" = "Regenerate all out-of-date indexes is succesful!" ] \
  || fail "reindex"
[ "$("$cli" table remove-index-flag "$dir/setup.dbf")" = "Flag removed!" ] || fail "remove flag"
"$cli" table info "$dir/setup.dbf" | grep -q "Production index: none" || fail "flag cleared"
[ "$("$cli" table pack "$dir/setup.dbf" --yes)" = "Pack DBASE table is succesful!" ] || fail "pack"

"$cli" table dump "$data/fuzz/reader-new-overflow.bin" --type dbf 2>"$dir/err"; rc=$?
[ $rc = 1 ] || fail "damaged file exit $rc"
grep -q "reader-new-overflow.bin" "$dir/err" || fail "message names the file"
"$cli" table sort "$dir/setup.dbf" A B C D E F --yes 2>/dev/null && fail "six sort fields"
echo "ok"
