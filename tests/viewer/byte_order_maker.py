#!/usr/bin/python3
"""Writes images in Explicit VR Big Endian into BIG and their twins in
Explicit VR Little Endian into LITTLE (the same values, only the byte order
of the file differs), laid out for the load queue's byte-order reads:

    byte_order_maker.py BIG LITTLE

near8.dcm     3 frames of 128 x 96 8-bit samples in an OW value (in the
              big-endian file each pair of samples lies with its bytes
              swapped), the header a few hundred bytes
late16.dcm    3 frames of 256 x 256 16-bit samples: the second frame starts
              past 128 KiB
farhead8.dcm  two frames of 128 x 96 8-bit samples in an OW value behind a
              private OB element of 70,000 bytes: the Pixel Data starts past
              64 KiB
farsingle8.dcm  one frame of farhead8.dcm's kind
pasthead8.dcm  farhead8.dcm's frames behind a private OB element of 64 MiB
              and 70,000 bytes: the Pixel Data starts past the 64 MiB a
              judgement reads of a head
"""
import os
import sys

import numpy as np

sys.dont_write_bytecode = True  # the tests' source folder stays as it is
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "display"))
from big_endian_maker import dataset, save  # noqa: E402
from stored_bits_maker import values  # noqa: E402
from pydicom.uid import generate_uid  # noqa: E402


def frames(low, high, rows, columns, count):
    return np.stack([np.roll(values(low, high, rows, columns), 17 * k, axis=1) for k in range(count)])


def main(big_folder, little_folder):
    study, series = generate_uid(), generate_uid()
    files = [
        ("near8.dcm", dict(allocated=8, stored=8, signed=False, frames=3), (96, 128),
         frames(10, 245, 96, 128, 3), False, False),
        ("late16.dcm", dict(allocated=16, stored=16, signed=False, frames=3), (256, 256),
         frames(300, 64000, 256, 256, 3) & 0xFFFF, True, False),
        ("farhead8.dcm", dict(allocated=8, stored=8, signed=False, frames=2), (96, 128),
         frames(5, 250, 96, 128, 2), False, True),
        ("farsingle8.dcm", dict(allocated=8, stored=8, signed=False), (96, 128),
         values(5, 250, 96, 128), False, True),
        ("pasthead8.dcm", dict(allocated=8, stored=8, signed=False, frames=2), (96, 128),
         frames(5, 250, 96, 128, 2), False, (64 << 20) + 70000),
    ]
    instances = [generate_uid() for _ in files]
    for folder, big in ((big_folder, True), (little_folder, False)):
        os.makedirs(folder, exist_ok=True)
        for number, ((name, kind, (rows, columns), samples, words, private), instance) in enumerate(
                zip(files, instances), 1):
            d = dataset((study, series, instance), **kind)
            d.Rows, d.Columns = rows, columns
            d.SeriesNumber, d.InstanceNumber = 1, number
            if private:
                # 70,000 bytes, or as many as given.
                length = 70000 if private is True else private
                d.add_new(0x00090010, "LO", "ORVENIX TEST")
                d.add_new(0x00091000, "OB", (bytes(range(256)) * (length // 256 + 1))[: length - 112] + bytes(112))
            save(d, samples, words, big, os.path.join(folder, name))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
