#!/usr/bin/python3
"""Rewrites DICOM files in place in explicit VR big endian with pydicom: the
same elements (group 0000 left out), UIDs and pixel values.

usage: big_endian_copy.py FILE...
"""
import sys

import pydicom
from pydicom.uid import ExplicitVRBigEndian


def main():
    for path in sys.argv[1:]:
        d = pydicom.dcmread(path)
        for tag in [t for t in d.keys() if t.group == 0]:
            del d[tag]
        pixels = d.pixel_array
        d.file_meta.TransferSyntaxUID = ExplicitVRBigEndian
        d.PixelData = pixels.astype(pixels.dtype.newbyteorder(">")).tobytes()
        d.is_little_endian = False
        d.is_implicit_VR = False
        d.save_as(path, write_like_original=False)


if __name__ == "__main__":
    main()
