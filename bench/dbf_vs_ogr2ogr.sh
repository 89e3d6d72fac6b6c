#!/usr/bin/env bash
# Side-by-side: the same dBASE table converted to CSV by vellum-cli and by GDAL's ogr2ogr.
# Usage: dbf_vs_ogr2ogr.sh VELLUM_CLI TABLE.dbf   (the table of bench_dbf: /tmp/vellum-bench-1m.dbf)
set -eu
cli=$1
table=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
command -v ogr2ogr >/dev/null || { echo "ogr2ogr is not installed (apt-get install gdal-bin)"; exit 0; }
# Wall and CPU seconds of each tool (the machine may be shared: CPU time is the steadier figure).
TIMEFORMAT='%R s wall, %U s user, %S s system'
echo "vellum-cli table dump:"
time "$cli" table dump "$table" > "$out/vellum.csv"
echo "ogr2ogr -f CSV:"
time ogr2ogr -f CSV "$out/ogr.csv" "$table"
wc -l "$out/vellum.csv" "$out/ogr.csv"
