#!/usr/bin/python3
"""Prints the record tree of a DICOMDIR as pydicom's FileSet reaches it through
the stored offsets, in the form of `fileset list`: pre-order, two spaces of
indent per level, the record type, then every element after (0004,1430) as
gggg,eeee=value (a sequence as its item count), tab-separated."""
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


def main():
    warnings.simplefilter("ignore")
    ds = pydicom.dcmread(sys.argv[1])
    fs = FileSet(ds)
    out = []

    stack = [(node, 0) for node in reversed(list(fs._tree.children))]
    while stack:
        node, depth = stack.pop()
        record = node._record
        fields = [" " * (2 * depth) + str(record.DirectoryRecordType).strip()]
        for elem in record:
            if elem.tag <= 0x00041430:
                continue
            fields.append("%04X,%04X=%s" % (elem.tag.group, elem.tag.element, text(elem)))
        out.append("\t".join(fields))
        stack.extend((child, depth + 1) for child in reversed(list(node.children)))
    sys.stdout.write("".join(line + "\n" for line in out))


if __name__ == "__main__":
    main()
