#!/usr/bin/env bash
# vellum-cli sql --file: a script cut by separator lines runs statement by statement, with a
# line per statement, errors with their line numbers, going on or stopping at the first
# error; and table info --create-table, whose text run in SQLite makes a table of the same
# fields.
set -u
cli=$1
data=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
db="$dir/t.sqlite"
touch "$db" # an empty file is an empty SQLite database

cat > "$dir/script.sql" <<'SQL'
// the table
create table t (id integer primary key, name text)
;
insert into t values (1, 'first
;
line')
;
insert into t values (1, 'again')
;
  ;
insert into t values (2, 'two')
;
select id from t order by id
SQL
"$cli" sql "$db" --file "$dir/script.sql" >"$dir/out" 2>"$dir/err"; rc=$?
[ $rc = 1 ] || fail "going on exit $rc"
grep -q '^Statement 3 (line 8) insert into t values (1, .again.) failed: .*UNIQUE' "$dir/err" ||
  fail "error message: $(cat "$dir/err")"
grep -q '^1 (line 2) create table t (id integer primary key, name text): 0 row(s) changed, [0-9.]* ms$' "$dir/out" ||
  fail "first line: $(cat "$dir/out")"
grep -q '^2 (line 4) insert into t values (1, .first: 1 row(s) changed' "$dir/out" || fail "literal: $(cat "$dir/out")"
grep -q '^4 (line 11) insert into t values (2, .two.): 1 row(s) changed' "$dir/out" ||
  fail "after the error and a blank statement: $(cat "$dir/out")"
grep -q '^5 (line 13) select id from t order by id: 2 row(s)' "$dir/out" || fail "select: $(cat "$dir/out")"
[ "$(tail -n 3 "$dir/out")" = "$(printf 'id\n1\n2')" ] || fail "result: $(cat "$dir/out")"
out=$("$cli" sql "$db" "select name from t where id = 1")
[ "$out" = "$(printf 'name\n"first\n;\nline"')" ] || fail "literal kept: $out"

rm -f "$db"
touch "$db"
"$cli" sql "$db" --file "$dir/script.sql" --stop-on-error >"$dir/out" 2>"$dir/err"; rc=$?
[ $rc = 1 ] || fail "stop exit $rc"
grep -q '^Statement 3 (line 8)' "$dir/err" || fail "stop message: $(cat "$dir/err")"
grep -q '^4 ' "$dir/out" && fail "ran on after the error: $(cat "$dir/out")"
out=$("$cli" sql "$db" "select count(*) as n from t")
[ "$out" = "$(printf 'n\n1')" ] || fail "earlier statements kept: $out"

printf 'create table g (a int)\nGO\ninsert into g values (1);\ninsert into g values (2);\nGO\n' >"$dir/go.sql"
"$cli" sql "$db" --file "$dir/go.sql" --separator GO >"$dir/out" || fail "own separator: $(cat "$dir/out")"
out=$("$cli" sql "$db" "select count(*) as n from g")
[ "$out" = "$(printf 'n\n2')" ] || fail "own separator rows: $out"
"$cli" sql "$db" >/dev/null 2>&1 && fail "neither statement nor script"

# CREATE TABLE texts of a dBASE table with a production index and of a Paradox table.
touch "$dir/copy.sqlite"
cp "$data/dbf/payments.dbf" "$data/dbf/payments.cdx" "$data/paradox/CUSTOMER."* "$dir/"
for table in payments.dbf CUSTOMER.DB; do
  "$cli" table info "$dir/$table" --create-table >"$dir/create.sql" || fail "create text of $table"
  head -n 1 "$dir/create.sql" | grep -q "^CREATE TABLE \"$table\" ($" || fail "first line: $(cat "$dir/create.sql")"
  [ "$(tail -n 1 "$dir/create.sql")" = ");" ] || fail "last line: $(cat "$dir/create.sql")"
  "$cli" sql "$dir/copy.sqlite" --file "$dir/create.sql" >/dev/null || fail "runs in SQLite: $(cat "$dir/create.sql")"
  "$cli" table fields "$dir/$table" | cut -f 2 >"$dir/want"
  "$cli" table fields "$dir/copy.sqlite:$table" | cut -f 2 >"$dir/got"
  diff "$dir/want" "$dir/got" >&2 || fail "fields of $table differ"
done
grep -q '^  PRIMARY KEY (' "$dir/create.sql" || fail "Paradox key: $(cat "$dir/create.sql")"
echo "ok"
