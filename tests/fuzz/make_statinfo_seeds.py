#!/usr/bin/python3
"""Writes the seeds of the image-record file's fuzz target: files of records
of 696-byte fixed parts (the frame count at byte 256) followed by their frame
tables, of the kinds a file of another writer or an older version may hold:
ordinary runs, placeholders (-1), empty records, a record above the bound of
one image whose tables are cut or whole, counts whose tables run past the end,
and bytes after the last whole record."""
import os
import struct
import sys

RECORD = 696


def record(name, frames, tables=None, rows=512):
    fixed = bytearray(RECORD)
    fixed[0:len(name)] = name.encode()
    struct.pack_into("<iii", fixed, 256, frames, rows, rows)
    struct.pack_into("<i", fixed, 428, 2)  # bytes per sample
    if tables is None:
        n = max(frames, 0)
        tables = b"".join(struct.pack("<I", 512 * 512 * 2) for _ in range(n))
        tables += b"".join(struct.pack("<I", 1024 + i * 512 * 512 * 2) for i in range(n))
    return bytes(fixed) + tables


out = sys.argv[1]
os.makedirs(out, exist_ok=True)
seeds = {
    "one": record("IM000001", 1),
    "run": b"".join(record("IM%06d" % i, 1) for i in range(1, 9)),
    "multi": record("IM1", 30) + record("IM2", 2) + record("IM3", 0),
    "placeholders": record("IM1", -1, b"") + record("IM2", 3) + record("IM3", -1, b""),
    "above_cut": record("IM1", 1) + record("IM2", (1 << 20) + 1, b"\0" * 64) + record("IM3", 1),
    "above_whole_short": record("IM1", 1) + record("IM2", 1 << 27, b"") ,
    "past_end": record("IM1", 2) + record("IM2", 1000, b"\1" * 100),
    "trailing": record("IM1", 1) + b"\x55" * 100,
    "hostile": record("IM1", 1) + record("IM2", -(1 << 31), b"") + record("IM3", (1 << 31) - 1, b""),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
