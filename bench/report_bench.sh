#!/usr/bin/env bash
# Fast report speed and memory through vellum-cli report (the layout and painter code the
# preview uses): page 1 of a 1,000,000-record dBASE table (the preview's first page; target
# under 0.5 s) and the PDF of every page of a 100,000-record table (target under 10 s and
# 200 MB peak memory). Prints the times and peak memory from /usr/bin/time -v, and the preview
# control's own first page when bench_report_preview is built.
#
#   bench/report_bench.sh BUILD_DIR [BIG_RECORDS] [PDF_RECORDS]
set -euo pipefail
build=${1:?build folder}
big=${2:-1000000}
pdf_records=${3:-100000}
cli="$build/src/cli/vellum-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# dBASE III tables of numbered records: ID N(8), NAME C(20), CITY C(12), AMOUNT N(10,2).
make_dbf() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
path, n = sys.argv[1], int(sys.argv[2])
fields = [(b"ID", b"N", 8, 0), (b"NAME", b"C", 20, 0), (b"CITY", b"C", 12, 0),
          (b"AMOUNT", b"N", 10, 2)]
record_len = 1 + sum(f[2] for f in fields)
header_len = 32 + 32 * len(fields) + 1
cities = ["Paris", "Rome", "Oslo", "Bern", "Lima", "Kyiv", "Riga"]
with open(path, "wb") as f:
    f.write(struct.pack("<BBBBIHH20x", 3, 126, 12, 15, n, header_len, record_len))
    for name, kind, size, dec in fields:
        f.write(struct.pack("<11sc4xBB14x", name, kind, size, dec))
    f.write(b"\r")
    chunk = []
    for i in range(1, n + 1):
        chunk.append(b" " + f"{i:8d}".encode() + f"{'Name ' + str(i):<20}".encode()
                     + f"{cities[i % 7]:<12}".encode() + f"{i * 7 % 100000 + 0.25:10.2f}".encode())
        if len(chunk) == 10000:
            f.write(b"".join(chunk))
            chunk = []
    f.write(b"".join(chunk))
    f.write(b"\x1a")
PY
}

measure() { # label, command...
  local label=$1
  shift
  /usr/bin/time -v "$@" 2>"$work/time" >/dev/null
  local elapsed rss
  elapsed=$(sed -nE 's/.*Elapsed \(wall clock\) time.*: (.*)/\1/p' "$work/time")
  rss=$(sed -nE 's/.*Maximum resident set size \(kbytes\): (.*)/\1/p' "$work/time")
  printf '%-44s %10s  %8.1f MB\n' "$label" "$elapsed" "$(echo "$rss / 1024" | bc -l)"
}

make_dbf "$work/big.dbf" "$big"
make_dbf "$work/pdf.dbf" "$pdf_records"
printf '%-44s %10s  %11s\n' "case" "time" "peak RSS"
measure "page 1 of $big records" \
  "$cli" report "$work/big.dbf" --out "$work/page1.pdf" --pages 1 --title "Page one"
measure "PDF of $pdf_records records" \
  "$cli" report "$work/pdf.dbf" --out "$work/all.pdf" --title "Every record"
# The preview control itself (built with the benchmarks: ninja bench_report_preview).
if [ -x "$build/bench/bench_report_preview" ]; then
  echo "preview of $big records:"
  QT_QPA_PLATFORM=offscreen "$build/bench/bench_report_preview" "$work/big.dbf" 2>/dev/null \
    | sed 's/^/  /'
fi
pages=$(pdfinfo "$work/all.pdf" 2>/dev/null | sed -nE 's/^Pages: +//p' || true)
echo "PDF pages: ${pages:-?}, size: $(du -h "$work/all.pdf" | cut -f1)"
