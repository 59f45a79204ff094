#!/usr/bin/python3
"""Writes native 16 x 16 images of sample sizes with pydicom.

Usage: sample_sizes_make.py FOLDER ALLOCATED:STORED:PHOTOMETRIC ...
Each image goes to FOLDER/ALLOCATED_STORED_PHOTOMETRIC.dcm, of its own
patient, study and series. ALLOCATED is the Bits Allocated, STORED the Bits
Stored (High Bit one less), PHOTOMETRIC MONOCHROME1, MONOCHROME2 or RGB (three
samples, interleaved). The samples are ramps over the whole range of STORED,
in the low bits of each sample, every other sample with its bits above them
all set (they are no part of its value); sizes that are not whole bytes are packed one
after another, lowest bit first.
"""
import os
import sys
import numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid


def write(out, allocated, stored, photometric):
    rows = columns = 16
    samples = 3 if photometric == "RGB" else 1
    y, x = np.mgrid[0:rows, 0:columns]
    top = (1 << stored) - 1
    ramp = [(x * columns + y), (y * columns + x), ((x + y) * 8)]
    values = np.stack([r.astype(np.uint64) * top // 255 for r in ramp[:samples]], axis=-1).astype(np.uint64)
    values = values.reshape(-1)
    values[1::2] |= np.uint64(((1 << allocated) - 1) ^ top)
    if allocated % 8 == 0:
        raw = b"".join(int(v).to_bytes(allocated // 8, "little") for v in values)
    else:
        # Packed one after another, lowest bit first.
        stream = ((values[:, None] >> np.arange(allocated, dtype=np.uint64)) & 1).astype(np.uint8).reshape(-1)
        raw = np.packbits(stream, bitorder="little").tobytes()
    if len(raw) % 2:
        raw += b"\0"
    sop = "1.2.840.10008.5.1.4.1.1.7"
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID, meta.MediaStorageSOPInstanceUID = sop, generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    d = Dataset()
    d.file_meta = meta
    d.is_little_endian, d.is_implicit_VR = True, False
    d.SOPClassUID, d.SOPInstanceUID = sop, meta.MediaStorageSOPInstanceUID
    d.Modality, d.PatientName = "OT", "SAMPLE^SIZES"
    d.PatientID = "S%d_%d_%s" % (allocated, stored, photometric)
    d.StudyInstanceUID, d.SeriesInstanceUID = generate_uid(), generate_uid()
    d.StudyDate, d.StudyTime, d.SeriesNumber, d.InstanceNumber = "20240101", "101010", 1, 1
    d.SamplesPerPixel, d.PhotometricInterpretation = samples, photometric
    if samples > 1:
        d.PlanarConfiguration = 0
    d.Rows, d.Columns = rows, columns
    d.BitsAllocated, d.BitsStored, d.HighBit, d.PixelRepresentation = allocated, stored, stored - 1, 0
    d.PixelData = raw
    d["PixelData"].VR = "OB" if allocated <= 8 else "OW"
    d.save_as(out, write_like_original=False)


folder = sys.argv[1]
for spec in sys.argv[2:]:
    allocated, stored, photometric = spec.split(":")
    write(os.path.join(folder, "%s_%s_%s.dcm" % (allocated, stored, photometric)), int(allocated), int(stored),
          photometric)
