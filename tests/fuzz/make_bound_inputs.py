#!/usr/bin/env python3
"""Writes two valid files that the conversion round trip must take within its
memory bound, a 32 KB data set of 4,000 empty private elements (implicit VR
little endian) and a DICOMDIR of 10,000 directory records (explicit VR little
endian), each in several copies whose first preamble byte picks the target
syntax and options of fuzz_convert: OUT/private_elements_XX.dcm, OUT/DICOMDIR_XX.

    make_bound_inputs.py OUT
"""
import os
import struct
import sys


def explicit(group, elem, vr, value):
    if vr in ('OB', 'OW', 'SQ', 'UN', 'UT'):
        return struct.pack('<HH2s2xI', group, elem, vr.encode(), len(value)) + value
    return struct.pack('<HH2sH', group, elem, vr.encode(), len(value)) + value


def implicit(group, elem, value):
    return struct.pack('<HHI', group, elem, len(value)) + value


def text(s, pad=b' '):
    b = s.encode()
    return b + (pad if len(b) % 2 else b'')


def ui(s):
    return text(s, b'\0')


def meta(sop_class, sop_instance, syntax):
    rest = (explicit(2, 1, 'OB', b'\0\1') + explicit(2, 2, 'UI', ui(sop_class)) +
            explicit(2, 3, 'UI', ui(sop_instance)) + explicit(2, 0x10, 'UI', ui(syntax)) +
            explicit(2, 0x12, 'UI', ui('1.2.826.0.1.3680043.2.1125.99')))
    return b'\0' * 128 + b'DICM' + explicit(2, 0, 'UL', struct.pack('<I', len(rest))) + rest


def private_elements():
    body = b''
    count = 0
    group = 0x0009
    while count < 4000:
        body += implicit(group, 0x0010, text('ORVENIX'))
        for element in range(0x1000, 0x1100):
            if count == 4000:
                break
            body += implicit(group, element, b'')
            count += 1
        group += 2
    return meta('1.2.840.10008.5.1.4.1.1.7', '1.2.826.0.1.3680043.2.1125.99.3', '1.2.840.10008.1.2') + body


def dicomdir(records):
    items = []

    def record(kind, fields):
        body = (explicit(0x0004, 0x1400, 'UL', struct.pack('<I', 0)) +
                explicit(0x0004, 0x1410, 'US', struct.pack('<H', 0xFFFF)) +
                explicit(0x0004, 0x1420, 'UL', struct.pack('<I', 0)) + explicit(0x0004, 0x1430, 'CS', text(kind)))
        for group, elem, vr, value in sorted(fields):
            body += explicit(group, elem, vr, value)
        items.append(struct.pack('<HHI', 0xFFFE, 0xE000, len(body)) + body)

    root = '1.2.826.0.1.3680043.2.1125.99.4'
    n = 0
    while n < records:
        p = n
        record('PATIENT', [(0x0010, 0x0010, 'PN', text('Patient^%d' % p)), (0x0010, 0x0020, 'LO', text('ID%d' % p))])
        n += 1
        for s in range(10):
            if n >= records:
                break
            record('SERIES', [(0x0008, 0x0060, 'CS', text('CT')), (0x0020, 0x000E, 'UI', ui('%s.%d.%d' % (root, p, s)))])
            n += 1
            for i in range(50):
                if n >= records:
                    break
                record('IMAGE', [(0x0004, 0x1500, 'CS', text('IMG\\%06d' % n)),
                                 (0x0004, 0x1511, 'UI', ui('%s.%d.%d.%d' % (root, p, s, i))),
                                 (0x0020, 0x0013, 'IS', text(str(i + 1)))])
                n += 1
    body = (explicit(0x0004, 0x1130, 'CS', text('FUZZ')) + explicit(0x0004, 0x1200, 'UL', struct.pack('<I', 0)) +
            explicit(0x0004, 0x1202, 'UL', struct.pack('<I', 0)) + explicit(0x0004, 0x1212, 'US', struct.pack('<H', 0)) +
            explicit(0x0004, 0x1220, 'SQ', b''.join(items)))
    return meta('1.2.840.10008.1.3.10', root, '1.2.840.10008.1.2.1') + body


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = {'private_elements_%02X.dcm': private_elements(), 'DICOMDIR_%02X': dicomdir(10000)}
    # Implicit, explicit little and big endian, lossless JPEG, RLE, with the
    # meta group carried along, dropping unknown elements.
    for first in (0x00, 0x01, 0x02, 0x03, 0x04, 0x41, 0x82):
        for name, data in files.items():
            with open(os.path.join(out, name % first), 'wb') as f:
                f.write(bytes([first]) + data[1:])


if __name__ == '__main__':
    main()
