#!/usr/bin/python3
"""Prints the record tree of a DICOMDIR as pydicom's FileSet reaches it through
the stored offsets, in the form of `fileset list`: pre-order, two spaces of
indent per level, the record type, then every element after (0004,1430) as
gggg,eeee=value (a sequence as its item count), tab-separated.

With --all, the tree is walked through the stored offsets directly, keeping
records that FileSet would prune (a PATIENT, STUDY or SERIES without
children, a PRIVATE record without a Referenced File ID); the file must still load as a FileSet, and the walk fails unless
it reaches every record of the sequence.

With --images, one line per IMAGE record under a PATIENT, STUDY and SERIES:
Patient ID, Study Instance UID, Series Instance UID and Referenced File ID
(components joined by "\\"), tab-separated, sorted.

Without an option, several DICOMDIRs may be given: each tree is then followed
by a line "#end"."""
import sys
import warnings

import pydicom
from pydicom.fileset import FileSet


def text(elem):
    if elem.VR == "SQ":
        return str(len(elem.value))
    value = elem.value
    if value is None:
        return ""
    if isinstance(value, (bytes, bytearray)):
        return value.decode("latin-1").strip(" \0")
    if isinstance(value, (list, tuple, pydicom.multival.MultiValue)):
        return "\\".join(str(v) for v in value).strip(" \0")
    return str(value).strip(" \0")


def line(record, depth):
    fields = [" " * (2 * depth) + str(record.DirectoryRecordType).strip()]
    for elem in record:
        if elem.tag <= 0x00041430:
            continue
        fields.append("%04X,%04X=%s" % (elem.tag.group, elem.tag.element, text(elem)))
    return "\t".join(fields)


def chain(records, offset):
    result = []
    while offset:
        record = records[offset]
        result.append(record)
        offset = record.get("OffsetOfTheNextDirectoryRecord", 0)
    return result


def walk_offsets(ds):
    # FileSet prunes PRIVATE leaves without a Referenced File ID together with
    # parents left childless, and would then look for their files: loading
    # without orphans keeps it to the check that the file loads at all.
    FileSet().load(ds, include_orphans=False)
    records = {r.seq_item_tell: r for r in ds.DirectoryRecordSequence}
    out = []
    reached = 0
    stack = [(r, 0) for r in reversed(chain(records, ds.OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity))]
    while stack:
        record, depth = stack.pop()
        reached += 1
        out.append(line(record, depth))
        lower = record.get("OffsetOfReferencedLowerLevelDirectoryEntity", 0)
        stack.extend((child, depth + 1) for child in reversed(chain(records, lower)))
    if reached != len(records):
        sys.stderr.write("reached %d of %d records\n" % (reached, len(records)))
        sys.exit(3)
    return out


def images(fs):
    out = []
    for patient in fs._tree.children:
        for study in patient.children:
            for series in study.children:
                for image in series.children:
                    if str(image._record.DirectoryRecordType).strip() != "IMAGE":
                        continue
                    file_id = image._record.ReferencedFileID
                    if not isinstance(file_id, str):
                        file_id = "\\".join(file_id)
                    out.append("\t".join([str(patient._record.PatientID).strip(),
                                          str(study._record.StudyInstanceUID).strip(),
                                          str(series._record.SeriesInstanceUID).strip(), file_id.strip()]))
    return sorted(out)


def main():
    warnings.simplefilter("ignore")
    if sys.argv[1] == "--images":
        fs = FileSet(pydicom.dcmread(sys.argv[2]))
        sys.stdout.write("".join(l + "\n" for l in images(fs)))
        return
    if sys.argv[1] == "--all":
        ds = pydicom.dcmread(sys.argv[2])
        sys.stdout.write("".join(l + "\n" for l in walk_offsets(ds)))
        return
    # Several files in one run: each tree ends with a line "#end".
    many = len(sys.argv) > 2
    for name in sys.argv[1:]:
        fs = FileSet(pydicom.dcmread(name))
        out = []
        stack = [(node, 0) for node in reversed(list(fs._tree.children))]
        while stack:
            node, depth = stack.pop()
            record = node._record
            out.append(line(record, depth))
            stack.extend((child, depth + 1) for child in reversed(list(node.children)))
        if many:
            out.append("#end")
        sys.stdout.write("".join(line + "\n" for line in out))


if __name__ == "__main__":
    main()
