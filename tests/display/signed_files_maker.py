#!/usr/bin/python3
"""Writes signed monochrome images for the tests of a Pixel Representation
learnt from a file's head, with pydicom's and numpy's values of them.

    signed_files_maker.py FOLDER

signed.dcm       64 x 48 signed 16-bit samples on both sides of 0, rescale
                 intercept -1024, no window
signed.i32       its values (stored value x slope + intercept, truncated) as
                 little-endian int32, rows top first
unsigned.i32     the values of the same bytes read as unsigned samples
lut.dcm          the same samples through a Modality LUT of 4096 entries
                 whose first mapped value is -2048
slice_0K.dcm     8 slices (K = 0 .. 7) of a signed 24 x 20 volume
volume.i32       the volume's samples (slice, row, column order)
"""
import sys

import numpy as np

sys.dont_write_bytecode = True  # the tests' source folder stays as it is
# The 16-bit MONOCHROME2 image, its table and its saving of the lookup-table
# tests' maker (beside this one).
from lut_files_maker import image as unsigned_image, save, with_lut  # noqa: E402


def image(samples, modality="CT"):
    d = unsigned_image(samples)
    d.file_meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.2"
    d.SOPClassUID = d.file_meta.MediaStorageSOPClassUID
    d.StudyInstanceUID = "1.2.3.77"
    d.SeriesInstanceUID = "1.2.3.77.1"
    d.Modality = modality
    d.PatientName = "SIGNED^TEST"
    d.PatientID = "SIGNED"
    d.PixelRepresentation = 1
    d.PixelData = samples.astype("<i2").tobytes()
    return d


def values(samples, slope, intercept):
    return np.trunc(samples.astype(np.float64) * slope + intercept).astype("<i4")


def main(folder):
    rng = np.random.default_rng(23)
    samples = rng.integers(-2000, 2300, size=(48, 64)).astype(np.int16)
    d = image(samples)
    d.RescaleSlope = 1
    d.RescaleIntercept = -1024
    save(d, folder + "/signed.dcm")
    values(samples, 1, -1024).tofile(folder + "/signed.i32")
    values(samples.view(np.uint16), 1, -1024).tofile(folder + "/unsigned.i32")

    d = with_lut(image(samples, "OT"), [4096, (-2048) & 0xFFFF, 16], (np.arange(4096) * 8).astype("<u2").tobytes(),
                 "OW")
    save(d, folder + "/lut.dcm")

    volume = rng.integers(-3000, 3000, size=(8, 24, 20)).astype(np.int16)
    volume.astype("<i4").tofile(folder + "/volume.i32")
    for k in range(volume.shape[0]):
        d = image(volume[k], "MR")
        d.SeriesInstanceUID = "1.2.3.77.2"
        d.InstanceNumber = k + 1
        d.ImagePositionPatient = [0, 0, 3.0 * k]
        d.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
        d.SliceLocation = 3.0 * k
        d.SpacingBetweenSlices = 3.0
        d.PixelSpacing = [0.5, 0.75]
        save(d, "%s/slice_%02d.dcm" % (folder, k))


if __name__ == "__main__":
    main(sys.argv[1])
