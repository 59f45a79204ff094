#!/usr/bin/python3
"""Writes monochrome images whose samples carry bits outside Bits Stored.

    stored_bits_maker.py FOLDER
    stored_bits_maker.py --volume RAW EXTENDED
    stored_bits_maker.py --screen FILE

None has a window, so that each is shown on its values' smallest to largest.

overlay12.dcm    12 of 16 bits, unsigned; bits 12-15 set on alternate bands
                 of rows (an overlay plane kept in the unused bits)
signed12.dcm     12 of 16 bits, signed; negatives not sign-extended
signed12ext.dcm  the values of signed12.dcm, sign-extended
signed12lut.dcm  signed12.dcm with a Modality LUT Sequence of 4096 entries
                 from -2048
bits8of16.dcm    8 of 16 bits, unsigned; the high byte holds a pattern
high13.dcm       12 of 16 bits at High Bit 13 (bits 2-13), signed, the bits
                 below and above them holding a pattern
bits6of8.dcm     6 of 8 bits, unsigned; bits 6-7 set on alternate bands

--volume writes the slices s0.dcm .. s5.dcm of one series of signed 12-bit
samples twice: into RAW with the negatives not sign-extended, into EXTENDED
sign-extended.

--screen writes FILE: overlay12.dcm drawn 256 x 192, for the screen.
"""
import os
import sys

import numpy as np
from pydicom.dataset import Dataset
from pydicom.uid import generate_uid

sys.dont_write_bytecode = True  # the tests' source folder stays as it is
import lut_files_maker  # noqa: E402
from lut_files_maker import save  # noqa: E402

ROWS, COLUMNS = 48, 64


def image(raw, allocated, stored, high, signed):
    d = lut_files_maker.image(raw)
    d.PatientName = "BITS^TEST"
    d.PatientID = "BITS"
    d.BitsAllocated = allocated
    d.BitsStored = stored
    d.HighBit = high
    d.PixelRepresentation = 1 if signed else 0
    d.PixelData = raw.astype("<u2" if allocated == 16 else "u1").tobytes()
    return d


def values(low, high, rows=ROWS, columns=COLUMNS):
    """A picture of values low..high: a ramp across, waves down, a disc."""
    y, x = np.mgrid[0:rows, 0:columns] * (ROWS / rows)
    f = 0.5 + 0.3 * (x / (COLUMNS - 1) - 0.5) + 0.15 * np.sin(y / 3.0)
    f = np.where((x - 40) ** 2 + (y - 20) ** 2 < 120, 0.95 - 0.9 * f, f)
    return np.round(low + np.clip(f, 0, 1) * (high - low)).astype(np.int64)


def bands(rows=ROWS, columns=COLUMNS):
    """True on alternate bands of rows (6 rows of the small pictures)."""
    y, _ = np.mgrid[0:rows, 0:columns]
    return (y * ROWS // rows // 6) % 2 == 1


def main(folder):
    v = values(100, 3900)
    save(image(np.where(bands(), v | 0xF000, v), 16, 12, 11, False), folder + "/overlay12.dcm")

    v = values(-1800, 1700)
    raw = v & 0x0FFF
    save(image(raw, 16, 12, 11, True), folder + "/signed12.dcm")
    save(image(v & 0xFFFF, 16, 12, 11, True), folder + "/signed12ext.dcm")
    d = image(raw, 16, 12, 11, True)
    item = Dataset()
    item.add_new(0x00283002, "SS", [4096, -2048, 16])
    item.add_new(0x00283004, "LO", "TEST")
    i = np.arange(4096)
    # A curve: the stored value's square root, scaled to 16 bits.
    item.add_new(0x00283006, "OW", np.round(np.sqrt(i / 4095.0) * 65535).astype("<u2").tobytes())
    d.ModalityLUTSequence = [item]
    save(d, folder + "/signed12lut.dcm")

    v = values(20, 235)
    _, x = np.mgrid[0:ROWS, 0:COLUMNS]
    save(image(v | (((x * 37) % 256) << 8), 16, 8, 7, False), folder + "/bits8of16.dcm")

    v = values(-1500, 1900)
    junk = np.where(bands(), 0xC003, 0x4001)
    save(image(((v & 0x0FFF) << 2) | junk, 16, 12, 13, True), folder + "/high13.dcm")

    v = values(3, 60)
    save(image(np.where(bands(), v | 0xC0, v), 8, 6, 5, False), folder + "/bits6of8.dcm")


def volume(raw_folder, extended_folder):
    study, series = generate_uid(), generate_uid()
    for folder in (raw_folder, extended_folder):
        os.makedirs(folder, exist_ok=True)
    for k in range(6):
        v = values(-1800 + 150 * k, 1700 - 100 * k)
        for folder, samples in ((raw_folder, v & 0x0FFF), (extended_folder, v & 0xFFFF)):
            d = image(samples, 16, 12, 11, True)
            d.Modality = "CT"
            d.StudyInstanceUID, d.SeriesInstanceUID = study, series
            d.SeriesNumber = 1
            d.InstanceNumber = k + 1
            d.ImagePositionPatient = ["0", "0", "%.1f" % (3.0 * k)]
            d.ImageOrientationPatient = ["1", "0", "0", "0", "1", "0"]
            d.PixelSpacing = ["1", "1"]
            d.SliceThickness = "3"
            d.SliceLocation = "%.1f" % (3.0 * k)
            save(d, os.path.join(folder, "s%d.dcm" % k))


def screen(path):
    rows, columns = 192, 256
    v = values(100, 3900, rows, columns)
    d = image(np.where(bands(rows, columns), v | 0xF000, v), 16, 12, 11, False)
    d.StudyDate, d.StudyTime, d.SeriesNumber, d.InstanceNumber = "20240101", "101010", 1, 1
    save(d, path)


if __name__ == "__main__":
    if sys.argv[1] == "--volume":
        volume(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "--screen":
        screen(sys.argv[2])
    else:
        main(sys.argv[1])
