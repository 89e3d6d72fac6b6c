#!/usr/bin/env bash
# vellum-cli table export (csv, xls, xlsx, xml) and table import on a delimited table; the .xls
# is also read by LibreOffice where it is installed.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf 'ID;NAME\r\n1;Smith\r\n2;"a;b"\r\n' > "$dir/people.csv"
"$cli" table export "$dir/people.csv" --sep ';' --format csv --out "$dir/out.csv" >/dev/null \
  || fail "export csv"
[ "$(cat "$dir/out.csv")" = "$(printf 'ID;NAME\r\n1;Smith\r\n2;"a;b"\r')" ] \
  || fail "csv: $(cat "$dir/out.csv")"
"$cli" table export "$dir/people.csv" --sep ';' --format xml --out "$dir/out.xml" >/dev/null \
  || fail "export xml"
grep -q '<NAME>a;b</NAME>' "$dir/out.xml" || fail "xml: $(cat "$dir/out.xml")"
"$cli" table export "$dir/people.csv" --sep ';' --format xlsx --out "$dir/out.xlsx" >/dev/null \
  || fail "export xlsx"
[ "$(head -c 2 "$dir/out.xlsx")" = "PK" ] || fail "xlsx is not a zip"
"$cli" table export "$dir/people.csv" --sep ';' --format xls --out "$dir/out.xls" >/dev/null \
  || fail "export xls"
[ "$(head -c 4 "$dir/out.xls" | od -An -tx1 | tr -d ' \n')" = "09080800" ] || fail "xls BOF"

"$cli" table export "$dir/people.csv" --format pdf --out "$dir/x" 2>/dev/null
[ $? -eq 2 ] || fail "unknown format is a usage error"
"$cli" table export "$dir/missing.csv" --format csv --out "$dir/x" 2>/dev/null
[ $? -eq 1 ] || fail "missing table is an error"

printf 'ID;NAME\r\n3;Baker\r\n\r\n4;"x;y"\r\n' > "$dir/in.csv"
out=$("$cli" table import "$dir/people.csv" --sep ';' --csv "$dir/in.csv") || fail "import"
[ "$out" = "2 records imported into $dir/people.csv" ] || fail "import output: $out"
"$cli" table export "$dir/people.csv" --sep ';' --format csv --out "$dir/all.csv" >/dev/null
[ "$(tail -n 2 "$dir/all.csv")" = "$(printf '3;Baker\r\n4;"x;y"\r')" ] \
  || fail "imported: $(cat "$dir/all.csv")"

if command -v soffice >/dev/null 2>&1; then
  (cd "$dir" && HOME="$dir" soffice --headless --convert-to csv:"Text - txt - csv (StarCalc)":44,34,76 \
     --outdir "$dir/lo" out.xls >/dev/null 2>&1) || fail "LibreOffice conversion"
  grep -q 'Smith' "$dir/lo/out.csv" || fail "LibreOffice output: $(cat "$dir/lo/out.csv")"
else
  echo "LibreOffice (soffice) is not installed: the .xls conversion check is skipped"
fi
echo ok
