#!/usr/bin/env python3
"""Compares `fileset record` with pydicom over sample image files.

usage: record_crosscheck.py FILESET DICOMLIST FOLDER...

For every file of the folders that DICOMLIST reads whole and that pydicom
shows Pixel Data and Rows in, checks Rows, Columns, Number of Frames, the
bits, the frame time, the lookup table and icon offsets, Window Center and Width, Rescale, Pixel Spacing and the frame offsets
(native: value offset + i x L/n; JPEG: FF D8 at each offset; RLE: the
segment count 64 bytes before each offset). Prints one line per difference
and exits 1 when there is any.
"""
import os
import re
import struct
import subprocess
import sys
import warnings

import pydicom
from pydicom.multival import MultiValue
from pydicom.pixel_data_handlers.util import get_expected_length

warnings.simplefilter("ignore")
FILESET, DICOMLIST, FOLDERS = sys.argv[1], sys.argv[2], sys.argv[3:]
problems = []
checked = 0


def values(v):
    if v is None:
        return []
    if isinstance(v, (MultiValue, list, tuple)):
        return [float(x) for x in v]
    return [float(v)]


def close(a, b):
    return abs(a - b) <= 1e-5 * max(1.0, abs(a), abs(b))


RECORDS = {}


def read_records(paths):
    """Runs `fileset record` once over all the files; fills RECORDS by name."""
    if not paths:
        return
    out = subprocess.run([FILESET, "record"] + paths, capture_output=True, text=True)
    if "Assertion failed" in out.stderr:
        problems.append(f"a check failed while reading: {out.stderr.strip()[:300]}")
    fields = None
    for line in out.stdout.splitlines():
        if "\t" in line and fields is not None:
            k, v = line.split("\t", 1)
            fields[k] = v
        else:
            fields = RECORDS.setdefault(line, {})


def read_whole(paths):
    """The paths that DICOMLIST reads whole, from one run over all of them: a
    file it reads gets a "== FILE" line before its listing, one it cannot read
    only a message on standard error (exit status 1)."""
    out = subprocess.run([DICOMLIST] + paths, capture_output=True)
    if out.returncode not in (0, 1):
        problems.append(f"{DICOMLIST} ended with status {out.returncode}: {out.stderr.decode(errors='replace')[-300:]}")
    if len(paths) == 1:
        return paths if out.returncode == 0 else []
    listed = set()
    for line in out.stdout.split(b"\n"):
        if line.startswith(b"== "):
            listed.add(line[3:].decode(errors="replace"))
    return [p for p in paths if p in listed]


def check(path):
    global checked
    try:
        ds = pydicom.dcmread(path)
    except Exception as e:  # our library reads it, pydicom must too
        problems.append(f"{path}: pydicom cannot read it: {e}")
        return
    if "PixelData" not in ds or "Rows" not in ds:
        return
    checked += 1
    raw = ds.get_item(0x7FE00010)
    # Top-level sequences as read, before anything converts them: their
    # value_tell is the file offset of the value; an element inside an item
    # reports its value_tell from there.
    raw_sequences = {t: ds.get_item(t) for t in (0x00283000, 0x00283010, 0x00880200) if t in ds}
    r = RECORDS.get(path, {})
    name = os.path.basename(path)

    def expect(field, got, want):
        if got != want:
            problems.append(f"{name}: {field} {got!r}, pydicom {want!r}")

    if r.get("FValid") != "1":
        problems.append(f"{name}: not valid")
        return
    # A value such as "1A" keeps its sign and digits.
    n = int(re.sub(r"[^0-9-]", "", str(ds.get("NumberOfFrames", 1))) or 1) if "NumberOfFrames" in ds else 1
    n = max(n, 1)
    expect("FRows", int(r["FRows"]), int(ds.Rows))
    expect("FColumns", int(r["FColumns"]), int(ds.Columns))
    expect("FFrameCount", int(r["FFrameCount"]), n)
    expect("FBitsStored", int(r["FBitsStored"]), int(ds.BitsStored))
    expect("FBytesPerSample", int(r["FBytesPerSample"]), int(ds.BitsAllocated) // 8)
    expect("FHighBit", int(r["FHighBit"]), int(ds.HighBit))

    centres = values(ds.get("WindowCenter"))
    widths = values(ds.get("WindowWidth"))
    count = min(len(centres), 5) if "WindowCenter" in ds else min(len(widths), 5)
    expect("FWindowCount", int(r["FWindowCount"]), count)
    got_c = [float(x) for x in r["FWindowCenter"].split()]
    got_w = [float(x) for x in r["FWindowWidth"].split()]
    for i in range(count):
        if i < len(centres) and not close(got_c[i], centres[i]):
            problems.append(f"{name}: window centre {i} {got_c[i]}, pydicom {centres[i]}")
        if i < len(widths) and not close(got_w[i], widths[i]):
            problems.append(f"{name}: window width {i} {got_w[i]}, pydicom {widths[i]}")

    for field, key, default in (("FRescaleIntercept", "RescaleIntercept", 0.0), ("FRescaleSlope", "RescaleSlope", 1.0)):
        want = float(ds.get(key, default)) if ds.get(key) not in (None, "") else default
        if not close(float(r[field]), want):
            problems.append(f"{name}: {field} {r[field]}, pydicom {want}")

    frame_time = -1
    cine = int(float(ds.get("CineRate") or 0)) if ds.get("CineRate") not in (None, "") else 0
    if cine:
        frame_time = int(1000 / cine)
    elif ds.get("FrameTime") not in (None, ""):
        frame_time = int(float(ds.FrameTime))
    expect("FFrameTime", int(r["FFrameTime"]), frame_time)

    spacing = [1.0, 1.0]
    if ds.get("ImagerPixelSpacing"):
        spacing = values(ds.ImagerPixelSpacing)[:2]
    if ds.get("SequenceOfUltrasoundRegions"):
        region = ds.SequenceOfUltrasoundRegions[0]
        if "PhysicalDeltaY" in region:
            spacing[0] = float(region.PhysicalDeltaY)
        if "PhysicalDeltaX" in region:
            spacing[1] = float(region.PhysicalDeltaX)
    if ds.get("PixelSpacing"):
        spacing = values(ds.PixelSpacing)[:2]
    if not close(float(r["FRowSpacing"]), spacing[0]) or not close(float(r["FColumnSpacing"]), spacing[1]):
        problems.append(f"{name}: spacing {r['FRowSpacing']} {r['FColumnSpacing']}, pydicom {spacing}")

    # Lookup table: the VOI LUT when present, else the Modality LUT.
    want_lut = (0, 0, 0)
    for tag in (0x00283000, 0x00283010):
        seq = raw_sequences.get(tag)
        if seq is None or seq.length == 0:
            continue
        items = ds[tag].value
        if len(items) and 0x00283002 in items[0] and 0x00283006 in items[0]:
            descriptor = items[0][0x00283002].value
            data = items[0].get_item(0x00283006)
            want_lut = (int(descriptor[0]) & 0xFFFF, int(descriptor[1]) & 0xFFFF, seq.value_tell + data.value_tell)
    expect("LUT", (int(r["FLUTEntries"]), int(r["FLUTFirstValue"]), int(r["FLUTDataOffset"])), want_lut)
    want_icon = -1
    seq = raw_sequences.get(0x00880200)
    if seq is not None and seq.length != 0 and len(ds[0x00880200].value):
        item = ds[0x00880200].value[0]
        if 0x7FE00010 in item and item.get_item(0x7FE00010).length != 0:
            want_icon = seq.value_tell + item.get_item(0x7FE00010).value_tell
    expect("FIconDataOffset", int(r["FIconDataOffset"]), want_icon)

    offsets = [int(x) for x in r["FFrameOffsets"].split()]
    sizes = [int(x) for x in r["FFrameSizes"].split()]
    if len(offsets) != n or len(sizes) != n:
        problems.append(f"{name}: {len(offsets)} offsets and {len(sizes)} sizes for {n} frames")
        return
    with open(path, "rb") as f:
        data = f.read()
    compression = int(r["FCompression"])
    if not ds.file_meta.TransferSyntaxUID.is_compressed:
        # Frame i lies i frames into the value, each of one frame's length by
        # pydicom (its bits for 1-bit frames, which follow one another bit
        # by bit: the bytes that hold them); the value whole when shorter
        # than one frame.
        one = pydicom.Dataset(ds)
        one.NumberOfFrames = 1
        bits = get_expected_length(one, "pixels") if int(ds.BitsAllocated) == 1 else 8 * get_expected_length(one)
        if 8 * raw.length < bits:
            places = [(0, raw.length)] * n
        else:
            places = [(i * bits // 8, ((i + 1) * bits - 1) // 8 - i * bits // 8 + 1) for i in range(n)]
        expect("FFrameSizes", sizes, [size for _, size in places])
        expect("FFrameOffsets", offsets, [raw.value_tell + at for at, _ in places])
    elif compression in (2, 3):
        for i, o in enumerate(offsets):
            if data[o:o + 2] != b"\xff\xd8":
                problems.append(f"{name}: frame {i} at {o} does not start with FF D8")
            if o + sizes[i] > len(data):
                problems.append(f"{name}: frame {i} runs past the end")
    elif compression == 1:
        for i, o in enumerate(offsets):
            segments = struct.unpack_from("<I", data, o - 64)[0] if o >= 64 else 0
            if not 1 <= segments <= 15:
                problems.append(f"{name}: frame {i}: {segments} RLE segments 64 bytes before {o}")
            if o + sizes[i] > len(data):
                problems.append(f"{name}: frame {i} runs past the end")
    else:
        problems.append(f"{name}: compressed syntax {ds.file_meta.TransferSyntaxUID} with FCompression {compression}")


candidates = []
for folder in FOLDERS:
    for entry in sorted(os.listdir(folder)):
        path = os.path.join(folder, entry)
        if os.path.isfile(path) and not entry.endswith((".tsv", ".md")):
            candidates.append(path)
readable = read_whole(candidates)
read_records(readable)
for path in readable:
    check(path)

for p in problems:
    print(p)
print(f"{checked} files checked, {len(problems)} differences")
sys.exit(1 if problems or checked == 0 else 0)
