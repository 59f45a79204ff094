#!/usr/bin/python3
"""Prints, for each DICOM file given, the file's name, the byte offset of its
native Pixel Data value, the bytes of one frame, the frame count and the
Pixel Representation, tab-separated, read with pydicom."""
import os
import sys

import pydicom

for path in sys.argv[1:]:
    ds = pydicom.dcmread(path, defer_size=64)
    elem = ds[0x7FE00010]
    # The element's position as pydicom read it: where its value starts.
    value_tell = elem.file_tell
    frame = ds.Rows * ds.Columns * ds.get("SamplesPerPixel", 1) * ds.BitsAllocated // 8
    frames = int(ds.get("NumberOfFrames", 1) or 1)
    print("\t".join(str(v) for v in (os.path.basename(path), value_tell, frame, frames,
                                      ds.PixelRepresentation)))
