#!/usr/bin/python3
"""Writes a synthetic series of 512 x 512 16-bit CT slices with pydicom
(explicit VR little endian, z falling by 1 mm), for the viewer's loading
benchmark.

usage: make_ct_series.py OUT_FOLDER COUNT [STUDY_DATE]

STUDY_DATE (YYYYMMDD) is written as the study's date when given, so that a
patient list whose date filter starts at today lists the series.
"""
import os
import sys

import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid


def main():
    out, count = sys.argv[1], int(sys.argv[2])
    study_date = sys.argv[3] if len(sys.argv) > 3 else None
    os.makedirs(out, exist_ok=True)
    rng = np.random.default_rng(3)
    y, x = np.mgrid[0:512, 0:512]
    study, series = generate_uid(), generate_uid()
    for k in range(count):
        ds = Dataset()
        ds.file_meta = FileMetaDataset()
        ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
        ds.file_meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.2"
        ds.SOPInstanceUID = generate_uid()
        ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
        ds.SOPClassUID = ds.file_meta.MediaStorageSOPClassUID
        ds.Modality = "CT"
        ds.StudyInstanceUID, ds.SeriesInstanceUID = study, series
        if study_date:
            ds.StudyDate = study_date
        ds.InstanceNumber = k + 1
        ds.ImagePositionPatient = [0, 0, -k]
        ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
        ds.PixelSpacing = [0.7, 0.7]
        ds.SliceThickness = 1
        ds.Rows = ds.Columns = 512
        ds.SamplesPerPixel = 1
        ds.PhotometricInterpretation = "MONOCHROME2"
        ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 16, 12, 11, 0
        ds.RescaleIntercept, ds.RescaleSlope = -1024, 1
        body = 1000 + 200 * np.sin((x + k) / 40.0) * np.cos(y / 50.0)
        picture = (body + rng.normal(0, 20, body.shape)).clip(0, 4095).astype(np.uint16)
        ds.PixelData = picture.tobytes()
        ds.is_little_endian, ds.is_implicit_VR = True, False
        ds.save_as(os.path.join(out, "ct_%03d.dcm" % k), write_like_original=False)


if __name__ == "__main__":
    main()
