#!/usr/bin/python3
"""Writes a native 16 x 16 image of one sample size with pydicom.

Usage: sample_sizes_make.py FILE BITS PHOTOMETRIC
BITS is the Bits Allocated (and Stored; High Bit one less), PHOTOMETRIC
MONOCHROME1, MONOCHROME2 or RGB (three samples, interleaved). The samples
are ramps over the whole range of BITS; sizes that are not whole bytes are
packed one after another, lowest bit first.
"""
import sys
import numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid
out, bits, photometric = sys.argv[1], int(sys.argv[2]), sys.argv[3]
rows = columns = 16
samples = 3 if photometric == "RGB" else 1
y, x = np.mgrid[0:rows, 0:columns]
top = (1 << bits) - 1
ramp = [(x * columns + y), (y * columns + x), ((x + y) * 8)]
values = np.stack([r * top // 255 for r in ramp[:samples]], axis=-1).astype(np.uint64).reshape(-1)
if bits % 8 == 0:
    raw = b"".join(int(v).to_bytes(bits // 8, "little") for v in values)
else:
    # Packed one after another, lowest bit first.
    stream = ((values[:, None] >> np.arange(bits, dtype=np.uint64)) & 1).astype(np.uint8).reshape(-1)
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
d.Modality, d.PatientName, d.PatientID = "OT", "SAMPLE^SIZES", "SIZES"
d.StudyInstanceUID, d.SeriesInstanceUID = generate_uid(), generate_uid()
d.StudyDate, d.StudyTime, d.SeriesNumber, d.InstanceNumber = "20240101", "101010", 1, 1
d.SamplesPerPixel, d.PhotometricInterpretation = samples, photometric
if samples > 1:
    d.PlanarConfiguration = 0
d.Rows, d.Columns = rows, columns
d.BitsAllocated, d.BitsStored, d.HighBit, d.PixelRepresentation = bits, bits, bits - 1, 0
d.PixelData = raw
d["PixelData"].VR = "OB" if bits <= 8 else "OW"
d.save_as(out, write_like_original=False)
