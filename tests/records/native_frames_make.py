#!/usr/bin/python3
"""Writes native (uncompressed) multi-frame images with pydicom and prints
pydicom's view of each file as written.

Usage: native_frames_make.py FOLDER < files.json
The input is a list of objects: "name" (the file in FOLDER), "rows",
"columns", "samples", "bits" (allocated), "photometric", "frames" (the
Number of Frames text, null to leave it out; "rows" null leaves Rows out, its
frames then taken as of one row) and "length" (the Pixel Data
value's bytes, even). Byte i of the value is (x + f * y) % 256, x and y being
i's column and row of bytes within its frame f of rows x columns x samples x
bits / 8 bytes: every whole frame spans 0 to 255 and differs from the others;
of 1 bit, (37 * i) % 256. Optional "series": files of the same text share one
study and series, numbered (Instance Number) in the list's order; without it
each file is a series of its own.

For each file, read back by pydicom, one line: the name, Number of Frames
(its text, "-" when absent), len(PixelData) and the file offset of the Pixel
Data value, tab-separated.
"""
import json
import os
import sys

import numpy as np
from pydicom import dcmread
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

SECONDARY_CAPTURE = "1.2.840.10008.5.1.4.1.1.7"


def pixels(spec):
    samples, bits = spec["samples"], spec["bits"]
    if bits == 1:
        # Bits packed from frame to frame: a pattern of its own.
        return (np.arange(spec["length"], dtype=np.int64) * 37 % 256).astype(np.uint8).tobytes()
    row_bytes = spec["columns"] * samples * bits // 8
    frame_bytes = row_bytes * (spec["rows"] or 1)
    i = np.arange(spec["length"], dtype=np.int64)
    frame, within = i // frame_bytes, i % frame_bytes
    return ((within % row_bytes + frame * (within // row_bytes)) % 256).astype(np.uint8).tobytes()


SHARED = {}


def write(folder, spec):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = SECONDARY_CAPTURE
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = SECONDARY_CAPTURE
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.Modality = "OT"
    ds.PatientName = "FRAMES^NATIVE"
    ds.PatientID = "FRAMES"
    if spec.get("series") is None:
        ds.StudyInstanceUID = generate_uid()
        ds.SeriesInstanceUID = generate_uid()
    else:
        shared = SHARED.setdefault(spec["series"], [generate_uid(), generate_uid(), 0])
        shared[2] += 1
        ds.StudyInstanceUID, ds.SeriesInstanceUID = shared[0], shared[1]
        ds.InstanceNumber = shared[2]
    ds.SamplesPerPixel = spec["samples"]
    ds.PhotometricInterpretation = spec["photometric"]
    if spec["samples"] > 1:
        ds.PlanarConfiguration = 0
    if spec["frames"] is not None:
        ds.NumberOfFrames = spec["frames"]
    if spec["rows"] is not None:
        ds.Rows = spec["rows"]
    ds.Columns = spec["columns"]
    ds.BitsAllocated = spec["bits"]
    ds.BitsStored = spec["bits"]
    ds.HighBit = spec["bits"] - 1
    ds.PixelRepresentation = 0
    ds.PixelData = pixels(spec)
    ds["PixelData"].VR = "OB" if spec["bits"] <= 8 else "OW"
    path = os.path.join(folder, spec["name"])
    ds.save_as(path, write_like_original=False)
    return path


def main():
    folder = sys.argv[1]
    for spec in json.load(sys.stdin):
        path = write(folder, spec)
        back = dcmread(path)
        frames = back.get("NumberOfFrames")
        value = back.get_item("PixelData")
        print(spec["name"], "-" if frames is None else str(frames), len(back.PixelData), value.value_tell, sep="\t")


main()
