#!/usr/bin/python3
"""Writes small DICOM files for file-set tests.

Usage: fileset_make.py FOLDER < files.json
The input is a list of objects; each names the file ("path", relative to
FOLDER, "/" between components) and any of the keys below. A key set to null
leaves the element out. "omit" lists keywords of data-set elements to leave
out (SOPInstanceUID too), "meta_omit" those of the file meta group.
"private_bytes" puts a private OB element of that many bytes in group 0009,
after the SOP Instance UID and before the Study Instance UID.
"language_items" puts a Language Code Sequence (0008,0006) of that many items,
and "image_type_bytes" an Image Type (0008,0008) of about that many bytes,
before the SOP Class and Instance UIDs.
"""
import json
import os
import sys

from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian

CT = "1.2.840.10008.5.1.4.1.1.2"
DEFAULTS = {
    "sop_class": CT,
    "sop_uid": None,
    "patient_name": "DOE^JOHN",
    "patient_id": "P1",
    "study_uid": "1.2.3.1",
    "study_date": "20050101",
    "study_time": "120000",
    "study_id": "S1",
    "series_uid": "1.2.3.1.1",
    "modality": "CT",
    "series_number": "1",
    "series_date": None,
    "series_time": None,
    "instance_number": "1",
    "creation_time": None,
    "pixels": True,
    "mtime": None,
}

TAGS = {
    "patient_name": ("PatientName", "PN"),
    "patient_id": ("PatientID", "LO"),
    "study_uid": ("StudyInstanceUID", "UI"),
    "study_date": ("StudyDate", "DA"),
    "study_time": ("StudyTime", "TM"),
    "study_id": ("StudyID", "SH"),
    "series_uid": ("SeriesInstanceUID", "UI"),
    "modality": ("Modality", "CS"),
    "series_number": ("SeriesNumber", "IS"),
    "series_date": ("SeriesDate", "DA"),
    "series_time": ("SeriesTime", "TM"),
    "instance_number": ("InstanceNumber", "IS"),
    "creation_time": ("InstanceCreationTime", "TM"),
}


def make(folder, entry, index):
    values = dict(DEFAULTS)
    values.update(entry)
    sop_uid = values["sop_uid"] or "1.2.3.9.%d" % index
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = values["sop_class"]
    meta.MediaStorageSOPInstanceUID = sop_uid
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    meta.ImplementationClassUID = "1.2.3.4.5"
    ds = Dataset()
    ds.file_meta = meta
    ds.SOPClassUID = values["sop_class"]
    ds.SOPInstanceUID = sop_uid
    for key, (keyword, _) in TAGS.items():
        if values[key] is not None:
            setattr(ds, keyword, values[key])
    if values["pixels"]:
        ds.SamplesPerPixel = 1
        ds.PhotometricInterpretation = "MONOCHROME2"
        ds.Rows = 2
        ds.Columns = 2
        ds.BitsAllocated = 16
        ds.BitsStored = 12
        ds.HighBit = 11
        ds.PixelRepresentation = 0
        ds.PixelData = bytes(range(8))
    if entry.get("language_items"):
        item = Dataset()
        item.CodeValue, item.CodingSchemeDesignator, item.CodeMeaning = "eng", "RFC5646", "English"
        ds.LanguageCodeSequence = [item] * entry["language_items"]
    if entry.get("image_type_bytes"):
        ds.ImageType = ["ORIGINAL"] * (entry["image_type_bytes"] // 9)
    if entry.get("private_bytes"):
        block = ds.private_block(0x0009, "ORVENIX TEST", create=True)
        block.add_new(0x10, "OB", bytes(i % 251 for i in range(entry["private_bytes"])))
    for keyword in entry.get("omit", []):
        delattr(ds, keyword)
    for keyword in entry.get("meta_omit", []):
        delattr(meta, keyword)
    path = os.path.join(folder, values["path"])
    os.makedirs(os.path.dirname(path), exist_ok=True)
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    if entry.get("meta_omit"):
        # A meta group without its required elements is written as it stands.
        ds.preamble = b"\0" * 128
        ds.save_as(path, write_like_original=True)
    else:
        ds.save_as(path, write_like_original=False)
    if values["mtime"] is not None:
        os.utime(path, (values["mtime"], values["mtime"]))


def main():
    folder = sys.argv[1]
    for index, entry in enumerate(json.load(sys.stdin)):
        make(folder, entry, index)


main()
