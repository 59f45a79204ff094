#!/usr/bin/python3
"""Prints the header rows of a DICOM file as the fake archive's catalog holds
them: a JSON list of [tag, value length, value text] for each top-level
element before the pixel data, read with pydicom. With --meta first, the
file meta elements (group 0002) come first."""
import json
import sys

import pydicom

args = sys.argv[1:]
meta = args[0] == "--meta"
if meta:
    args = args[1:]
ds = pydicom.dcmread(args[0], stop_before_pixels=True)
rows = []
sets = [ds.file_meta, ds] if meta else [ds]
for tag, owner in [(t, s) for s in sets for t in s.keys()]:
    raw = owner.get_item(tag)
    length = getattr(raw, "length", None)
    elem = owner[tag]
    if elem.VR == "SQ":
        text = ""
    else:
        text = str(elem.value)
    text = "".join(c if 32 <= ord(c) < 127 else "?" for c in text)[:200]
    rows.append([int(tag), 0xFFFFFFFF if length is None else int(length), text])
print(json.dumps(rows))
