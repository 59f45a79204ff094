#!/usr/bin/python3
"""The fake archive's codec (tests/sources/fake_archive.py) on the messages
of protocol_bench: a 212 of 10,000 series and a 218 of 5,000 rows, encoded
and decoded, in MB/s, as a peer to the product's coder and decoder."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "sources"))
import fake_archive  # noqa: E402

block = "0100000004047f000001"
series = {"images": 120, "texts": ["3", "1.2.840.113619.2.55.3.1234.5678.3", "03/04/2020", "10:01:00", "CT", "Axial",
                                   "General Hospital", "ISO_IR 100"], "folder": "PATIENT/STUDY/SERIES/", "status": 1}
study = {"texts": ["1234", "1.2.840.113619.2.55.3.1234.5678", "03/04/2020", "10:00:00", "CT", "Head CT", "ACC12345",
                   "REF^PHYS", "ISO_IR 100"], "series": [series] * 10}
patients = [{"texts": ["PATIENT%d" % p, "DOE^JOHN^^^", "01/02/1960", "M", "ISO_IR 100"], "studies": [study] * 100}
            for p in range(10)]
rows = [[0x00080000 + i, 16, "VALUE TEXT 12345"] for i in range(5000)]
for name, msg_type, fields in (("212 of 10,000 series", 212, {"block": block, "route": "", "patients": patients}),
                               ("218 of 5,000 rows", 218, {"block": block, "rows": rows})):
    start = time.perf_counter()
    body = fake_archive.encode(msg_type, fields)
    encode_s = time.perf_counter() - start
    start = time.perf_counter()
    fake_archive.decode(msg_type, body)
    decode_s = time.perf_counter() - start
    mb = len(body) / 1e6
    print("%s: %d bytes, fake encode %.1f MB/s, fake decode %.1f MB/s" % (name, len(body), mb / encode_s,
                                                                          mb / decode_s))
