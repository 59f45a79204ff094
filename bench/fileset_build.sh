#!/bin/sh
# Building a file set, side by side, over the same generated folders:
#   fileset build FOLDER            (this library: DICOMDIR and StatInfo.dat)
#   dcmmkdir +r -Pgp +id FOLDER     (DCMTK, DICOMDIR only)
#   gdcmgendir -r -i FOLDER -o DICOMDIR (GDCM, DICOMDIR only)
# over one series of 300 files and over 50 series of 100 files (small CT
# images). Reports each tool's best wall time and its peak memory (maximum
# resident set, GNU time). The DICOMDIR and StatInfo.dat are removed between
# runs.
#
# Usage: bench/fileset_build.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR  build folder holding tools/fileset (default: build/release);
#              measure an optimised build without sanitizers
#   RUNS       timed runs per tool and folder, the best is reported (default 3)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-3}
fileset=$build/tools/fileset
maker=$root/tests/records/fileset_make.py

for tool in dcmmkdir gdcmgendir bc /usr/bin/time /usr/bin/python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "fileset_build: $tool not found" >&2; exit 1; }
done
[ -x "$fileset" ] || { echo "fileset_build: $fileset not built" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/fileset_build.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# Folder names and file names of at most 8 characters, as dcmmkdir wants them.
/usr/bin/python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
one = [{"path": "SER1/IM%05d" % i, "series_uid": "2.1", "instance_number": str(i + 1),
        "sop_uid": "1.3.1.%d" % i} for i in range(300)]
many = [{"path": "S%03d/IM%05d" % (s, i), "series_uid": "2.%d" % s, "series_number": str(s + 1),
         "instance_number": str(i + 1), "sop_uid": "1.3.%d.%d" % (s, i)}
        for s in range(50) for i in range(100)]
for name, files in (("one", one), ("many", many)):
    open(work + "/" + name + ".json", "w").write(json.dumps(files))
PY
for name in one many; do
  mkdir -p "$work/$name"
  /usr/bin/python3 "$maker" "$work/$name" < "$work/$name.json"
done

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

printf '%-8s %-12s %10s %12s\n' folder tool seconds peak_kB
for name in one many; do
  folder=$work/$name
  set -- $(measure "$folder" "$fileset" build .)
  printf '%-8s %-12s %10s %12s\n' "$name" "fileset" "$1" "$2"
  set -- $(measure "$folder" dcmmkdir +r -Pgp +id .)
  printf '%-8s %-12s %10s %12s\n' "$name" "dcmmkdir" "$1" "$2"
  set -- $(measure "$folder" gdcmgendir -r -i . -o DICOMDIR)
  printf '%-8s %-12s %10s %12s\n' "$name" "gdcmgendir" "$1" "$2"
done
