#!/usr/bin/python3
"""Compares the records of two DICOMDIRs: OURS and THEIRS (e.g. dcmmkdir's).

Every PATIENT, STUDY, SERIES and instance record reached through the stored
offsets is described by its type, its key (Patient ID, Study / Series Instance
UID, Referenced SOP Instance UID with class and Referenced File ID) and its
parent's key. Prints the differences and exits 1 when the two sets differ or
when OURS does not load as a pydicom FileSet."""
import sys
import warnings

import pydicom
from pydicom.fileset import FileSet


def text(ds, keyword):
    value = ds.get(keyword)
    if value is None:
        return ""
    if isinstance(value, (list, tuple, pydicom.multival.MultiValue)):
        return "\\".join(str(v) for v in value).strip()
    return str(value).strip()


def key(ds):
    kind = text(ds, "DirectoryRecordType")
    if kind == "PATIENT":
        return (kind, text(ds, "PatientID"))
    if kind == "STUDY":
        return (kind, text(ds, "StudyInstanceUID"))
    if kind == "SERIES":
        return (kind, text(ds, "SeriesInstanceUID"))
    return (kind, text(ds, "ReferencedSOPInstanceUIDInFile"), text(ds, "ReferencedSOPClassUIDInFile"),
            text(ds, "ReferencedFileID"))


def records(path):
    ds = pydicom.dcmread(path)
    by_offset = {item.seq_item_tell: item for item in ds.DirectoryRecordSequence}
    found = set()
    stack = [(ds.OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity, None)]
    while stack:
        offset, parent = stack.pop()
        while offset:
            item = by_offset[offset]
            k = key(item)
            found.add((k, parent))
            lower = item.OffsetOfReferencedLowerLevelDirectoryEntity
            if lower:
                stack.append((lower, k))
            offset = item.OffsetOfTheNextDirectoryRecord
    return found


def main():
    warnings.simplefilter("ignore")
    ours, theirs = records(sys.argv[1]), records(sys.argv[2])
    FileSet(pydicom.dcmread(sys.argv[1]))
    for missing in sorted(theirs - ours, key=str):
        print("missing", missing)
    for extra in sorted(ours - theirs, key=str):
        print("extra", extra)
    print(len(ours), "records")
    sys.exit(0 if ours == theirs else 1)


main()
