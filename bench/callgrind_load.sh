#!/bin/bash
# Instructions of the viewer load's timed part alone, and of the hand-over,
# this tree against an earlier commit, counted with callgrind.
#
# Usage: bench/callgrind_load.sh OLD_COMMIT [--old-tree DIR] [--old-build DIR] [--build DIR] [--out DIR]
#   OLD_COMMIT      the tree to compare with (e.g. 5c391e9)
#   --old-tree DIR  its worktree (default /tmp/orvenix-callgrind-OLD_COMMIT),
#                   added detached when missing; this tree's bench sources
#                   are copied into it (nothing is committed there)
#   --old-build DIR the old tree's Release build with benchmarks (default
#                   its build/release)
#   --build DIR     this tree's Release build with benchmarks (default
#                   build/release)
# A build folder that does not exist yet is configured (Release, benchmarks
# on); both are brought up to date. The two trees are counted side by side.
#   --out DIR       where callgrind's dumps go (default a new folder in /tmp)
#
# Each span is the benchmark's timed part of one load (bench/CallgrindSpan.h:
# from ResumeTiming to the end of the iteration, nothing of the set-up made
# with the timing paused), instrumented and counted alone and dumped under
# its case's name. The cases, both byte orders each:
#   first view     BM_ViewerLoad2400SmallFromFolderFirstView, its first load
#                  (a new client and gate, queried outside the span)
#   first load     BM_ViewerLoad2400SmallFromFolder, its first load (the gate
#                  queried outside the span, no file read yet)
#   files known    BM_ViewerLoad2400SmallFromFolder, its second load (the
#                  same gate: every file read once before)
#   hand-over      BM_ViewRequest2400Small (the list's View to the viewer's
#                  hand-over), names in upper and lower case: the fewest
#                  instructions of 5 Views (see pick below)
# Both trees' benchmarks are built from this tree's bench sources. What the
# kernel does for a call is not counted.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OLD="${1:?usage: bench/callgrind_load.sh OLD_COMMIT [--old-tree DIR] [--build DIR] [--out DIR]}"
shift
OLD_TREE="/tmp/orvenix-callgrind-$OLD"
OLD_BUILD=""
BUILD="$ROOT/build/release"
OUT=""
while [ $# -gt 0 ]; do
  case "$1" in
    --old-tree) OLD_TREE="$2"; shift 2 ;;
    --old-build) OLD_BUILD="$2"; shift 2 ;;
    --build) BUILD="$2"; shift 2 ;;
    --out) OUT="$2"; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
[ -n "$OLD_BUILD" ] || OLD_BUILD="$OLD_TREE/build/release"
[ -n "$OUT" ] || OUT="$(mktemp -d /tmp/callgrind_load.XXXXXX)"
mkdir -p "$OUT"
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }
[ -f /usr/include/valgrind/callgrind.h ] || { echo "valgrind's callgrind.h is needed (package valgrind)" >&2; exit 1; }

TARGETS=(viewer_load_bench source_manager_bench)
JOBS="${JOBS:-3}"

build() {  # build SOURCE_TREE BUILD_DIR
  local src="$1" dir="$2"
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVENIX_BUILD_BENCH=ON >/dev/null
  fi
  cmake --build "$dir" --target "${TARGETS[@]}" --parallel "$JOBS" >/dev/null
}

# The old tree, with this tree's bench sources.
if [ ! -d "$OLD_TREE" ]; then
  git -C "$ROOT" worktree add --detach "$OLD_TREE" "$OLD" >/dev/null
fi
for f in viewer_load_bench.cpp source_manager_bench.cpp CallgrindSpan.h CachedCtSeries.h make_small_series.py; do
  cp "$ROOT/bench/$f" "$OLD_TREE/bench/$f"
done
# The folder-source cases need the sources library beside the viewer's.
sed -i 's/^orvenix_layer_bench(viewer_load_bench viewer DCMTK::dcmdata)$/orvenix_layer_bench(viewer_load_bench viewer sources Qt6::Core DCMTK::dcmdata)/' \
  "$OLD_TREE/bench/CMakeLists.txt"

echo "building this tree in $BUILD" >&2
build "$ROOT" "$BUILD"
echo "building $OLD in $OLD_BUILD" >&2
build "$OLD_TREE" "$OLD_BUILD"

bench_path() {  # bench_path BUILD_DIR NAME
  find "$1" -name "$2" -type f -perm -u+x | head -1
}

run() {  # run LABEL BUILD_DIR
  local label="$1" dir="$2"
  local viewer manager
  viewer="$(bench_path "$dir" viewer_load_bench)"
  manager="$(bench_path "$dir" source_manager_bench)"
  mkdir -p "$OUT/$label"
  # Two repetitions: a folder source kept across them knows its files at the
  # second load. Under callgrind one load outlasts the minimum time.
  QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --collect-atstart=no \
    --callgrind-out-file="$OUT/$label/viewer.%p" "$viewer" \
    --benchmark_filter='^BM_ViewerLoad2400SmallFromFolder(FirstView)?/' --benchmark_repetitions=2 \
    --benchmark_min_time=0.01 >"$OUT/$label/viewer.log" 2>&1
  QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --collect-atstart=no \
    --callgrind-out-file="$OUT/$label/manager.%p" "$manager" \
    --benchmark_filter='^BM_ViewRequest2400Small/' --benchmark_repetitions=5 --benchmark_min_time=0.01 \
    >"$OUT/$label/manager.log" 2>&1
}

echo "counting $OLD and this tree" >&2
run old "$OLD_BUILD" &
run new "$BUILD" &
wait

python3 - "$OUT" "$OLD" <<'PY'
import glob, os, re, sys
out, old = sys.argv[1], sys.argv[2]

def spans(label):
    found = {}
    for path in glob.glob(os.path.join(out, label, "*.*")):
        if path.endswith(".log"):
            continue
        name = total = None
        with open(path, errors="replace") as f:
            for line in f:
                m = re.match(r"desc: Trigger: Client Request: (.*)", line)
                if m:
                    name = m.group(1).strip()
                m = re.match(r"(?:totals|summary): (\d+)", line)
                if m and total is None:
                    total = int(m.group(1))
        if name and total is not None:
            found[name] = total
    return found

def pick(found, key):
    """A load by its exact name; a View case (ending in "view") as the
    fewest of its Views: the folder listing a View looks names up in is
    read again while the folder changed within 2 s (the series was just
    made), which callgrind's slowness lets fall into some Views (5 M each)."""
    if key.endswith(" view"):
        values = [v for k, v in found.items() if k.startswith(key + " ")]
        return min(values) if values else None
    return found.get(key)

before, after = spans("old"), spans("new")
rows = [
    ("first view, little endian", "BM_ViewerLoad2400SmallFromFolderFirstView/big:0 load 1"),
    ("first view, big endian", "BM_ViewerLoad2400SmallFromFolderFirstView/big:1 load 1"),
    ("first load from the folder, little endian", "BM_ViewerLoad2400SmallFromFolder/big:0 load 1"),
    ("first load from the folder, big endian", "BM_ViewerLoad2400SmallFromFolder/big:1 load 1"),
    ("files known, little endian", "BM_ViewerLoad2400SmallFromFolder/big:0 load 2"),
    ("files known, big endian", "BM_ViewerLoad2400SmallFromFolder/big:1 load 2"),
    ("hand-over, little endian (fewest of 5 Views)", "BM_ViewRequest2400Small/big:0/lower:0 view"),
    ("hand-over, big endian (fewest of 5 Views)", "BM_ViewRequest2400Small/big:1/lower:0 view"),
    ("hand-over, little endian, names in lower case (fewest of 5 Views)", "BM_ViewRequest2400Small/big:0/lower:1 view"),
    ("hand-over, big endian, names in lower case (fewest of 5 Views)", "BM_ViewRequest2400Small/big:1/lower:1 view"),
]
print("| span (the timed part alone) | %s | this tree | this / %s |" % (old, old))
print("|---|---:|---:|---:|")
for title, key in rows:
    a, b = pick(before, key), pick(after, key)
    fa = "%.1f M" % (a / 1e6) if a else "missing"
    fb = "%.1f M" % (b / 1e6) if b else "missing"
    ratio = "%.3fx" % (b / a) if a and b else ""
    print("| %s | %s | %s | %s |" % (title, fa, fb, ratio))
print("\nevery span:", file=sys.stderr)
for k in sorted(set(before) | set(after)):
    print("  %-60s %14s %14s" % (k, before.get(k, "-"), after.get(k, "-")), file=sys.stderr)
print("dumps in " + out, file=sys.stderr)
PY
