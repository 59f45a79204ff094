#!/usr/bin/python3
"""Writes two discs of one MR volume with the same file names and the same
byte layout, for a drive or folder whose medium is swapped under a viewed
series:

    two_discs_maker.py SLICES... A B

A holds the slices as patient "ALPHA"; B the same slices as patient "BRAVO"
with other Study, Series and SOP Instance UIDs and a bright band across rows
100-130, every other value as A's: the two file sets' image-record files come
out the same byte for byte, and only what the DICOMDIRs name tells the discs
apart. Each disc
holds IM000001, IM000002, ... in the order of the slices' instance numbers.
The twins of A and B are checked to have the same size and to hold their
Pixel Data at the same offset, so that a record of A names the same bytes in
B's file.
"""
import os
import sys

import pydicom

BAND_ROWS = (100, 131)
BAND_VALUE = 1000


def other_uid(uid):
    """A UID of the same length: its last digit changed."""
    last = uid[-1]
    return uid[:-1] + ("1" if last != "1" else "2")


def pixel_offset(path):
    """The offset of the Pixel Data element's value in the file."""
    data = open(path, "rb").read()
    at = data.rfind(b"\xe0\x7f\x10\x00")
    if at < 0:
        sys.exit("%s: no Pixel Data" % path)
    return at, len(data)


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: two_discs_maker.py SLICES... A B")
    slices, a, b = sys.argv[1:-2], sys.argv[-2], sys.argv[-1]
    read = [pydicom.dcmread(s) for s in slices]
    read.sort(key=lambda d: int(d.InstanceNumber))
    for folder in (a, b):
        os.makedirs(folder, exist_ok=True)
    for n, d in enumerate(read, start=1):
        name = "IM%06d" % n
        d.PatientName = "ALPHA"
        d.PatientID = "ALPHA1"
        d.save_as(os.path.join(a, name), write_like_original=False)

        d.PatientName = "BRAVO"
        d.PatientID = "BRAVO1"
        for keyword in ("StudyInstanceUID", "SeriesInstanceUID", "SOPInstanceUID"):
            setattr(d, keyword, other_uid(getattr(d, keyword)))
        d.file_meta.MediaStorageSOPInstanceUID = d.SOPInstanceUID
        pixels = d.pixel_array.copy()
        pixels[BAND_ROWS[0]:BAND_ROWS[1], :] = BAND_VALUE
        d.PixelData = pixels.tobytes()
        if "LargestImagePixelValue" in d:
            d.LargestImagePixelValue = max(int(d.LargestImagePixelValue), BAND_VALUE)
        d.save_as(os.path.join(b, name), write_like_original=False)

        layout_a = pixel_offset(os.path.join(a, name))
        layout_b = pixel_offset(os.path.join(b, name))
        if layout_a != layout_b:
            sys.exit("%s: A and B differ in layout: %s, %s" % (name, layout_a, layout_b))


if __name__ == "__main__":
    main()
