"""Writes a synthetic volume as one DICOM file per slice for the reconstruction tests.

usage: mpr_volume_maker.py OUTDIR BITS SIGNED COUNT ROWS COLUMNS ORDER SEED [PHOTOMETRIC [lut]]

ORDER: "ascending" or "descending" slice locations ordered by Instance Number,
or "time": every Instance Number 1, the slices ordered by Instance Creation
Time. File names are shuffled so that the name order is not the slice order.
Also writes OUTDIR/volume.raw (the samples in slice order, little endian) next
to the slice folder OUTDIR/slices.

With "lut" every slice carries a Modality LUT Sequence of 4096 entries from
-2048 (a square-root curve up to 65535, so that most entries would read
negative as signed 16-bit numbers); the stored values lie around the table's
range, a few beyond either end, and volume.raw holds what pydicom's
apply_modality_lut makes of each slice as written (unsigned 16-bit).
"""
import os
import sys

import numpy as np
from pydicom import dcmread
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.pixel_data_handlers.util import apply_modality_lut
from pydicom.uid import ExplicitVRLittleEndian

MR_STORAGE = "1.2.840.10008.5.1.4.1.1.4"


def main():
    out, bits, signed, count, rows, cols, order, seed = sys.argv[1:9]
    photometric = sys.argv[9] if len(sys.argv) > 9 else "MONOCHROME2"
    lut = len(sys.argv) > 10 and sys.argv[10] == "lut"
    bits, signed, count, rows, cols, seed = int(bits), int(signed), int(count), int(rows), int(cols), int(seed)
    rng = np.random.default_rng(seed)
    dtype = np.dtype(("i" if signed else "u") + str(bits // 8)).newbyteorder("<")
    info = np.iinfo(dtype)
    low, high = (-2100, 2100) if lut else (int(info.min), int(info.max))
    vol = rng.integers(low, high, size=(count, rows, cols), endpoint=True, dtype=np.int64)
    # Runs of equal and of extreme values, so that slabs meet ties and limits.
    vol[:, :2, :] = high
    vol[:, -1, :] = low
    vol[::3, :, :3] = 1
    vol = vol.astype(dtype)
    folder = os.path.join(out, "slices")
    os.makedirs(folder, exist_ok=True)
    if not lut:
        vol.tofile(os.path.join(out, "volume.raw"))
    mapped = []

    names = rng.permutation(count)
    study, series = "1.2.826.0.1.3680043.8.498.1", "1.2.826.0.1.3680043.8.498.1.1"
    for k in range(count):
        meta = FileMetaDataset()
        meta.MediaStorageSOPClassUID = MR_STORAGE
        meta.MediaStorageSOPInstanceUID = "%s.%d" % (series, k + 1)
        meta.TransferSyntaxUID = ExplicitVRLittleEndian
        meta.ImplementationClassUID = "1.2.826.0.1.3680043.8.498.9"
        ds = Dataset()
        ds.file_meta = meta
        ds.SOPClassUID = MR_STORAGE
        ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
        ds.StudyInstanceUID = study
        ds.SeriesInstanceUID = series
        ds.PatientName = "MPR^Volume"
        ds.PatientID = "MPR1"
        ds.StudyDate = "20240102"
        ds.StudyTime = "101010"
        ds.Modality = "MR"
        ds.SeriesNumber = 1
        if order == "time":
            ds.InstanceNumber = 1
            ds.InstanceCreationTime = "%02d%02d%02d" % (8 + k // 3600, (k // 60) % 60, k % 60)
        else:
            ds.InstanceNumber = k + 1
        location = 2.5 * k if order != "descending" else 400.0 - 2.5 * k
        ds.SliceLocation = "%.2f" % location
        ds.ImagePositionPatient = ["-100", "-100", "%.2f" % location]
        ds.ImageOrientationPatient = ["1", "0", "0", "0", "1", "0"]
        ds.PixelSpacing = ["0.8", "0.8"]
        ds.SliceThickness = "2.5"
        ds.SamplesPerPixel = 1
        ds.PhotometricInterpretation = photometric
        ds.Rows = rows
        ds.Columns = cols
        ds.BitsAllocated = bits
        ds.BitsStored = bits
        ds.HighBit = bits - 1
        ds.PixelRepresentation = signed
        ds.WindowCenter = str(int(info.min) + (int(info.max) - int(info.min)) // 2)
        ds.WindowWidth = str(int(info.max) - int(info.min))
        if lut:
            item = Dataset()
            item.add_new(0x00283002, "SS", [4096, -2048, 16])
            item.add_new(0x00283004, "LO", "SQUARE ROOT")
            entries = np.round(np.sqrt(np.arange(4096) / 4095.0) * 65535).astype("<u2")
            item.add_new(0x00283006, "OW", entries.tobytes())
            ds.ModalityLUTSequence = [item]
            ds.WindowCenter, ds.WindowWidth = "32768", "65536"
        ds.PixelData = vol[k].tobytes()
        ds.is_little_endian = True
        ds.is_implicit_VR = False
        path = os.path.join(folder, "s%05d.dcm" % names[k])
        ds.save_as(path, write_like_original=False)
        if lut:
            written = dcmread(path)
            mapped.append(apply_modality_lut(written.pixel_array, written).astype("<u2"))
    if lut:
        np.stack(mapped).tofile(os.path.join(out, "volume.raw"))


if __name__ == "__main__":
    main()
