#!/usr/bin/python3
"""Writes one series of images in Explicit VR Big Endian, and their twins in
Explicit VR Little Endian: the same names and values, only the byte order of
the file differs.

    big_endian_maker.py BIG LITTLE

None has a window, so that each is shown on its values' smallest to largest.
All are 128 x 96 images of one study of patient "ENDIAN^TEST": series 1 of
unsigned samples, series 2 of signed ones (a series takes the Pixel
Representation of its first image), numbered in this order:

unsigned16.dcm  series 1: 16 bits, unsigned, over most of the range
junk12.dcm      series 1: 12 of 16 bits, unsigned; bits 12-15 set on
                alternate bands
bits8.dcm       series 1: 8 bits in an OW value: in the big-endian file each
                pair of samples lies with its bytes swapped
signed16.dcm    series 2: 16 bits, signed
frames.dcm      series 2: 3 frames of 12 of 16 bits, signed, of one range of
                values
"""
import os
import sys

import numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRBigEndian, ExplicitVRLittleEndian, generate_uid

sys.dont_write_bytecode = True  # the tests' source folder stays as it is
from stored_bits_maker import bands, values  # noqa: E402

ROWS, COLUMNS = 96, 128
NAMES = ["unsigned16.dcm", "junk12.dcm", "bits8.dcm", "signed16.dcm", "frames.dcm"]


def dataset(uids, allocated, stored, signed, frames=1):
    study, series, instance = uids
    d = Dataset()
    d.file_meta = FileMetaDataset()
    d.file_meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    d.file_meta.MediaStorageSOPInstanceUID = instance
    d.SOPClassUID = d.file_meta.MediaStorageSOPClassUID
    d.SOPInstanceUID = instance
    d.StudyInstanceUID, d.SeriesInstanceUID = study, series
    d.StudyDate, d.StudyTime = "20240102", "101010"
    d.Modality = "OT"
    d.PatientName = "ENDIAN^TEST"
    d.PatientID = "ENDIAN"
    d.Rows, d.Columns = ROWS, COLUMNS
    if frames > 1:
        d.NumberOfFrames = frames
    d.SamplesPerPixel = 1
    d.PhotometricInterpretation = "MONOCHROME2"
    d.BitsAllocated = allocated
    d.BitsStored = stored
    d.HighBit = stored - 1
    d.PixelRepresentation = 1 if signed else 0
    return d


def save(d, samples, words, big, path):
    """Writes `samples` (16-bit words when `words`, else bytes) as an OW value
    in the byte order the file's transfer syntax gives."""
    order = ">" if big else "<"
    if words:
        raw = samples.astype(order + "u2").tobytes()
    else:
        raw = samples.astype("u1").tobytes()
        if big:
            # Bytes of an OW value are read as words: each pair swapped.
            raw = np.frombuffer(raw, "<u2").astype(">u2").tobytes()
    d.add_new(0x7FE00010, "OW", raw)
    d.file_meta.TransferSyntaxUID = ExplicitVRBigEndian if big else ExplicitVRLittleEndian
    d.is_little_endian = not big
    d.is_implicit_VR = False
    d.save_as(path, write_like_original=False)


def main(big_folder, little_folder):
    v = values(200, 60000, ROWS, COLUMNS)
    s = values(-20000, 25000, ROWS, COLUMNS)
    j = values(100, 3900, ROWS, COLUMNS)
    files = [
        (dict(allocated=16, stored=16, signed=False), v & 0xFFFF, True),
        (dict(allocated=16, stored=12, signed=False), np.where(bands(ROWS, COLUMNS), j | 0xF000, j), True),
        (dict(allocated=8, stored=8, signed=False), values(10, 245, ROWS, COLUMNS), False),
        (dict(allocated=16, stored=16, signed=True), s & 0xFFFF, True),
        # The frames share their values' range (so one window suits them
        # all) and differ in where the values lie.
        (dict(allocated=16, stored=12, signed=True, frames=3),
         np.stack([np.roll(values(-1800, 1700, ROWS, COLUMNS), 40 * k, axis=1) & 0xFFFF for k in range(3)]), True),
    ]
    study, series = generate_uid(), [generate_uid(), generate_uid()]
    instances = [generate_uid() for _ in files]
    for folder, big in ((big_folder, True), (little_folder, False)):
        os.makedirs(folder, exist_ok=True)
        numbers = [0, 0]
        for name, (kind, samples, words), instance in zip(NAMES, files, instances):
            k = 1 if kind["signed"] else 0
            numbers[k] += 1
            d = dataset((study, series[k], instance), **kind)
            d.SeriesNumber, d.InstanceNumber = k + 1, numbers[k]
            save(d, samples, words, big, os.path.join(folder, name))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
