#!/usr/bin/env bash
# vellum-cli compare and run: result file contents, default place, exit codes and messages.
set -u
cli=$1
examples=$(cd "$(dirname "$0")/../../examples" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export VELLUM_HOME="$dir/home"

# Unordered tables: ordered by their keys first, so only real differences show.
printf 'ID,NAME\r\nC,Cid\r\nA,Ann\r\nB,Bob\r\n' > "$dir/src.csv"
printf 'NAME,ID\r\nBob,B\r\nAnn,A\r\nDan,D\r\n' > "$dir/dst.csv"
out=$("$cli" compare "$dir/src.csv" "$dir/dst.csv" --key 'ID;ID' --field 'NAME;NAME' \
      --out "$dir/res.txt" 2>"$dir/err"); rc=$?
[ $rc = 3 ] || fail "differences exit $rc: $(cat "$dir/err")"
[ "$out" = "$dir/res.txt" ] || fail "path on stdout: $out"
[ "$(cat "$dir/res.txt")" = "$(printf 'db_compstate\ts_ID\td_ID\ts_NAME\td_NAME\r\n2\tC\t\tCid\t\r\n1\t\tD\t\tDan\r')" ] \
  || fail "result: $(cat -A "$dir/res.txt")"

# Equal tables: exit 0, the result file under the program folder's Temp/CompareDBs.
out=$("$cli" compare "$dir/src.csv" "$dir/src.csv" --key 'ID;ID' --all-fields 2>/dev/null); rc=$?
[ $rc = 0 ] || fail "equal exit $rc"
case "$out" in "$dir/home/Temp/CompareDBs/"????????.csv) ;; *) fail "default place: $out" ;; esac
[ "$(wc -l < "$out")" = 1 ] || fail "title only: $(cat "$out")"

# Without ordering the unordered tables give spurious differences.
"$cli" compare "$dir/src.csv" "$dir/dst.csv" --key 'ID;ID' --no-order --out "$dir/raw.txt" \
  >/dev/null 2>&1
[ "$(wc -l < "$dir/raw.txt")" -gt 3 ] || fail "no-order rows: $(cat "$dir/raw.txt")"

# A compare project: the data source sections name the files, the pairs come from the project.
cat > "$dir/plain.vpj" <<VPJ
[ProjectType]
PT=1
[DbSource]
DBS_DBTYPE=0
DBS_TCSVFILENAME=$dir/src.csv
DBS_TCSVSEPCHAR=,
[DbDest]
DBS_DBTYPE=0
DBS_TCSVFILENAME=$dir/dst.csv
DBS_TCSVSEPCHAR=,
[GrKeyFields]
ID|ftString|ID|ftString|
[GrCompFields]
NAME|ftString|NAME|ftString|
VPJ
"$cli" holder encrypt "$dir/plain.vpj" "$dir/cmp.vpj" || fail "encrypt"
out=$("$cli" run "$dir/cmp.vpj" --out "$dir/run.txt" 2>"$dir/err"); rc=$?
[ $rc = 3 ] || fail "run exit $rc: $(cat "$dir/err")"
cmp -s "$dir/run.txt" "$dir/res.txt" || fail "run result: $(cat -A "$dir/run.txt")"

# The destination as a table of an SQLite database: the same differences.
sqlite3 "$dir/dst.db3" "CREATE TABLE people (NAME TEXT, ID TEXT PRIMARY KEY);
  INSERT INTO people VALUES ('Bob','B'),('Ann','A'),('Dan','D');" || fail "sqlite3"
sed -e '/^\[DbDest\]/,/^\[GrKeyFields\]/c\
[DbDest]\
DBS_DBTYPE=1\
DBS_BDETALIAS='"$dir"'/dst.db3\
DBS_BDETNAME=people\
[GrKeyFields]' "$dir/plain.vpj" > "$dir/plain3.vpj"
"$cli" holder encrypt "$dir/plain3.vpj" "$dir/sql.vpj" || fail "encrypt"
"$cli" run "$dir/sql.vpj" --out "$dir/sql.txt" >/dev/null 2>"$dir/err"; rc=$?
[ $rc = 3 ] || fail "sql run exit $rc: $(cat "$dir/err")"
cmp -s "$dir/sql.txt" "$dir/res.txt" || fail "sql run result: $(cat -A "$dir/sql.txt")"

# Errors: a missing key field, a project of another type, a missing file, bad usage.
"$cli" compare "$dir/src.csv" "$dir/dst.csv" --key 'ID;NOPE' 2>"$dir/err"; rc=$?
[ $rc = 1 ] || fail "missing field exit $rc"
grep -q "NOPE" "$dir/err" || fail "missing field message: $(cat "$dir/err")"
sed 's/^PT=1/PT=2/' "$dir/plain.vpj" > "$dir/plain2.vpj"
"$cli" holder encrypt "$dir/plain2.vpj" "$dir/imp.vpj" || fail "encrypt"
"$cli" run "$dir/imp.vpj" 2>"$dir/err"; rc=$?
[ $rc = 1 ] || fail "other type exit $rc"
grep -q "type 2" "$dir/err" || fail "other type message: $(cat "$dir/err")"
"$cli" compare "$dir/none.csv" "$dir/dst.csv" --key 'ID;ID' 2>"$dir/err"; rc=$?
[ $rc = 1 ] || fail "missing file exit $rc"
grep -q "none.csv" "$dir/err" || fail "missing file message: $(cat "$dir/err")"
"$cli" compare "$dir/src.csv" "$dir/dst.csv" >/dev/null 2>&1; rc=$?
[ $rc = 2 ] || fail "no key exit $rc"

# dBASE tables: a copy is equal; after emptying the copy every record is missing from it.
cp "$examples/customer.dbf" "$dir/a.dbf"
cp "$examples/customer.dbf" "$dir/b.dbf"
"$cli" compare "$dir/a.dbf" "$dir/b.dbf" --key 'ID;ID' --field 'NAME;NAME' \
  --out "$dir/dbf.csv" >/dev/null 2>&1 || fail "equal dBASE tables exit $?"
"$cli" table zap "$dir/b.dbf" --yes >/dev/null || fail "zap"
"$cli" compare "$dir/a.dbf" "$dir/b.dbf" --key 'ID;ID' --out "$dir/dbf.csv" >/dev/null 2>&1; rc=$?
[ $rc = 3 ] || fail "emptied dBASE copy exit $rc"
[ "$(grep -c '^2	' "$dir/dbf.csv")" = 6 ] || fail "missing records: $(cat "$dir/dbf.csv")"
echo "ok"
