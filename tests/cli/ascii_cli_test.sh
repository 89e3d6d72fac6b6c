#!/usr/bin/env bash
# vellum-cli table on ASCII tables (.txt with a .sch schema): create, dump, fields, indexes,
# pack, rename, delete; a .txt without a schema stays a delimited text file.
set -u
cli=$1
data=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cli" table create "$dir/p.txt" --format fixed -f NAME:C:8 -f PRICE:N:7:2 -f BORN:D || fail "create"
grep -q "^FILETYPE = FIXED" "$dir/p.sch" || fail "schema written: $(cat "$dir/p.sch")"
grep -q "^FIELD2 = PRICE,FLOAT,7,02,08" "$dir/p.sch" || fail "field line: $(cat "$dir/p.sch")"
"$cli" table fields "$dir/p.txt" | grep -q "^2	PRICE	6	ftFloat	7" || fail "fields"
"$cli" table create "$dir/p.txt" -f A:C:1 2>"$dir/err" && fail "create over a table without --yes"
grep -q "exists" "$dir/err" || fail "question names the reason"
"$cli" table create "$dir/m.txt" -f NOTE:M 2>/dev/null && fail "a memo field cannot be created"
[ -f "$dir/m.txt" ] && fail "nothing is left of a refused create"

cp "$data/customer.txt" "$data/customer.sch" "$dir/"
"$cli" table dump "$dir/customer.txt" --limit 1 | sed -n 2p |
  grep -q '^1221,"Kauai ""Dive"" Shoppe",12,True' \
  || fail "dump: $("$cli" table dump "$dir/customer.txt")"
[ "$("$cli" table indexes "$dir/customer.txt" | wc -l)" = 1 ] || fail "indexes"
[ "$("$cli" table pack "$dir/customer.txt" --yes)" = "The ASCII table is packed." ] || fail "pack"
[ "$(grep -c . "$dir/customer.txt")" = 3 ] || fail "packed file: $(cat "$dir/customer.txt")"
"$cli" table rename "$dir/customer.txt" clients >/dev/null || fail "rename"
[ -f "$dir/clients.txt" ] && [ -f "$dir/clients.sch" ] && [ ! -f "$dir/customer.sch" ] \
  || fail "renamed files: $(ls "$dir")"
[ "$("$cli" table dump "$dir/clients.txt" | wc -l)" = 4 ] || fail "renamed table reads"
"$cli" table delete "$dir/clients.txt" --yes >/dev/null || fail "delete"
[ -f "$dir/clients.txt" ] || [ -f "$dir/clients.sch" ] && fail "deleted files: $(ls "$dir")"

printf 'A,B\r\n1,2\r\n' >"$dir/plain.txt"
[ "$("$cli" table dump "$dir/plain.txt")" = "$(printf 'A,B\n1,2')" ] || fail "delimited .txt"
printf '[bad]\nFIELD1=A,MONEY,5\n' >"$dir/bad.sch"
printf 'x\n' >"$dir/bad.txt"
"$cli" table dump "$dir/bad.txt" 2>"$dir/err"; [ $? = 1 ] || fail "damaged schema exit code"
grep -q "bad.sch" "$dir/err" || fail "error names the schema: $(cat "$dir/err")"
echo ok
