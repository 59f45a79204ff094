#!/bin/bash
# The viewer load's timed part and the hand-over of a tree against an earlier
# commit, in instructions, at two or more folder depths: bench/callgrind_load.sh
# of the tree run once for each depth, with the temporary folder (where the
# benchmarks make their series) that many folders below /tmp, and the tables
# put side by side. The gate resolves and opens every file beneath the
# series' folder, so its cost, and the ratio, moves with the depth.
#
# Usage: bench/compare_load.sh [TREE] [--old COMMIT] [--old-tree DIR] [--old-build DIR]
#                              [--build DIR] [--depths "0 3"] [--out DIR]
#   TREE            a worktree, or a commit checked out detached beside this
#                   tree (bench-COMMIT in this tree's parent folder) when no
#                   such folder exists; default this tree. Its
#                   bench/callgrind_load.sh does the counting.
#   --old COMMIT    the commit to compare with (default 5c391e9)
#   --old-tree DIR  its worktree, --old-build DIR its Release build (passed on
#                   to callgrind_load.sh; defaults as there)
#   --build DIR     TREE's Release build with benchmarks (default TREE's
#                   build/release)
#   --depths LIST   folders below /tmp for the temporary folder; 0 is /tmp
#                   itself, the benchmarks' default (default "0 3")
#   --out DIR       where each depth's dumps and table go (default a new
#                   folder in /tmp)
# A build folder that does not exist yet is configured (Release, benchmarks
# on, through ccache when it is installed); CCACHE_BASEDIR defaults to TREE.
# The old tree's bench sources are those of the last tree counted against it:
# count one tree at a time against one old tree.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TREE="$HERE"
OLD=5c391e9
OLD_ARGS=()
BUILD=""
DEPTHS="0 3"
OUT=""
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  TREE="$1"
  shift
fi
while [ $# -gt 0 ]; do
  case "$1" in
    --old) OLD="$2"; shift 2 ;;
    --old-tree|--old-build) OLD_ARGS+=("$1" "$2"); shift 2 ;;
    --build) BUILD="$2"; shift 2 ;;
    --depths) DEPTHS="$2"; shift 2 ;;
    --out) OUT="$2"; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

if [ ! -d "$TREE" ]; then
  commit="$TREE"
  TREE="$(dirname "$HERE")/bench-$commit"
  if [ ! -d "$TREE" ]; then
    git -C "$HERE" worktree add --detach "$TREE" "$commit" >/dev/null
  fi
fi
TREE="$(cd "$TREE" && pwd)"
[ -f "$TREE/bench/callgrind_load.sh" ] ||
  { echo "$TREE has no bench/callgrind_load.sh" >&2; exit 1; }
[ -n "$BUILD" ] || BUILD="$TREE/build/release"
[ -n "$OUT" ] || OUT="$(mktemp -d /tmp/compare_load.XXXXXX)"
mkdir -p "$OUT"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$TREE}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
if [ ! -f "$BUILD/build.ninja" ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$TREE" -B "$BUILD" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release -DORVENIX_BUILD_BENCH=ON >/dev/null
fi
echo "tree $TREE ($(git -C "$TREE" rev-parse --short HEAD)$(git -C "$TREE" diff --quiet HEAD || echo ', with changes')), build $BUILD, against $OLD" >&2

for depth in $DEPTHS; do
  tmp=/tmp
  if [ "$depth" -gt 0 ]; then
    tmp="$(mktemp -d /tmp/compare_load_tmp.XXXXXX)"
    for ((i = 2; i <= depth; i++)); do tmp="$tmp/d$i"; done
    mkdir -p "$tmp"
  fi
  echo "depth $depth: TMPDIR=$tmp" >&2
  TMPDIR="$tmp" bash "$TREE/bench/callgrind_load.sh" "$OLD" "${OLD_ARGS[@]}" --build "$BUILD" \
    --out "$OUT/depth$depth" >"$OUT/depth$depth.md"
  if [ "$depth" -gt 0 ]; then
    rm -rf "${tmp%%/d2*}"
  fi
done

python3 - "$OUT" "$OLD" $DEPTHS <<'PY'
import os, sys
out, old, depths = sys.argv[1], sys.argv[2], sys.argv[3:]
tables = {}
order = []
for d in depths:
    rows = {}
    with open(os.path.join(out, "depth%s.md" % d)) as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) != 4 or cells[0].startswith("span") or cells[0].startswith("---"):
                continue
            rows[cells[0]] = cells[1:]
            if cells[0] not in order:
                order.append(cells[0])
    tables[d] = rows
head = "| span (the timed part alone) |"
rule = "|---|"
for d in depths:
    where = "/tmp" if d == "0" else "/tmp + %s" % d
    head += " %s, %s | this tree, %s | ratio, %s |" % (old, where, where, where)
    rule += "---:|---:|---:|"
print(head)
print(rule)
for name in order:
    line = "| %s |" % name
    for d in depths:
        line += " %s |" % " | ".join(tables[d].get(name, ["", "", ""]))
    print(line)
PY
echo "tables and dumps in $OUT" >&2
