#!/usr/bin/python3
"""Writes an image file anew with its pixels elsewhere in the file (the same
instance, its UIDs and pixel values unchanged), or makes a multi-frame MR:

    layout_maker.py frames OUT SLICE...   the slices' pixels as the frames of
                                          one MR file (the first slice's
                                          header, a new instance)
    layout_maker.py private IN OUT        a private OB element of 25,600
                                          bytes just before the Pixel Data
    layout_maker.py far IN OUT            a private OB element of 110,000
                                          bytes just before group 0028
                                          (the image's fields past the
                                          first 100 KiB)
    layout_maker.py meta IN OUT           a 6 KiB element in the meta group
                                          (Private Information)
    layout_maker.py implicit IN OUT       Implicit VR Little Endian
    layout_maker.py rows IN OUT           another image layout: the first
                                          half of the rows only
    layout_maker.py geometry R C IN OUT   the same pixel bytes as R rows of
                                          C columns
    layout_maker.py mono1 IN OUT          MONOCHROME1 (the same pixels)
    layout_maker.py big IN OUT            Explicit VR Big Endian (the same
                                          values)
    layout_maker.py lut IN OUT            a VOI LUT of 4096 entries added
    layout_maker.py truncate IN OUT       cut in the middle of its fourth
                                          frame from the end
    layout_maker.py lutvalues IN OUT      the VOI LUT's values changed (the
                                          same descriptor, length and place)
    layout_maker.py cutlut IN OUT         cut in the middle of its VOI LUT's
                                          data
    layout_maker.py magic IN OUT          "DICM" broken (nothing else moved)
    layout_maker.py rlebot IN OUT         the RLE Pixel Data's offset table
                                          item given a length of 6
    layout_maker.py patient IN OUT        another patient's image carrying
                                          its UIDs: another Patient ID and
                                          name, the pixel values inverted
                                          within their range, the same
                                          geometry
    layout_maker.py identity IN OUT       writes IN's Patient ID, Study and
                                          Series Instance UID to the text
                                          file OUT, one a line

IN and OUT may be the same file; OUT is replaced whole (written beside it
and renamed), as a tool that writes files anew does.
"""
import os
import sys

import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRBigEndian, ExplicitVRLittleEndian, ImplicitVRLittleEndian, generate_uid


def save(ds, out):
    part = out + ".part"
    ds.save_as(part, write_like_original=False)
    os.replace(part, out)


def frames(out, slices):
    first = pydicom.dcmread(slices[0])
    pixels = np.stack([pydicom.dcmread(s).pixel_array for s in slices])
    dtype = first.pixel_array.dtype
    ds = first
    ds.SOPInstanceUID = generate_uid()
    ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
    ds.NumberOfFrames = len(slices)
    ds.PixelData = pixels.astype(dtype).tobytes()
    save(ds, out)


def main(argv):
    kind = argv[1]
    if kind == "frames":
        frames(argv[2], argv[3:])
        return
    shape = None
    if kind == "geometry":
        shape = int(argv[2]), int(argv[3])
        argv = argv[:2] + argv[4:]
    source, out = argv[2], argv[3]
    if kind in ("cutlut", "magic", "rlebot"):
        data = bytearray(open(source, "rb").read())
        if kind == "cutlut":
            ds = pydicom.dcmread(source)
            table = bytes(ds.VOILUTSequence[0][0x00283006].value)
            at = data.find(table)
            if at < 0:
                sys.exit("no VOI LUT data in " + source)
            data = data[: at + len(table) // 2]
        elif kind == "magic":
            if data[128:132] != b"DICM":
                sys.exit("no DICM in " + source)
            data[128:132] = b"DICX"
        else:
            at = data.rfind(b"\xe0\x7f\x10\x00OB\x00\x00\xff\xff\xff\xff\xfe\xff\x00\xe0")
            if at < 0:
                sys.exit("no encapsulated Pixel Data in " + source)
            data[at + 16 : at + 20] = (6).to_bytes(4, "little")
        part = out + ".part"
        with open(part, "wb") as f:
            f.write(bytes(data))
        os.replace(part, out)
        return
    if kind == "truncate":
        data = open(source, "rb").read()
        ds = pydicom.dcmread(source)
        count = int(getattr(ds, "NumberOfFrames", 1))
        start = len(data) - len(ds.PixelData)
        cut = start + len(ds.PixelData) * (2 * count - 7) // (2 * count)
        part = out + ".part"
        with open(part, "wb") as f:
            f.write(data[:cut])
        os.replace(part, out)
        return
    ds = pydicom.dcmread(source)
    if kind == "identity":
        with open(out, "w") as f:
            f.write("%s\n%s\n%s\n" % (ds.PatientID, ds.StudyInstanceUID, ds.SeriesInstanceUID))
        return
    if kind == "private":
        # Group 0x0029 sorts before the Pixel Data's 0x7FE0.
        ds.add_new(0x00290010, "LO", "LAYOUT TEST")
        ds.add_new(0x00291010, "OB", bytes(range(256)) * 100)
    elif kind == "far":
        # Group 0x0027 sorts after the identifiers' 0x0020 and before the
        # image's 0x0028.
        ds.private_block(0x0027, "LAYOUT TEST", create=True).add_new(0x10, "OB", bytes(range(250)) * 440)
    elif kind == "meta":
        ds.file_meta.PrivateInformationCreatorUID = "1.2.3.4.5.6"
        ds.file_meta.add_new(0x00020102, "OB", b"\x5a" * 6144)
    elif kind == "implicit":
        ds.file_meta.TransferSyntaxUID = ImplicitVRLittleEndian
        ds.is_implicit_VR = True
        ds.is_little_endian = True
    elif kind == "rows":
        half = ds.pixel_array[..., : ds.Rows // 2, :]
        ds.Rows = ds.Rows // 2
        ds.PixelData = np.ascontiguousarray(half).tobytes()
    elif kind == "geometry":
        ds.Rows, ds.Columns = shape
    elif kind == "patient":
        ds.PatientID = "OTHER-" + str(ds.PatientID)
        ds.PatientName = "Other^Patient"
        samples = ds.pixel_array
        inverted = samples.max() + samples.min() - samples.astype(np.int64)
        ds.PixelData = np.ascontiguousarray(inverted.astype(samples.dtype)).tobytes()
    elif kind == "representation":
        ds.PixelRepresentation = 1 - ds.PixelRepresentation
    elif kind == "mono1":
        ds.PhotometricInterpretation = "MONOCHROME1"
    elif kind == "big":
        samples = ds.pixel_array
        ds.file_meta.TransferSyntaxUID = ExplicitVRBigEndian
        ds.is_implicit_VR = False
        ds.is_little_endian = False
        ds["PixelData"].VR = "OW"
        ds.PixelData = samples.astype(samples.dtype.newbyteorder(">")).tobytes()
    elif kind == "lutvalues":
        item = ds.VOILUTSequence[0]
        values = np.frombuffer(bytes(item[0x00283006].value), dtype="<u2")
        item[0x00283006].value = ((values.astype(np.uint32) * 7 + 1000) % 65536).astype("<u2").tobytes()
    elif kind == "lut":
        item = Dataset()
        item.LUTDescriptor = [4096, 0, 16]
        item.add_new(0x00283006, "OW", (np.arange(4096, dtype="<u2") * 13 % 65536).astype("<u2").tobytes())
        ds.VOILUTSequence = [item]
    else:
        sys.exit("unknown kind " + kind)
    save(ds, out)


if __name__ == "__main__":
    main(sys.argv)
