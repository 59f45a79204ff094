#!/usr/bin/env bash
# The program beside Debian's aeskulap, both opening the same generated CT
# series (make_ct_series.py: 512 x 512 16-bit slices, our `fileset build`
# adds the DICOMDIR) on a private Xvfb display, as a user starts them:
#   orvenix   started in the series' folder (its patient list opens the
#             current folder and views its one patient); the start question
#             is answered and the About splash closed with Enter as soon as
#             each is shown
#   aeskulap  started with the series' files as its arguments; its viewer
#             window, which opens at about 620 x 280 (no window manager),
#             is moved and sized to the whole screen as soon as it is
#             shown, as orvenix's viewer opens (1920 x 1080 in all)
# first_image_probe starts each one and reads the root window from outside
# the process every few milliseconds; "first image on screen" is the first
# read holding at least 600 cells of 4 x 4 grey, noisy pixels that were not
# there before the start (see first_image_probe.cpp; the widgets of either
# program make at most ~150 such cells, aeskulap's image about 1,100, ours
# 16,000). Timed from the spawn. Then the program is left until it is idle
# and its memory is read from /proc/PID/smaps_rollup; it is also started
# without a series (orvenix in an empty folder, aeskulap with no argument).
# Each run has an X server of its own, started just before it, so that
# what the program costs the server is its growth over the fresh server
# (see --server in first_image_probe.cpp): orvenix draws into a shared
# memory image that both map (counted once, in the program), aeskulap
# (GTK 2) into pixmaps in the server.
#
# Fixed memory = resident set at idle less the frames held at their raw
# size (512 x 512 x 2 bytes), without the server ("client") and with the
# server's growth outside the shared segments added ("client + server",
# the like-for-like figure; the "Pss client + server" column adds the
# Pss of both instead, shared libraries split with every other process of
# the machine that maps them): aeskulap reads every file given and holds all
# its frames (the resident set grows by about 512 KiB a slice, printed as
# the slope between the two sizes); orvenix holds the frame shown (a slope
# near zero). Rounds alternate the order of the programs; medians are
# printed with the load average before and after.
#
# Usage: bench/viewer_peer.sh [BUILD_DIR] [ROUNDS] [SIZES]
#   BUILD_DIR  a Release build with src/app/orvenix, tools/fileset and
#              bench/first_image_probe (default: build/release)
#   ROUNDS     runs of each program and size (default 7)
#   SIZES      numbers of slices (default "300 1200")
# Environment: XVFB_CORES, PROBE_CORES, VIEWER_CORES (taskset lists, default
# 2, 3 and 4-7); KEEP=1 keeps the work folder with every run's output.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
ensure_packages "${ORVENIX_BENCH_PACKAGES[@]}" >&2
# Both viewers draw on the private X server, whatever platform the caller set.
export QT_QPA_PLATFORM=xcb

build=$(cd "${1:-$ROOT/build/release}" && pwd)
rounds=${2:-7}
sizes=${3:-"300 1200"}
xvfb_cores=${XVFB_CORES:-2} probe_cores=${PROBE_CORES:-3} viewer_cores=${VIEWER_CORES:-4-7}
program=$build/src/app/orvenix probe=$build/bench/first_image_probe fileset=$build/tools/fileset
for f in "$program" "$probe" "$fileset"; do
  [ -x "$f" ] || { echo "viewer_peer: $f is not built" >&2; exit 1; }
done
title=" OrveNIX v. 5.55 Unicode"  # the start question's and the About splash's title

work=$(mktemp -d "${TMPDIR:-/tmp}/viewer_peer.XXXXXX")
xvfb_pid=""
finish() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ "${KEEP:-0}" = 1 ] && echo "kept $work" || rm -rf "$work"
}
trap finish EXIT

# Each program run with a home and settings of its own (aeskulap keeps its
# settings in GSettings: held in memory, no D-Bus session needed).
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_CACHE_HOME=$work/home/cache \
  XDG_DATA_HOME=$work/home/data XDG_RUNTIME_DIR=$work/home/runtime GSETTINGS_BACKEND=memory
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$work/empty"
chmod 700 "$XDG_RUNTIME_DIR"

# The series dated today: the current folder's patient list starts at today.
today=$(date +%Y%m%d)
for n in $sizes; do
  /usr/bin/python3 "$ROOT/bench/make_ct_series.py" "$work/s$n" "$n" "$today"
  "$fileset" build "$work/s$n" >/dev/null
done

display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=:$display
start_server() {
  taskset -c "$xvfb_cores" Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && return; sleep 0.1; done
}
stop_server() {
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
out=$work/runs.txt
# run NAME SIZE ROUND: one probe run; "name size round key value" lines.
run() {
  local name=$1 n=$2 round=$3 options=() command=()
  case "$name/$n" in
    orvenix/idle) cd "$work/empty"; options=(--idle --answer "$title" --answer "$title"); command=("$program") ;;
    orvenix/*) cd "$work/s$n"; options=(--cells 600 --answer "$title" --answer "$title"); command=("$program") ;;
    aeskulap/idle) cd "$work"; options=(--idle --fill "Aeskulap Viewer"); command=(aeskulap) ;;
    aeskulap/*) cd "$work/s$n"; options=(--cells 600 --fill "Aeskulap Viewer"); command=(aeskulap "$work/s$n"/*.dcm) ;;
  esac
  start_server
  # The viewer on cores of its own: taskset replaces itself with the program.
  taskset -c "$probe_cores" "$probe" "${options[@]}" --server "$xvfb_pid" -- taskset -c "$viewer_cores" "${command[@]}" \
    | sed "s/^/$name $n $round /" >>"$out" || echo "viewer_peer: $name $n round $round failed" >&2
  stop_server
}

for round in $(seq "$rounds"); do
  for n in idle $sizes; do
    if [ $((round % 2)) = 1 ]; then run orvenix "$n" "$round"; run aeskulap "$n" "$round"
    else run aeskulap "$n" "$round"; run orvenix "$n" "$round"; fi
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

/usr/bin/python3 - "$out" "$rounds" "$load_before" "$load_after" "$sizes" <<'PY'
import collections, statistics, sys
path, rounds, before, after, sizes = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5].split()
runs = collections.defaultdict(list)
for line in open(path):
    name, n, _round, key, value = line.split()
    runs[(name, n, key)].append(float(value))
def med(name, n, key):
    v = runs.get((name, n, key))
    return statistics.median(v) if v else float("nan")
def mib(kib):
    return f"{kib / 1024:.1f} MiB"
frame_kib = 512 * 512 * 2 / 1024
print(f"viewer_peer: {rounds} rounds, load average {before} before, {after} after; medians; "
      "both viewers' windows 1920 x 1080, each run on a fresh X server")
print("| program | series | first image on screen | runs | resident at first image | resident when idle "
      "| frames held | fixed, client | server growth | fixed, client + server | Pss client + server, less frames |")
print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
for name in ("orvenix", "aeskulap"):
    for n in ["idle"] + sizes:
        held = 0 if n == "idle" else (int(n) if name == "aeskulap" else 1)
        rss, server = med(name, n, "idle_rss_kib"), med(name, n, "server_rss_kib")
        frames = held * frame_kib
        pss = med(name, n, "idle_pss_kib") + med(name, n, "server_pss_kib") - frames
        count = len(runs.get((name, n, "idle_rss_kib"), []))
        first = "-" if n == "idle" else f"{med(name, n, 'first_image_ms'):.0f} ms"
        at_image = "-" if n == "idle" else mib(med(name, n, "at_image_rss_kib"))
        print(f"| {name} | {n} | {first} | {count} | {at_image} | {mib(rss)} | {held} | {mib(rss - frames)} "
              f"| {mib(server)} | {mib(rss + server - frames)} | {mib(pss)} |")
    if len(sizes) >= 2:
        a, b = sizes[0], sizes[-1]
        slope = (med(name, b, "idle_rss_kib") - med(name, a, "idle_rss_kib")) / (int(b) - int(a))
        print(f"| {name} | slope {a} to {b} | | | | {slope:.0f} KiB a slice | | | | | |")
# Targets, each series size: the first image on screen no later than
# aeskulap's, and the fixed memory (client + server) at most aeskulap's.
print()
for n in sizes:
    held = {"orvenix": 1, "aeskulap": int(n)}
    first = {p: med(p, n, "first_image_ms") for p in held}
    fixed = {p: med(p, n, "idle_rss_kib") + med(p, n, "server_rss_kib") - held[p] * frame_kib for p in held}
    def verdict(ours, theirs):
        if ours != ours or theirs != theirs:
            return "not measured"
        return "met" if ours <= theirs else "**missed**"
    print(f"- {n} slices: first image {first['orvenix']:.0f} ms against {first['aeskulap']:.0f} ms "
          f"({first['aeskulap'] / first['orvenix']:.2f}x faster; target at least as fast: "
          f"{verdict(first['orvenix'], first['aeskulap'])}); fixed memory {mib(fixed['orvenix'])} against "
          f"{mib(fixed['aeskulap'])} (target at most aeskulap's: {verdict(fixed['orvenix'], fixed['aeskulap'])})")
PY
