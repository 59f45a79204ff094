#!/bin/sh
# Building a file set of one series, side by side, over the same generated
# folders of small CT files:
#   fileset build .                          (this library: DICOMDIR and StatInfo.dat)
#   dcmmkdir +r -Pgp +id .                   (DCMTK, DICOMDIR only)
#   gdcmgendir -i . -o DICOMDIR -r           (GDCM, DICOMDIR only)
# dcmmkdir's time grows with the square of the files (about 15 s at 5,000
# files, over half an hour at 20,000), so the peers run only up to PEER_MAX
# files; this library runs at every size, which shows whether its time per
# file stays flat.
#
# Every size is measured alike: its files are read once into the page cache,
# then RUNS rounds, each running every tool once in turn (the order turning
# from round to round), so that a change in the machine's load falls on all
# of them; each tool's median counts. The DICOMDIR and StatInfo.dat are
# removed before every run.
#
# Prints a Markdown table: median wall seconds, milliseconds per file, the
# peers' time against ours, our time per file against the one at the first
# size, our peak memory (maximum resident set, GNU time); then whether the
# targets hold (time per file at the last size within 1.5 times the first;
# faster than both peers at every size they ran). Exit 1 when one is missed.
#
# Usage: bench/fileset_build.sh [BUILD_DIR] [RUNS] [SIZES] [PEER_MAX]
#   BUILD_DIR  build folder holding tools/fileset (default: build/release);
#              measure an optimised build without sanitizers
#   RUNS       rounds per size (default 3)
#   SIZES      numbers of files (default "1000 5000 20000")
#   PEER_MAX   largest size the peers run at (default 5000)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-3}
sizes=${3:-"1000 5000 20000"}
peer_max=${4:-5000}
fileset=$build/tools/fileset
maker=$root/tests/records/fileset_make.py

for tool in dcmmkdir gdcmgendir /usr/bin/time /usr/bin/python3; do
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

# once TOOL FOLDER: one run of TOOL in FOLDER; appends "seconds peak_kB" to
# $work/TOOL.times.
once() {
  tool=$1 folder=$2
  rm -f "$folder/DICOMDIR" "$folder/StatInfo.dat"
  case $tool in
    fileset) set -- "$fileset" build . ;;
    dcmmkdir) set -- dcmmkdir +r -Pgp +id . ;;
    gdcmgendir) set -- gdcmgendir -i . -o DICOMDIR -r ;;
  esac
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/time" sh -c 'cd "$1" && shift && "$@" >/dev/null 2>&1' sh "$folder" "$@" ||
    { echo "fileset_build: $tool failed in $folder" >&2; exit 1; }
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 ))e-6 $(tail -n 1 "$work/time")" >>"$work/$tool.times"
}

# median FILE: the median seconds of the runs in FILE, and the peak of that run.
median() { sort -g "$1" | awk '{ s[NR] = $1; k[NR] = $2 } END { m = int((NR + 1) / 2); print s[m], k[m] }'; }

for n in $sizes; do
  folder=$work/n$n
  cat "$folder"/SER1/* >/dev/null
  tools="fileset dcmmkdir gdcmgendir"
  [ "$n" -le "$peer_max" ] || tools=fileset
  rm -f "$work"/*.times
  r=0
  while [ "$r" -lt "$runs" ]; do
    # The order turns each round: A B C, B C A, C A B, ...
    order=$tools i=0
    while [ "$i" -lt $((r % $(echo $tools | wc -w))) ]; do
      first=${order%% *}; rest=${order#* }; [ "$rest" = "$order" ] && rest=
      order="$rest $first" i=$((i + 1))
    done
    for tool in $order; do once "$tool" "$folder"; done
    r=$((r + 1))
  done
  for tool in fileset dcmmkdir gdcmgendir; do
    if [ -f "$work/$tool.times" ]; then echo "$n $tool $(median "$work/$tool.times")"; fi
  done
done >"$work/medians"

awk -v runs="$runs" -v peer_max="$peer_max" '
  { secs[$1, $2] = $3; kb[$1, $2] = $4; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
  function cell(size, tool) {
    if (!((size, tool) in secs)) return "-"
    return sprintf("%.2f s (%.3f ms)", secs[size, tool], secs[size, tool] * 1000 / size)
  }
  function ratio(size, tool) {
    if (!((size, tool) in secs) || secs[size, "fileset"] <= 0) return "-"
    return sprintf("%.1fx", secs[size, tool] / secs[size, "fileset"])
  }
  END {
    print "| files | fileset build (per file) | dcmmkdir (per file) | gdcmgendir (per file) | dcmmkdir / ours | gdcmgendir / ours | ours per file / at " order[1] " | ours peak memory |"
    print "|---:|---:|---:|---:|---:|---:|---:|---:|"
    firstper = secs[order[1], "fileset"] / order[1]
    faster = 1
    for (i = 1; i <= n; i++) {
      s = order[i]; per = secs[s, "fileset"] / s
      printf "| %d | %s | %s | %s | %s | %s | %.2fx | %.0f MB |\n", s, cell(s, "fileset"), cell(s, "dcmmkdir"), \
        cell(s, "gdcmgendir"), ratio(s, "dcmmkdir"), ratio(s, "gdcmgendir"), (firstper > 0 ? per / firstper : 0), kb[s, "fileset"] / 1024
      for (t = 0; t < 2; t++) {
        tool = t ? "gdcmgendir" : "dcmmkdir"
        if ((s, tool) in secs && secs[s, tool] <= secs[s, "fileset"]) faster = 0
      }
    }
    last = order[n]; growth = firstper > 0 ? (secs[last, "fileset"] / last) / firstper : 0
    linear = growth <= 1.5
    print ""
    printf "Medians of %d alternated rounds per size; peers up to %d files.\n", runs, peer_max
    printf "Target: linear (time per file at %d files within 1.5x that at %d: %.2fx): %s; faster than dcmmkdir and gdcmgendir at every size they ran: %s.\n", \
      last, order[1], growth, (linear ? "met" : "**missed**"), (faster ? "met" : "**missed**")
    exit (linear && faster) ? 0 : 1
  }' "$work/medians"
