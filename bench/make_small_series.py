#!/usr/bin/python3
"""Writes one series of COUNT native 64 x 64 16-bit images with pydicom,
named IM000001, IM000002, ... in explicit VR little endian, or in explicit VR
big endian with --big, for the send-to-view benchmark.

usage: make_small_series.py OUT_FOLDER COUNT [--big]
"""
import os
import sys

import numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRBigEndian, ExplicitVRLittleEndian, generate_uid


def main():
    out, count = sys.argv[1], int(sys.argv[2])
    big = "--big" in sys.argv[3:]
    os.makedirs(out, exist_ok=True)
    y, x = np.mgrid[0:64, 0:64]
    study, series = generate_uid(), generate_uid()
    for k in range(count):
        ds = Dataset()
        ds.file_meta = FileMetaDataset()
        ds.file_meta.TransferSyntaxUID = ExplicitVRBigEndian if big else ExplicitVRLittleEndian
        ds.file_meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
        ds.SOPInstanceUID = generate_uid()
        ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
        ds.SOPClassUID = ds.file_meta.MediaStorageSOPClassUID
        ds.Modality = "OT"
        ds.PatientName, ds.PatientID = "SMALL^SERIES", "SMALL"
        ds.StudyInstanceUID, ds.SeriesInstanceUID = study, series
        ds.InstanceNumber = k + 1
        ds.Rows = ds.Columns = 64
        ds.SamplesPerPixel = 1
        ds.PhotometricInterpretation = "MONOCHROME2"
        ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 16, 12, 11, 0
        picture = ((x * 37 + y * 11 + k) % 4096).astype(">u2" if big else "<u2")
        ds.add_new(0x7FE00010, "OW", picture.tobytes())
        ds.is_little_endian, ds.is_implicit_VR = not big, False
        ds.save_as(os.path.join(out, "IM%06d" % (k + 1)), write_like_original=False)


if __name__ == "__main__":
    main()
