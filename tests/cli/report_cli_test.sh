#!/usr/bin/env bash
# vellum-cli report: the PDF of a 1,000-record table, read back with pdftotext, holds every
# record in order; --filter and --order choose and order them, --pages writes a range of pages;
# a missing field or a bad width is an error that leaves no file.
set -u
cli=$1
command -v pdftotext >/dev/null || { echo "SKIP: pdftotext (poppler-utils) is missing"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

{
  echo "ID,NAME,CITY"
  for i in $(seq 1 1000); do echo "$i,Name $i,City $((i % 7))"; done
} > "$dir/people.csv"

# The record lines of a PDF: "ID NAME" pairs as pdftotext lays them out.
records() { pdftotext -layout "$1" - | sed -nE 's/^ *([0-9]+) +Name ([0-9]+)( .*)?$/\1 \2/p'; }

"$cli" report "$dir/people.csv" --out "$dir/all.pdf" --columns ID:15,NAME:40,CITY \
  --title "People list" 2>/dev/null || fail "report"
[ "$(head -c 5 "$dir/all.pdf")" = "%PDF-" ] || fail "not a PDF"
pdftotext "$dir/all.pdf" - | grep -q "People list" || fail "title missing"
expected=$(seq 1 1000 | awk '{print $1, $1}')
[ "$(records "$dir/all.pdf")" = "$expected" ] || fail "records: $(records "$dir/all.pdf" | head)"

"$cli" report "$dir/people.csv" --out "$dir/city3.pdf" --columns ID,NAME,CITY \
  --filter "CITY = 'City 3'" 2>/dev/null || fail "filtered report"
expected=$(seq 1 1000 | awk '$1 % 7 == 3 {print $1, $1}')
[ "$(records "$dir/city3.pdf")" = "$expected" ] || fail "filter: $(records "$dir/city3.pdf" | head)"

"$cli" report "$dir/people.csv" --out "$dir/desc.pdf" --order=-ID 2>/dev/null \
  || fail "ordered report"
expected=$(seq 1 1000 | LC_ALL=C sort -r | awk '{print $1, $1}')
[ "$(records "$dir/desc.pdf")" = "$expected" ] || fail "order: $(records "$dir/desc.pdf" | head)"

# Pages 2 and 3 only: the records that follow page 1's, in order.
"$cli" report "$dir/people.csv" --out "$dir/part.pdf" --columns ID,NAME --pages 2-3 2>/dev/null \
  || fail "page range"
[ "$(pdfinfo "$dir/part.pdf" | sed -nE 's/^Pages: +//p')" = 2 ] || fail "page count"
per_page=$(pdftotext -f 1 -l 1 -layout "$dir/all.pdf" - | grep -cE '^ *[0-9]+ +Name ')
expected=$(seq $((per_page + 1)) $((3 * per_page)) | awk '{print $1, $1}')
[ "$(records "$dir/part.pdf")" = "$expected" ] || fail "pages 2-3: $(records "$dir/part.pdf" | head -3)"

"$cli" report "$dir/people.csv" --out "$dir/bad.pdf" --columns ID,NOPE 2>"$dir/err"
[ $? -eq 1 ] || fail "missing field is an error"
grep -q 'NOPE' "$dir/err" || fail "message: $(cat "$dir/err")"
"$cli" report "$dir/people.csv" --out "$dir/bad.pdf" --columns ID:0 2>/dev/null
[ $? -eq 1 ] || fail "zero width is an error"
[ ! -e "$dir/bad.pdf" ] || fail "a failed report left a file"
echo "ok"
