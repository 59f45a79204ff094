#pragma once
// A stack of slices written by pydicom whose Spacing Between Slices (1.0 mm,
// the gap between slices as some scanners give it) disagrees with the
// distance of its slices' Image Position (Patient) along their normal: the
// slices are tilted 25 degrees about the rows' axis and lie 3.2 mm apart
// along the normal, with positions written to 0.01 mm. Instance numbers fall
// as the positions' z rises, so that the order of the numbers and the
// viewer's order (z, largest first) are one. 16-bit samples in 0 .. 999, a
// different pattern on every slice.

#include <string>

#include "support/RunCommand.h"

namespace testsupport {

// Writes the stack into `folder` as IM000001, ... by instance number and
// prints numpy's reading of its geometry: "slices rows columns rowSpacing
// columnSpacing spacing", the spacing being the mean distance of
// consecutive positions along the normal.
inline const char* const kTiltedStackScript = R"(
import sys, numpy as np, pydicom
from pydicom.dataset import FileDataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid
folder = sys.argv[1]
N, R, C, ps, step = 12, 96, 80, 0.8, 3.2
t = np.radians(25.0)
row = np.array([1.0, 0.0, 0.0])
col = np.array([0.0, np.cos(t), -np.sin(t)])
normal = np.cross(row, col)
origin = np.array([-40.0, -30.0, 20.0])
study, series, frame = generate_uid(), generate_uid(), generate_uid()
y, x = np.mgrid[0:R, 0:C]
positions = []
for k in range(N):
    number = N - k
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.4'
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    name = '%s/IM%06d' % (folder, number)
    ds = FileDataset(name, {}, file_meta=meta, preamble=b'\0' * 128)
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = meta.MediaStorageSOPClassUID
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID, ds.SeriesInstanceUID, ds.FrameOfReferenceUID = study, series, frame
    ds.PatientName = ''
    ds.PatientID = 'TILTED1'
    ds.StudyDate, ds.StudyTime = '20240105', '101500'
    ds.Modality = 'MR'
    ds.SeriesNumber = 1
    ds.InstanceNumber = number
    p = np.round(origin + k * step * normal, 2)
    positions.append(p)
    ds.ImagePositionPatient = ['%.2f' % v for v in p]
    ds.ImageOrientationPatient = ['%.6f' % v for v in np.concatenate([row, col])]
    ds.SliceLocation = '%.2f' % float(p @ normal)
    ds.SpacingBetweenSlices = '1.0'
    ds.SliceThickness = '1.0'
    ds.PixelSpacing = [str(ps), str(ps)]
    ds.Rows, ds.Columns = R, C
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = 'MONOCHROME2'
    ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 16, 16, 15, 0
    a = (x * 13 + y * 7 + k * 61 + ((x // 8 + y // 8 + k) % 2) * 300) % 1000
    ds.PixelData = a.astype('<u2').tobytes()
    ds.save_as(name, write_like_original=False)
steps = np.diff(np.array(positions) @ normal)
print(N, R, C, ps, ps, abs(steps.mean()))
)";

}  // namespace testsupport
