#!/usr/bin/python3
"""The peer of the sources benchmark's filtered query: opens a DICOMDIR as a
pydicom FileSet and keeps the image instances whose patient name starts with
PREFIX and whose study date lies between FROM and TO (yyyymmdd), as the
folder source's query does. Prints the best seconds of RUNS runs and the
number of instances kept.

usage: sources_pydicom_query.py DICOMDIR PREFIX FROM TO RUNS
"""
import sys
import time

from pydicom.fileset import FileSet


def main():
    path, prefix, low, high, runs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
    best, kept = None, 0
    for _ in range(runs):
        start = time.perf_counter()
        fs = FileSet(path)
        kept = 0
        for instance in fs:
            node = instance.node
            study = node.parent.parent
            patient = study.parent
            if not str(patient._record.PatientName).startswith(prefix):
                continue
            date = str(study._record.get("StudyDate", ""))
            if low <= date <= high:
                kept += 1
        seconds = time.perf_counter() - start
        best = seconds if best is None else min(best, seconds)
    print(best, kept)


if __name__ == "__main__":
    main()
