#!/bin/sh
# Building a file set of one series, side by side, over the same generated
# folders of 1,000, 5,000 and 20,000 small CT files:
#   fileset build FOLDER            (this library: DICOMDIR and StatInfo.dat)
#   dcmmkdir +r -Pgp +id FOLDER     (DCMTK, DICOMDIR only)
# dcmmkdir's time grows with the square of the files (5,000 files took 75 s
# against 1.2 s for 1,000): at 20,000 files expect some twenty minutes a run.
# Reports each tool's best wall time, its time per file, that time against
# the one at 1,000 files (flat when the build is linear), and its peak
# memory (maximum resident set, GNU time). The DICOMDIR and StatInfo.dat are
# removed between runs.
#
# Usage: bench/fileset_build.sh [BUILD_DIR] [RUNS] [SIZES]
#   BUILD_DIR  build folder holding tools/fileset (default: build/release);
#              measure an optimised build without sanitizers
#   RUNS       timed runs per tool and folder, the best is reported (default 2)
#   SIZES      numbers of files (default "1000 5000 20000")
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-2}
sizes=${3:-"1000 5000 20000"}
fileset=$build/tools/fileset
maker=$root/tests/records/fileset_make.py

for tool in dcmmkdir bc /usr/bin/time /usr/bin/python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "fileset_build: $tool not found" >&2; exit 1; }
done
[ -x "$fileset" ] || { echo "fileset_build: $fileset not built" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/fileset_build.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# The largest series once; each smaller folder links its first files. File
# and folder names of at most 8 characters, as dcmmkdir wants them.
largest=0
for n in $sizes; do [ "$n" -gt "$largest" ] && largest=$n; done
/usr/bin/python3 - "$work" "$largest" <<'PY'
import json, sys
work, count = sys.argv[1], int(sys.argv[2])
files = [{"path": "SER1/IM%05d" % i, "series_uid": "2.1", "instance_number": str(i + 1),
          "sop_uid": "1.3.1.%d" % i} for i in range(count)]
open(work + "/all.json", "w").write(json.dumps(files))
PY
mkdir -p "$work/all"
/usr/bin/python3 "$maker" "$work/all" < "$work/all.json"
/usr/bin/python3 - "$work" $sizes <<'PY'
import os, sys
work, sizes = sys.argv[1], [int(n) for n in sys.argv[2:]]
names = sorted(os.listdir(work + "/all/SER1"))
for n in sizes:
    os.makedirs("%s/n%d/SER1" % (work, n))
    for name in names[:n]:
        os.link("%s/all/SER1/%s" % (work, name), "%s/n%d/SER1/%s" % (work, n, name))
PY

# Runs a command RUNS times in FOLDER; prints the best seconds and the peak
# resident set (kB) of the best run.
measure() {
  folder=$1; shift
  best=""; peak=""
  i=0
  while [ "$i" -lt "$runs" ]; do
    rm -f "$folder/DICOMDIR" "$folder/StatInfo.dat"
    /usr/bin/time -f "%e %M" -o "$work/time" sh -c 'cd "$1" && shift && "$@" >/dev/null 2>&1' sh "$folder" "$@" || true
    read -r secs kb <<EOT
$(tail -n 1 "$work/time")
EOT
    if [ -z "$best" ] || [ "$(echo "$secs < $best" | bc)" = 1 ]; then best=$secs; peak=$kb; fi
    i=$((i + 1))
  done
  echo "$best $peak"
}

printf '%-7s %-9s %9s %12s %10s %10s\n' files tool seconds ms_per_file vs_first peak_kB
first_fileset=""; first_dcmmkdir=""
for n in $sizes; do
  folder=$work/n$n
  for tool in fileset dcmmkdir; do
    if [ "$tool" = fileset ]; then
      set -- $(measure "$folder" "$fileset" build .)
    else
      set -- $(measure "$folder" dcmmkdir +r -Pgp +id .)
    fi
    per=$(echo "scale=4; $1 * 1000 / $n" | bc)
    eval "first=\${first_$tool}"
    if [ -z "$first" ]; then first=$per; eval "first_$tool=$per"; fi
    ratio=$(echo "scale=2; $per / $first" | bc)
    printf '%-7s %-9s %9s %12s %10s %10s\n' "$n" "$tool" "$1" "$per" "$ratio" "$2"
  done
done
