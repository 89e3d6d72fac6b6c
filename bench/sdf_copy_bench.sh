#!/usr/bin/env bash
# SDF creator copy speed: a generated fixed-width file (CODE 8, NAME 30, CITY 20, AMOUNT 10
# characters) copied into a new dBASE table by vellum-cli run of an SDF creator project, beside
# two plain conversions of the same records: a short Python program that cuts the lines and
# writes the .dbf itself, and ogr2ogr turning the same records as CSV into a .dbf (where it is
# installed). Prints wall time, CPU time (user + system) and peak RSS of each, and checks that
# the tables hold the same number of records.
# Usage: bench/sdf_copy_bench.sh VELLUM_CLI [LINES] (default 1000000).
set -euo pipefail
cli=$(realpath "$1")
lines=${2:-1000000}
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export VELLUM_HOME="$dir/home"

python3 - "$dir" "$lines" <<'PY'
import sys
d, n = sys.argv[1], int(sys.argv[2])
with open(d + '/big.txt', 'w', newline='') as sdf, open(d + '/big.csv', 'w', newline='') as csv:
    csv.write('CODE,NAME,CITY,AMOUNT\r\n')
    for i in range(n):
        code, name, city, amount = 'K%07d' % i, 'Customer %d' % i, 'City %d' % (i % 97), i % 100000
        sdf.write('%-8s%-30s%-20s%10d\r\n' % (code, name, city, amount))
        csv.write('%s,%s,%s,%d\r\n' % (code, name, city, amount))
PY

cat > "$dir/p.txt" <<VPJ
[ProjectType]
PT=3
[DbSource]
DBS_DBTYPE=1
DBS_BDETALIAS=$dir
DBS_BDETNAME=out.dbf
DBS_BDETTYPE=2
[SDFValues]
EditFileN=$dir/big.txt
ChBoxTrimSpace=1
[SDFValList]
CODE=8
NAME=30
CITY=20
AMOUNT=10
VPJ
"$cli" holder encrypt "$dir/p.txt" "$dir/p.vpj"

# The plain program: cut each line by the widths and write the dBASE III file directly.
cat > "$dir/plain.py" <<'PY'
import struct, sys
src, dst = sys.argv[1], sys.argv[2]
fields = [("CODE", 'C', 8), ("NAME", 'C', 30), ("CITY", 'C', 20), ("AMOUNT", 'N', 10)]
reclen = 1 + sum(f[2] for f in fields)
with open(src, 'rb') as f:
    rows = f.read().split(b'\r\n')
if rows and rows[-1] == b'':
    rows.pop()
with open(dst, 'wb') as out:
    out.write(struct.pack('<BBBBIHH20x', 3, 126, 1, 1, len(rows), 32 + 32 * len(fields) + 1, reclen))
    for name, t, l in fields:
        out.write(struct.pack('<11sc4xBB14x', name.encode(), t.encode(), l, 0))
    out.write(b'\r')
    buf = []
    for r in rows:
        code, name, city, amount = r[0:8].strip(), r[8:38].strip(), r[38:58].strip(), r[58:68].strip()
        buf.append(b' ' + code.ljust(8) + name.ljust(30) + city.ljust(20) + amount.rjust(10))
    out.write(b''.join(buf))
    out.write(b'\x1a')
PY

# Runs a command; prints "wall cpu peakMB".
timed() {
  /usr/bin/time -v -o "$dir/time.txt" "$@" >/dev/null 2>"$dir/err.txt" || { cat "$dir/err.txt" >&2; exit 1; }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); w = 0; for (i = 1; i <= n; i++) w = w * 60 + t[i] }
              /User time/ { u = $2 } /System time/ { s = $2 } /Maximum resident/ { m = $2 }
              END { printf "%.2f %.2f %.0f\n", w, u + s, m / 1024 }' "$dir/time.txt"
}
count() { "$cli" table info "$1" 2>/dev/null | awk -F': *' 'tolower($1) ~ /records/ { print $2; exit }'; }

"$cli" table create "$dir/out.dbf" -f CODE:C:8 -f NAME:C:30 -f CITY:C:20 -f AMOUNT:N:10 >/dev/null
read -r vw vc vm < <(timed "$cli" run "$dir/p.vpj")
vn=$(count "$dir/out.dbf")
read -r pw pc pm < <(timed python3 "$dir/plain.py" "$dir/big.txt" "$dir/plain.dbf")
pn=$(count "$dir/plain.dbf")

printf '%-34s %8s %8s %9s %9s\n' "$lines lines into a .dbf" wall_s cpu_s peak_MB records
printf '%-34s %8s %8s %9s %9s\n' "vellum-cli run (SDF project)" "$vw" "$vc" "$vm" "$vn"
printf '%-34s %8s %8s %9s %9s\n' "python3 (plain fixed-width -> dbf)" "$pw" "$pc" "$pm" "$pn"
if command -v ogr2ogr >/dev/null; then
  read -r ow oc om < <(cd "$dir" && timed ogr2ogr -f "ESRI Shapefile" ogr.dbf big.csv)
  printf '%-34s %8s %8s %9s %9s\n' "ogr2ogr (same records as CSV)" "$ow" "$oc" "$om" "$(count "$dir/ogr.dbf")"
fi
