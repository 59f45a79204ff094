#!/usr/bin/python3
"""Writes the seeds of the message decoder's fuzz target: one file per
message type (the type byte, then the body), encoded by the fake archive's
codec, plus the header-only messages and the golden cases."""
import os
import sys

sys.path.insert(0, sys.argv[2])
import fake_archive  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
block = "0700000004047f000001"
route = "0a0102037f000001"
filters = ["NAME*", "123", "M", "01/01/2020", "31/12/2024", "CT", "ACC", "REF", "1.2", "Head", "1.2.3", "x"]
patients = [{"texts": ["P1", "DOE^JOHN", "01/02/1960", "M", "ISO_IR 100"], "studies": [
    {"texts": ["S1", "1.2.1", "03/04/2020", "10:00:00", "CT", "Head", "A", "R", "ISO_IR 100"], "series": [
        {"images": 10, "texts": ["1", "1.2.1.1", "", "", "CT", "", "", ""], "folder": "P1/S1/1/", "status": 1},
        {"images": 3, "texts": ["2", "1.2.1.2", "", "", "MR", "", "", ""], "folder": "P1/S1/2/", "status": 3}]}]},
    {"texts": ["P2", "", "", "", ""], "studies": []}]
messages = {
    211: {"block": block, "filters": ["A" * 300] + filters[1:], "user": "u", "password": "p"},
    212: {"block": block, "route": route, "patients": patients},
    213: {"route": route, "block": block, "path": "P1/S1/1/IM1"},
    214: {"block": block, "data": "00" * 64},
    215: {"route": route, "block": block, "path": "P1/S1/1/IM1", "offset": 132, "count": 4096, "flag1": 49,
          "flag2": 50},
    216: {"block": block, "data": "ff" * 32, "flag": 49},
    217: {"route": route, "block": block, "path": "P1/S1/1/IM1"},
    218: {"block": block, "rows": [[0x00100010, 8, "DOE^JOHN"], [0x00081140, 0xFFFFFFFF, ""],
                                   [0x00290010, 8, "SIEMENS"]]},
    221: {"route": route, "block": block, "names": ["P1/S1/1/", "P1/S1/2/"]},
    222: {"block": block, "text": ""},
    231: {"route": route, "block": block, "names": ["P1/S1/1/"], "edits": ["N", "I", "19600102", "M", "R", "A", "D"],
          "filters": filters},
    233: {"route": route, "block": block, "names": ["P1/S1/1/", "P2/"], "filters": filters},
    235: {"buffer": block, "names": ["a", "b"]},
}
for msg_type, fields in messages.items():
    with open(os.path.join(out, "type_%d" % msg_type), "wb") as f:
        f.write(bytes([msg_type]) + fake_archive.encode(msg_type, fields))
for msg_type in (201, 202, 219):
    with open(os.path.join(out, "type_%d" % msg_type), "wb") as f:
        f.write(bytes([msg_type]) + (fake_archive.encode(202, {"address": "127.0.0.1"}) if msg_type == 202 else b""))
# Messages past the target's caps: a patient list of 2000 minimal series and
# 2000 minimal header rows.
series = {"images": 9, "texts": [""] * 8, "folder": "", "status": 0}
over = {
    212: {"block": block, "route": route,
          "patients": [{"texts": [""] * 5, "studies": [{"texts": [""] * 9, "series": [series] * 2000}]}]},
    218: {"block": block, "rows": [[0x00100010, 0, ""]] * 2000},
}
for msg_type, fields in over.items():
    with open(os.path.join(out, "type_%d_over_caps" % msg_type), "wb") as f:
        f.write(bytes([msg_type]) + fake_archive.encode(msg_type, fields))
