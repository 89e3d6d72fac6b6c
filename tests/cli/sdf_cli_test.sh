#!/usr/bin/env bash
# vellum-cli run of an SDF creator project: the fixed-width file copied by field position
# into the project's dBASE table, emptying on request, and the field errors told.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export VELLUM_HOME="$dir/home"

printf 'A01Smith     12\r\nA02Baker      7\r\nA03Young     x9\r\n' > "$dir/in.txt"
"$cli" table create "$dir/people.dbf" -f CODE:C:3 -f NAME:C:10 -f AGE:N:3 -f NOTE:C:5 \
  >/dev/null || fail "create"
cat > "$dir/plain.vpj" <<VPJ
[ProjectType]
PT=3
[DbSource]
DBS_DBTYPE=1
DBS_BDETALIAS=$dir
DBS_BDETNAME=people.dbf
DBS_BDETNDXNAME=
DBS_BDETTYPE=2
DBS_BDETUPDMODE=0
DBS_BDETAUREFRE=0
DBS_BDETEXCL=0
[SDFValues]
EditFileN=$dir/in.txt
ChBoxTrimSpace=1
[SDFValList]
ID=3
WHO=10
YEARS=2
VPJ
"$cli" holder encrypt "$dir/plain.vpj" "$dir/sdf.vpj" || fail "encrypt"

# A value that does not fit: without --yes and a terminal the copy stops there.
"$cli" run "$dir/sdf.vpj" </dev/null >/dev/null 2>"$dir/err" && fail "field error without --yes"
[ "$("$cli" table dump "$dir/people.dbf" | wc -l)" = 3 ] \
  || fail "records before the bad one: $("$cli" table dump "$dir/people.dbf")"

# With --yes and --empty: emptied first, the error told, every line copied.
"$cli" run "$dir/sdf.vpj" --yes --empty >/dev/null 2>"$dir/err" || fail "run: $(cat "$dir/err")"
grep -q "^warning: " "$dir/err" || fail "field error not told: $(cat "$dir/err")"
grep -q "^3 record(s) copied" "$dir/err" || fail "count: $(cat "$dir/err")"
out=$("$cli" table dump "$dir/people.dbf" | tr -d '\r')
[ "$out" = "$(printf 'CODE,NAME,AGE,NOTE\nA01,Smith,12,\nA02,Baker,7,\nA03,Young,,')" ] \
  || fail "table: $out"

# A project without an SDF file is refused with a message.
sed -e '/^EditFileN=/d' "$dir/plain.vpj" > "$dir/nofile.txt"
"$cli" holder encrypt "$dir/nofile.txt" "$dir/nofile.vpj" || fail "encrypt"
"$cli" run "$dir/nofile.vpj" 2>"$dir/err" && fail "no file"
grep -q "names no SDF file" "$dir/err" || fail "message: $(cat "$dir/err")"
echo OK
