"""The voxels two planes of a volume share, for the cross-line tests.

usage: mpr_cross_reference.py AXIAL:CORONAL:SAGITTAL[,...] FILE...
The files are the volume's slices in order (slice 0 first). Prints, for
each triple, three lines of stored sample values: axial slice AXIAL with coronal row CORONAL
(along the columns), axial slice AXIAL with sagittal column SAGITTAL (along
the rows, top row first) and coronal row CORONAL with sagittal column
SAGITTAL (along the slices, slice 0 first).
"""
import sys
import numpy as np
import pydicom

volume = np.stack([pydicom.dcmread(f).pixel_array for f in sys.argv[2:]])
for triple in sys.argv[1].split(","):
    k, c, s = (int(a) for a in triple.split(":"))
    for line in (volume[k, c, :], volume[k, :, s], volume[:, c, s]):
        print(" ".join(str(int(v)) for v in line))
