#!/usr/bin/python3
"""Writes monochrome images with a Modality LUT for the lookup-table tests.

    lut_files_maker.py FOLDER

full16.dcm   16-bit samples, a 16-bit table of 65536 entries (descriptor 0)
short16.dcm  a descriptor of 4096 entries over LUT Data of 300 entries only
packed8.dcm  a table of 256 8-bit entries packed two to a word (128 words)
"""
import sys

import numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid


def image(samples):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    d = Dataset()
    d.file_meta = meta
    d.SOPClassUID = meta.MediaStorageSOPClassUID
    d.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    d.StudyInstanceUID = generate_uid()
    d.SeriesInstanceUID = generate_uid()
    d.Modality = "OT"
    d.PatientName = "LUT^TEST"
    d.PatientID = "LUT"
    d.Rows, d.Columns = samples.shape
    d.SamplesPerPixel = 1
    d.PhotometricInterpretation = "MONOCHROME2"
    d.BitsAllocated = 16
    d.BitsStored = 16
    d.HighBit = 15
    d.PixelRepresentation = 0
    d.PixelData = samples.astype("<u2").tobytes()
    return d


def with_lut(d, descriptor, data, vr):
    item = Dataset()
    item.add_new(0x00283002, "US", descriptor)
    item.add_new(0x00283004, "LO", "TEST")
    item.add_new(0x00283006, vr, data)
    d.ModalityLUTSequence = [item]
    return d


def save(d, path):
    try:
        d.save_as(path, enforce_file_format=True)
    except TypeError:
        d.is_little_endian = True
        d.is_implicit_VR = False
        d.save_as(path, write_like_original=False)


def main(folder):
    rows = np.arange(64 * 64, dtype=np.int64).reshape(64, 64)
    # Samples over the whole 16-bit range; entries that fall off steeply.
    samples = (rows * 16) % 65536
    table = ((65535 - np.arange(65536)) // 4).astype("<u2")
    save(with_lut(image(samples), [0, 0, 16], table.tobytes(), "OW"), folder + "/full16.dcm")
    # 300 entries where 4096 are declared; samples beyond them.
    samples = rows % 600
    table = (np.arange(300) * 200 % 60000).astype("<u2")
    save(with_lut(image(samples), [4096, 0, 16], table.tobytes(), "OW"), folder + "/short16.dcm")
    # 256 8-bit entries, two to a word.
    samples = rows % 300
    table = (255 - np.arange(256)).astype(np.uint8)
    save(with_lut(image(samples), [256, 0, 8], table.tobytes(), "OW"), folder + "/packed8.dcm")


if __name__ == "__main__":
    main(sys.argv[1])
