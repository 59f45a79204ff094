#!/bin/sh
# Peak memory of whole-file reads, this library next to DCMTK, on two
# generated files:
#   large.dcm   a 2 GiB sparse file: a valid header and one Pixel Data value
#               of nearly 2 GiB (zeros that take no disk space)
#   DICOMDIR    a DICOMDIR of RECORDS directory records (patients, studies,
#               series and images, a few small elements each)
#
# Usage: bench/read_memory.sh [BUILD_DIR] [RECORDS] [SIZE_MIB]
#   BUILD_DIR  build folder with bench/read_peak and tools/dicomlist (default
#              build/release): measure an optimised build without sanitizers
#   RECORDS    directory records of the DICOMDIR (default 200000)
#   SIZE_MIB   size of the large file in MiB (default 2048)
#
# For each file: the peak resident set size of a read alone (read_peak, this
# library and DCMTK with every value loaded) and of the listing tools
# (dicomlist and dcmdump under GNU time), in MiB, and the targets: a read of
# the large file holds at most the file size plus 10 %, a read of the
# DICOMDIR at most what DCMTK's read holds. Exit status 1 when a target is missed.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-$root/build/release}
records=${2:-200000}
size_mib=${3:-2048}
read_peak=$build/bench/read_peak
dicomlist=$build/tools/dicomlist

[ -x "$read_peak" ] || { echo "read_memory: $read_peak not built" >&2; exit 1; }
[ -x "$dicomlist" ] || { echo "read_memory: $dicomlist not built" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "read_memory: GNU time (/usr/bin/time) not found" >&2; exit 1; }
command -v dcmdump >/dev/null 2>&1 || { echo "read_memory: dcmdump (DCMTK) not found" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/read_memory.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

/usr/bin/python3 - "$work" "$records" "$size_mib" <<'PY'
import os, struct, sys
work, records, size_mib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])

def element(group, elem, vr, value):
    if vr in ('OB', 'OW', 'SQ', 'UN', 'UT'):
        return struct.pack('<HH2s2xI', group, elem, vr.encode(), len(value)) + value
    return struct.pack('<HH2sH', group, elem, vr.encode(), len(value)) + value
def text(s, pad=b' '):
    b = s.encode()
    return b + (pad if len(b) % 2 else b'')
def ui(s): return text(s, b'\0')
def us(v): return struct.pack('<H', v)
def ul(v): return struct.pack('<I', v)
def meta(sop_class, sop_instance):
    rest = (element(2, 1, 'OB', b'\0\1') + element(2, 2, 'UI', ui(sop_class)) +
            element(2, 3, 'UI', ui(sop_instance)) + element(2, 0x10, 'UI', ui('1.2.840.10008.1.2.1')) +
            element(2, 0x12, 'UI', ui('1.2.826.0.1.3680043.2.1125.99')))
    return b'\0' * 128 + b'DICM' + element(2, 0, 'UL', ul(len(rest))) + rest

# The large file: 16-bit frames of 512 x 512 filling SIZE_MIB.
frame = 512 * 512 * 2
frames = (size_mib * 1024 * 1024 - 4096) // frame
header = meta('1.2.840.10008.5.1.4.1.1.7.3', '1.2.826.0.1.3680043.2.1125.99.1')
header += (element(0x0008, 0x0016, 'UI', ui('1.2.840.10008.5.1.4.1.1.7.3')) +
           element(0x0008, 0x0018, 'UI', ui('1.2.826.0.1.3680043.2.1125.99.1')) +
           element(0x0008, 0x0060, 'CS', text('OT')) +
           element(0x0028, 0x0002, 'US', us(1)) +
           element(0x0028, 0x0004, 'CS', text('MONOCHROME2')) +
           element(0x0028, 0x0008, 'IS', text(str(frames))) +
           element(0x0028, 0x0010, 'US', us(512)) + element(0x0028, 0x0011, 'US', us(512)) +
           element(0x0028, 0x0100, 'US', us(16)) + element(0x0028, 0x0101, 'US', us(16)) +
           element(0x0028, 0x0102, 'US', us(15)) + element(0x0028, 0x0103, 'US', us(0)))
pixels = frames * frame
with open(os.path.join(work, 'large.dcm'), 'wb') as f:
    f.write(header + struct.pack('<HH2s2xI', 0x7FE0, 0x0010, b'OW', pixels))
    f.truncate(len(header) + 12 + pixels)

# The DICOMDIR: one patient per 1000 images, one study per patient, one
# series per 100 images.
items = []
def record(kind, fields):
    body = (element(0x0004, 0x1400, 'UL', ul(0)) + element(0x0004, 0x1410, 'US', us(0xFFFF)) +
            element(0x0004, 0x1420, 'UL', ul(0)) + element(0x0004, 0x1430, 'CS', text(kind)))
    for group, elem, vr, value in sorted(fields):
        body += element(group, elem, vr, value)
    items.append(struct.pack('<HHI', 0xFFFE, 0xE000, len(body)) + body)
n = 0
root = '1.2.826.0.1.3680043.2.1125.99.2'
while n < records:
    p = n
    record('PATIENT', [(0x0010, 0x0010, 'PN', text('Patient^%d' % p)), (0x0010, 0x0020, 'LO', text('ID%08d' % p))])
    n += 1
    if n >= records: break
    record('STUDY', [(0x0008, 0x0020, 'DA', text('20240101')), (0x0008, 0x0030, 'TM', text('120000')),
                     (0x0020, 0x000D, 'UI', ui('%s.%d' % (root, p))), (0x0020, 0x0010, 'SH', text('S%d' % p))])
    n += 1
    for s in range(10):
        if n >= records: break
        record('SERIES', [(0x0008, 0x0060, 'CS', text('CT')), (0x0020, 0x000E, 'UI', ui('%s.%d.%d' % (root, p, s))),
                          (0x0020, 0x0011, 'IS', text(str(s + 1)))])
        n += 1
        for i in range(100):
            if n >= records: break
            record('IMAGE', [(0x0004, 0x1500, 'CS', text('IMG\\%08d' % n)),
                             (0x0004, 0x1510, 'UI', ui('1.2.840.10008.5.1.4.1.1.2')),
                             (0x0004, 0x1511, 'UI', ui('%s.%d.%d.%d' % (root, p, s, i))),
                             (0x0004, 0x1512, 'UI', ui('1.2.840.10008.1.2.1')),
                             (0x0020, 0x0013, 'IS', text(str(i + 1)))])
            n += 1
sequence = b''.join(items)
body = (element(0x0004, 0x1130, 'CS', text('BENCH')) + element(0x0004, 0x1200, 'UL', ul(0)) +
        element(0x0004, 0x1202, 'UL', ul(0)) + element(0x0004, 0x1212, 'US', us(0)) +
        element(0x0004, 0x1220, 'SQ', sequence))
with open(os.path.join(work, 'DICOMDIR'), 'wb') as f:
    f.write(meta('1.2.840.10008.1.3.10', root + '.0') + body)
PY

mib() { echo $(( ($1 + 1023) / 1024 )); }
gnu_peak() {  # peak RSS in KiB of a command whose output is thrown away
  /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; return 1; }
  tail -n 1 "$work/time"
}

status=0
printf '%-10s %9s %10s %10s %10s %10s  %s\n' file 'size MiB' 'read ours' 'read DCMTK' dicomlist dcmdump target
for name in large.dcm DICOMDIR; do
  file=$work/$name
  size_kib=$(( $(stat -c %s "$file") / 1024 ))
  ours=$("$read_peak" ours "$file")
  theirs=$("$read_peak" dcmtk "$file")
  listing=$(gnu_peak "$dicomlist" "$file")
  dump=$(gnu_peak dcmdump +M "$file")
  if [ "$name" = large.dcm ]; then
    limit=$(( size_kib + size_kib / 10 )); what="read <= size + 10 % ($(mib $limit) MiB)"
  else
    limit=$theirs; what="read <= DCMTK's read ($(mib $limit) MiB)"
  fi
  verdict=met
  [ "$ours" -le "$limit" ] || { verdict=MISSED; status=1; }
  printf '%-10s %9s %10s %10s %10s %10s  %s: %s\n' "$name" "$(mib $size_kib)" "$(mib $ours)" "$(mib $theirs)" \
    "$(mib $listing)" "$(mib $dump)" "$what" "$verdict"
done
exit $status
