#!/usr/bin/python3
"""Writes a DICOMDIR file set with one patient whose texts are Hebrew
(Specific Character Set ISO_IR 138): one CT study, one series of two small
images. pydicom's FileSet writes the directory; the decoded Patient's Name of
the directory's patient record is printed in UTF-8.

Usage: hebrew_fileset.py FOLDER"""
import sys

import pydicom
from pydicom.dataset import FileDataset, FileMetaDataset
from pydicom.fileset import FileSet
from pydicom.uid import CTImageStorage, ExplicitVRLittleEndian, generate_uid

folder = sys.argv[1]
study, series = generate_uid(), generate_uid()
fs = FileSet()
for number in (1, 2):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = CTImageStorage
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = FileDataset(None, {}, file_meta=meta, preamble=b"\0" * 128)
    ds.is_little_endian, ds.is_implicit_VR = True, False
    ds.SpecificCharacterSet = "ISO_IR 138"
    ds.SOPClassUID, ds.SOPInstanceUID = meta.MediaStorageSOPClassUID, meta.MediaStorageSOPInstanceUID
    ds.PatientName = "\u05e9\u05e8\u05d4^\u05db\u05d4\u05df"  # Sara Cohen
    ds.PatientID = "HEB1"
    ds.PatientBirthDate = "19700203"
    ds.PatientSex = "F"
    ds.StudyInstanceUID, ds.SeriesInstanceUID = study, series
    ds.StudyDate, ds.StudyTime, ds.StudyID = "20240101", "101010", "1"
    ds.StudyDescription = "\u05d1\u05d3\u05d9\u05e7\u05d4"
    ds.AccessionNumber = "A1"
    ds.Modality, ds.SeriesNumber, ds.InstanceNumber = "CT", 1, number
    ds.Rows = ds.Columns = 8
    ds.SamplesPerPixel, ds.PhotometricInterpretation = 1, "MONOCHROME2"
    ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 16, 12, 11, 0
    ds.PixelData = bytes(range(128))
    fs.add(ds)
fs.write(folder)

record = next(r for r in pydicom.dcmread(folder + "/DICOMDIR").DirectoryRecordSequence
              if r.DirectoryRecordType == "PATIENT")
sys.stdout.buffer.write(str(record.PatientName).encode("utf-8"))
