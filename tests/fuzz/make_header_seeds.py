#!/usr/bin/env python3
"""Writes header-read seeds whose meta group goes on past the first 16 KiB of
the header window: after the meta group's own elements, one element of group
0000, 0001 or 0002 whose value crosses byte 16,384 and, read as a big endian
data set, holds an element and then the Pixel Data's tag. The file read (first
part, then the whole window) and the memory read must agree on them:
OUT/meta_crossing_GGGG.dcm. The first preamble byte is 1 (elements out of tag
order are skipped, as groups 0000 and 0001 after group 0002 are).

    make_header_seeds.py OUT
"""
import os
import struct
import sys


def explicit(group, elem, vr, value, order='<'):
    if vr in ('OB', 'OW', 'SQ', 'UN', 'UT'):
        return struct.pack(order + 'HH2s2xI', group, elem, vr.encode(), len(value)) + value
    return struct.pack(order + 'HH2sH', group, elem, vr.encode(), len(value)) + value


def ui(s):
    b = s.encode()
    return b + (b'\0' if len(b) % 2 else b'')


def crossing(group):
    rest = (explicit(2, 1, 'OB', b'\0\1') + explicit(2, 2, 'UI', ui('1.2.840.10008.5.1.4.1.1.7')) +
            explicit(2, 3, 'UI', ui('1.2.826.0.1.3680043.2.1125.99.5')) +
            explicit(2, 0x10, 'UI', ui('1.2.840.10008.1.2.2')))
    meta = explicit(2, 0, 'UL', struct.pack('<I', len(rest))) + rest
    # 19996 is 1C 4E: read as a big endian length it is 7246.
    cut = bytearray(19996)
    pixel_tag = explicit(0x7FE0, 0x0010, 'OB', b'', '>')
    cut[7246:7246 + len(pixel_tag)] = pixel_tag
    data = explicit(0x0008, 0x0060, 'CS', b'MR', '>') + explicit(0x7FE0, 0x0010, 'OB', b'\1' * 32, '>')
    return b'\1' + b'\0' * 127 + b'DICM' + meta + explicit(group, 0x0013, 'LO', bytes(cut)) + data


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for group in (0x0000, 0x0001, 0x0002):
        with open(os.path.join(out, 'meta_crossing_%04X.dcm' % group), 'wb') as f:
            f.write(crossing(group))


if __name__ == '__main__':
    main()
