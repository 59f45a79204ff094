#!/usr/bin/env python3
"""Writes the seeds of the head read's target (the record judged from a file's
head), small files of the kinds a head must judge:

    frames_huge.dcm       2,147,483,647 frames declared, a Pixel Data value
                          said to be 0xFFFFFFFE bytes in a file of a few hundred
    frames_many.dcm       100,000,000 frames over 8 bytes that are there
    eot_rle.dcm           RLE frames with an Extended Offset Table before the
                          Pixel Data and an empty Basic Offset Table
    empty_elements.dcm    20,000 empty private elements before the image
    empty_elements_item.dcm  the same inside one item of a sequence
    not_dicom.dcm         bytes without the DICM prefix
    element_past_end.dcm  an element before the Pixel Data claiming nearly 4 GiB
    native_ok.dcm         a valid native image of three frames
    nest_64.dcm           private sequences of undefined length, each holding
                          an item of undefined length, 64 levels deep (as deep
                          as the data set's reader reads), closed, before the
                          image
    nest_65.dcm           the same 65 levels deep
    nest_implicit_65.dcm  the same in implicit VR
    nest_un.dcm           an explicit UN sequence of undefined length in the
                          63rd item, holding 64 implicit levels
    nest_open_1k.dcm      1,024 levels, never closed (the file ends inside)
    nest_open_4k.dcm      4,096 levels, never closed

    make_head_seeds.py OUT
"""
import os
import struct
import sys

LONG = ('OB', 'OW', 'OV', 'SQ', 'UN', 'UT')


def explicit(group, elem, vr, value, length=None):
    n = len(value) if length is None else length
    if vr in LONG:
        return struct.pack('<HH2s2xI', group, elem, vr.encode(), n) + value
    return struct.pack('<HH2sH', group, elem, vr.encode(), n) + value


def even(text):
    b = text.encode()
    return b + (b' ' if len(b) % 2 else b'')


def ui(text):
    b = text.encode()
    return b + (b'\0' if len(b) % 2 else b'')


def part10(syntax, data):
    rest = (explicit(2, 1, 'OB', b'\0\1') + explicit(2, 2, 'UI', ui('1.2.840.10008.5.1.4.1.1.7')) +
            explicit(2, 3, 'UI', ui('1.2.826.0.1.3680043.2.1125.99.7')) + explicit(2, 0x10, 'UI', ui(syntax)))
    meta = explicit(2, 0, 'UL', struct.pack('<I', len(rest))) + rest
    return b'\0' * 128 + b'DICM' + meta + data


EXPLICIT = '1.2.840.10008.1.2.1'
RLE = '1.2.840.10008.1.2.5'


def image(frames, samples=1, bits=16):
    out = explicit(0x0028, 2, 'US', struct.pack('<H', samples))
    out += explicit(0x0028, 4, 'CS', even('MONOCHROME2' if samples == 1 else 'RGB'))
    if frames is not None:
        out += explicit(0x0028, 8, 'IS', even(str(frames)))
    out += explicit(0x0028, 0x10, 'US', struct.pack('<H', 2)) + explicit(0x0028, 0x11, 'US', struct.pack('<H', 2))
    out += explicit(0x0028, 0x100, 'US', struct.pack('<H', bits))
    out += explicit(0x0028, 0x101, 'US', struct.pack('<H', bits))
    out += explicit(0x0028, 0x102, 'US', struct.pack('<H', bits - 1))
    out += explicit(0x0028, 0x103, 'US', struct.pack('<H', 0))
    return out


def item(value):
    return struct.pack('<HHI', 0xFFFE, 0xE000, len(value)) + value


def rle_frame(value):
    # One segment of 4 bytes: a literal run of 4 (control byte 3).
    segment = bytes([3]) + bytes([value] * 4)
    header = struct.pack('<16I', 1, 64, *([0] * 14))
    data = header + segment
    return data + (b'\0' if len(data) % 2 else b'')


def eot_rle():
    frames = [rle_frame(0x10), rle_frame(0x80)]
    offsets, lengths, position = [], [], 0
    for f in frames:
        offsets.append(position)
        lengths.append(len(f))
        position += 8 + len(f)
    eot = explicit(0x7FE0, 1, 'OV', struct.pack('<%dQ' % len(offsets), *offsets))
    eotl = explicit(0x7FE0, 2, 'OV', struct.pack('<%dQ' % len(lengths), *lengths))
    items = item(b'') + b''.join(item(f) for f in frames) + struct.pack('<HHI', 0xFFFE, 0xE0DD, 0)
    pixel = explicit(0x7FE0, 0x10, 'OB', items, 0xFFFFFFFF)
    return part10(RLE, image(2, bits=8) + eot + eotl + pixel)


def empty_elements(count, nested):
    creator = explicit(0x0009, 0x10, 'LO', even('MAKER'))
    elements = explicit(0x0009, 0x1000, 'LO', b'') * count
    if nested:
        body = struct.pack('<HHI', 0xFFFE, 0xE000, 0xFFFFFFFF) + elements + struct.pack('<HHI', 0xFFFE, 0xE00D, 0)
        body += struct.pack('<HHI', 0xFFFE, 0xE0DD, 0)
        elements = explicit(0x0009, 0x1001, 'SQ', body, 0xFFFFFFFF)
    return part10(EXPLICIT, creator + elements + image(1) + explicit(0x7FE0, 0x10, 'OW', b'\x21' * 8))


IMPLICIT = '1.2.840.10008.1.2'
UNDEFINED = 0xFFFFFFFF


def nest(levels, explicit_vr=True, closed=True, innermost=b''):
    if explicit_vr:
        sequence = struct.pack('<HH2s2xI', 0x0009, 0x1001, b'SQ', UNDEFINED)
    else:
        sequence = struct.pack('<HHI', 0x0009, 0x1001, UNDEFINED)
    opened = (sequence + struct.pack('<HHI', 0xFFFE, 0xE000, UNDEFINED)) * levels
    closing = (struct.pack('<HHI', 0xFFFE, 0xE00D, 0) + struct.pack('<HHI', 0xFFFE, 0xE0DD, 0)) * levels
    return opened + innermost + (closing if closed else b'')


def implicit_image():
    out = b''
    for elem, value in ((2, struct.pack('<H', 1)), (4, even('MONOCHROME2')), (0x10, struct.pack('<H', 2)),
                        (0x11, struct.pack('<H', 2)), (0x100, struct.pack('<H', 16)), (0x101, struct.pack('<H', 16)),
                        (0x102, struct.pack('<H', 15))):
        out += struct.pack('<HHI', 0x0028, elem, len(value)) + value
    return out + struct.pack('<HHI', 0x7FE0, 0x10, 8) + b'\x21' * 8


def nested(levels, explicit_vr=True, closed=True, innermost=b''):
    if not explicit_vr:
        return part10(IMPLICIT, nest(levels, False, closed, innermost) + (implicit_image() if closed else b''))
    tail = image(1) + explicit(0x7FE0, 0x10, 'OW', b'\x21' * 8) if closed else b''
    return part10(EXPLICIT, explicit(0x0008, 0x60, 'CS', even('CT')) + nest(levels, True, closed, innermost) + tail)


def nested_un():
    body = struct.pack('<HHI', 0xFFFE, 0xE000, UNDEFINED) + nest(64, False) + struct.pack('<HHI', 0xFFFE, 0xE00D, 0)
    un = explicit(0x0009, 0x1003, 'UN', body + struct.pack('<HHI', 0xFFFE, 0xE0DD, 0), UNDEFINED)
    return nested(63, innermost=un)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    seeds = {
        'frames_huge.dcm': part10(EXPLICIT, image(2147483647) + explicit(0x7FE0, 0x10, 'OW', b'\x21' * 8, 0xFFFFFFFE)),
        'frames_many.dcm': part10(EXPLICIT, image(100000000) + explicit(0x7FE0, 0x10, 'OW', b'\x21' * 8)),
        'eot_rle.dcm': eot_rle(),
        'empty_elements.dcm': empty_elements(20000, False),
        'empty_elements_item.dcm': empty_elements(20000, True),
        'not_dicom.dcm': b'\x07' + b'x' * 999,
        'element_past_end.dcm': part10(EXPLICIT, explicit(0x0009, 0x1002, 'OB', b'\1' * 16, 0xFFFFFFF0) + image(1) +
                                       explicit(0x7FE0, 0x10, 'OW', b'\x21' * 8)),
        'native_ok.dcm': part10(EXPLICIT, image(3) + explicit(0x7FE0, 0x10, 'OW', bytes(range(24)))),
        'nest_64.dcm': nested(64),
        'nest_65.dcm': nested(65),
        'nest_implicit_65.dcm': nested(65, explicit_vr=False),
        'nest_un.dcm': nested_un(),
        'nest_open_1k.dcm': nested(1024, closed=False),
        'nest_open_4k.dcm': nested(4096, closed=False),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
