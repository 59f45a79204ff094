#!/usr/bin/python3
"""Prints the header rows of a DICOM file as the fake archive's catalog holds
them: a JSON list of [tag, value length, value text] for each top-level
element before the pixel data, read with pydicom."""
import json
import sys

import pydicom

ds = pydicom.dcmread(sys.argv[1], stop_before_pixels=True)
rows = []
for tag in ds.keys():
    raw = ds.get_item(tag)
    length = getattr(raw, "length", None)
    elem = ds[tag]
    if elem.VR == "SQ":
        text = ""
    else:
        text = str(elem.value)
    text = "".join(c if 32 <= ord(c) < 127 else "?" for c in text)[:200]
    rows.append([int(tag), 0xFFFFFFFF if length is None else int(length), text])
print(json.dumps(rows))
