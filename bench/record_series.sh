#!/bin/sh
# Per-image records of a 300-file 512x512 CT series, side by side:
#   fileset record FILE...              (this library: header, Pixel Data item
#                                        headers and frame tables, one process)
#   dcmdump +sb 7fe0,0010 FILE...       (DCMTK, stops before the Pixel Data)
# The native series must take at most half of DCMTK's time. The same series
# re-encoded with dcmcjpeg (lossless) and dcmcrle is reported beside it,
# without a target.
#
# Usage: bench/record_series.sh [BUILD_DIR] [FILES] [RUNS]
#   BUILD_DIR  build folder holding tools/fileset (default: build/release);
#              measure an optimised build without sanitizers
#   FILES      number of files in the series (default 300)
#   RUNS       timed runs per tool and series, the best is reported (default 5)
#
# Exits 1 when the native series misses the target.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-$root/build/release}
count=${2:-300}
runs=${3:-5}
fileset=$build/tools/fileset
sample=$root/../shared/testdata/derived/derived__CT__rle.dcm

for tool in dcmdrle dcmodify dcmdump dcmcjpeg dcmcrle bc; do
  command -v "$tool" >/dev/null 2>&1 || { echo "record_series: $tool not found" >&2; exit 1; }
done
[ -x "$fileset" ] || { echo "record_series: $fileset not built" >&2; exit 1; }
[ -f "$sample" ] || { echo "record_series: sample $sample not found" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/record_series.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# The native series: the sample CT decompressed once, copied, a new SOP
# Instance UID per file; then its lossless JPEG and RLE copies.
mkdir "$work/native" "$work/jpeg" "$work/rle"
dcmdrle +te "$sample" "$work/base.dcm"
i=1
while [ "$i" -le "$count" ]; do
  cp "$work/base.dcm" "$work/native/$(printf 'IM%04d.dcm' "$i")"
  i=$((i + 1))
done
dcmodify -q -nb -gin "$work/native"/*.dcm
for f in "$work/native"/*.dcm; do
  name=$(basename "$f")
  dcmcjpeg +e1 "$f" "$work/jpeg/$name"
  dcmcrle "$f" "$work/rle/$name"
done
cat "$work"/native/*.dcm "$work"/jpeg/*.dcm "$work"/rle/*.dcm >/dev/null  # runs read from the page cache

now() { date +%s.%N; }

# seconds COMMAND...: the wall time of one run.
seconds() {
  start=$(now)
  "$@" >/dev/null 2>&1 || { echo "record_series: failed: $*" >&2; exit 1; }
  end=$(now)
  echo "$end - $start" | bc -l
}

min() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" -eq 1 ]; then echo "$2"; else echo "$1"; fi; }

echo "Per-image records of $count files (512x512 CT), best of $runs runs"
printf '%-8s %-26s %10s %12s %12s\n' "series" "tool" "seconds" "files/s" "dcmdump/ours"
status=0
for kind in native jpeg rle; do
  ours=
  dcmtk=
  r=0
  # The tools take turns, so that a change in the machine's load falls on both.
  while [ "$r" -lt "$runs" ]; do
    ours=$(min "$ours" "$(seconds "$fileset" record "$work/$kind"/*.dcm)")
    dcmtk=$(min "$dcmtk" "$(seconds dcmdump +sb 7fe0,0010 "$work/$kind"/*.dcm)")
    r=$((r + 1))
  done
  ratio=$(echo "$dcmtk / $ours" | bc -l)
  printf '%-8s %-26s %10.4f %12.0f\n' "$kind" "fileset record" "$ours" "$(echo "$count / $ours" | bc -l)"
  printf '%-8s %-26s %10.4f %12.0f %11.2fx\n' "$kind" "dcmdump +sb 7fe0,0010" "$dcmtk" \
    "$(echo "$count / $dcmtk" | bc -l)" "$ratio"
  if [ "$kind" = native ] && [ "$(echo "$ratio < 2" | bc -l)" -eq 1 ]; then
    echo "record_series: the native series is not twice as fast as dcmdump (${ratio}x)" >&2
    status=1
  fi
done
exit "$status"
