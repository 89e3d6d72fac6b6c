#!/usr/bin/env bash
# vellum-cli alias and sql: aliases in an alias file, statements on an SQLite alias and on a
# folder of table files, CSV output, exit codes and messages.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
aliases="$dir/Aliases.ini"

"$cli" alias --alias-file "$aliases" add Books sqlite "DATABASE=$dir/books.sqlite" || fail "add"
"$cli" alias --alias-file "$aliases" add Files STANDARD "PATH=$dir/files" || fail "add folder"
out=$("$cli" alias --alias-file "$aliases" list)
[ "$out" = "$(printf 'Books\tSQLITE\nFiles\tSTANDARD')" ] || fail "list: $out"
out=$("$cli" alias --alias-file "$aliases" show books)
[ "$out" = "$(printf 'DRIVER=SQLITE\nDATABASE=%s/books.sqlite' "$dir")" ] || fail "show: $out"
"$cli" alias --alias-file "$aliases" add Bad ORACLE 2>"$dir/err"; rc=$?
[ $rc = 1 ] || fail "bad driver exit $rc"
grep -q "ORACLE" "$dir/err" || fail "bad driver message: $(cat "$dir/err")"
"$cli" alias --alias-file "$aliases" add Pg POSTGRESQL "PASSWORD=x" 2>"$dir/err"; rc=$?
[ $rc = 1 ] || fail "password stored, exit $rc"

out=$("$cli" sql --alias-file "$aliases" BOOKS \
  "CREATE TABLE t (id INTEGER PRIMARY KEY, title TEXT); INSERT INTO t VALUES (1, 'A, \"B\"'), (2, NULL)")
[ "$out" = "2 row(s) changed" ] || fail "create: $out"
out=$("$cli" sql --alias-file "$aliases" books "SELECT * FROM t ORDER BY id")
[ "$out" = "$(printf 'id,title\n1,"A, ""B"""\n2,')" ] || fail "select: $out"
"$cli" sql --alias-file "$aliases" books "SELEC 1" 2>"$dir/err"; rc=$?
[ $rc = 1 ] || fail "bad sql exit $rc"
grep -q "syntax error" "$dir/err" || fail "sql message: $(cat "$dir/err")"
"$cli" sql --alias-file "$aliases" nothing "SELECT 1" 2>"$dir/err"; rc=$?
[ $rc = 1 ] || fail "unknown alias exit $rc"
grep -q "Unknown database alias 'nothing'" "$dir/err" || fail "alias message: $(cat "$dir/err")"

mkdir "$dir/files"
printf 'NAME,CITY\r\nSmith,Paris\r\nBaker,Rome\r\n' > "$dir/files/people.csv"
out=$("$cli" sql --alias-file "$aliases" files "UPDATE people SET CITY = 'Lyon' WHERE NAME = 'Baker'")
[ "$out" = "1 row(s) changed" ] || fail "folder update: $out"
out=$("$cli" sql "$dir/files" "SELECT NAME FROM \"people.csv\" WHERE CITY = 'Lyon'")
[ "$out" = "$(printf 'NAME\nBaker')" ] || fail "folder by path: $out"

"$cli" alias --alias-file "$aliases" remove FILES || fail "remove"
out=$("$cli" alias --alias-file "$aliases" list)
[ "$out" = "$(printf 'Books\tSQLITE')" ] || fail "after remove: $out"
"$cli" alias --alias-file "$aliases" remove Files 2>/dev/null; rc=$?
[ $rc = 1 ] || fail "remove twice exit $rc"
echo "ok"
