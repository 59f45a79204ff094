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
                                          its UIDs: another Patient ID (and
                                          name, where it has one) of the same
                                          length (nothing moves), the pixel
                                          values inverted
                                          within their range, the same
                                          geometry
    layout_maker.py bot MODE IN OUT       the encapsulated Pixel Data's offset
                                          table written otherwise, the items
                                          as they were: MODE drift (entry i
                                          i bytes past its item), off3 (each
                                          entry but the first 3 bytes past),
                                          extra (an entry for the end added),
                                          empty, short (half the entries)
    layout_maker.py longhead IN OUT       a private OB element of 80,000
                                          bytes before the Pixel Data
    layout_maker.py unvr IN OUT           MONOCHROME1, with its empty
                                          Accession Number's VR turned from
                                          SH into UN (its length then reads
                                          off the next element's tag)
    layout_maker.py marked IN OUT         a private OB element of 16 bytes
                                          and a private sequence of undefined
                                          length (one item) before the Pixel
                                          Data
    layout_maker.py hugelength R C IN OUT a marked file as R rows of C
                                          columns, its private element
                                          claiming 0xFFFFFFF0 bytes (nothing
                                          moves)
    layout_maker.py endless R C IN OUT    a marked file as R rows of C
                                          columns, its private sequence's
                                          delimiter made an item of undefined
                                          length, which never ends (nothing
                                          moves)
    layout_maker.py hugehead IN OUT       a private OB element of 2 MB before
                                          the Pixel Data
    layout_maker.py pasthead IN OUT       a private OB element of 65 MiB
                                          before the Pixel Data (a head past
                                          the 64 MiB a judgement reads)
    layout_maker.py pastfar IN OUT        a private OB element of 65 MiB
                                          just before group 0028 (the
                                          image's fields past the 64 MiB a
                                          judgement reads)
    layout_maker.py longsequence IN OUT   a private sequence of undefined
                                          length just before group 0028,
                                          five items of undefined length
                                          each holding a private OB element
                                          of 16 MiB (80 MiB in all)
    layout_maker.py usframes IN OUT       Number of Frames written as a US
                                          (as some writers leave it)
    layout_maker.py cutpast N IN OUT      a pasthead file cut N bytes before
                                          the end of its 65 MiB element (as
                                          an interrupted copy leaves it)
    layout_maker.py emptyplanar IN OUT    an empty Planar Configuration (a
                                          US of length 0, as some writers
                                          leave it)
    layout_maker.py zeroframes IN OUT     Number of Frames written with
                                          leading zeros to 10 characters (a
                                          valid IS)
    layout_maker.py declare N IN OUT      Number of Frames N, the Pixel Data
                                          as it was (items over fewer frames)
    layout_maker.py spare N IN OUT        N spare bytes (even) after the last
                                          frame in the native Pixel Data
                                          value (the frames as they were)
    layout_maker.py emptyfirst IN OUT     an empty fragment item before the
                                          encapsulated Pixel Data's first,
                                          the offset table emptied
    layout_maker.py patientid IN OUT      another Patient ID of the same
                                          length alone (nothing moves; for
                                          compressed files, whose pixels
                                          pydicom does not decode here);
                                          "PATIENT1" where it has none
    layout_maker.py tiny IN OUT           IN's header over 1,048,576 native
                                          frames of 2 x 2 8-bit MONOCHROME2
                                          samples (frame f: 0, 1 above f,
                                          f + 1, modulo 256), no window or
                                          rescale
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


def replace(out, data):
    part = out + ".part"
    with open(part, "wb") as f:
        f.write(bytes(data))
    os.replace(part, out)


def offset_table(mode, source, out):
    data = bytearray(open(source, "rb").read())
    at = data.rfind(b"\xe0\x7f\x10\x00OB\x00\x00\xff\xff\xff\xff\xfe\xff\x00\xe0")
    if at < 0:
        sys.exit("no encapsulated Pixel Data in " + source)
    length = int.from_bytes(data[at + 16 : at + 20], "little")
    entries = [int.from_bytes(data[at + 20 + 4 * k : at + 24 + 4 * k], "little") for k in range(length // 4)]
    items = at + 20 + length
    if mode in ("drift", "off3", "extra", "short") and len(entries) < 2:
        sys.exit("no offset table of several frames in " + source)
    if mode == "drift":
        entries = [e + k for k, e in enumerate(entries)]
    elif mode == "off3":
        entries = [e + (3 if k else 0) for k, e in enumerate(entries)]
    elif mode == "extra":
        end = data.rfind(b"\xfe\xff\xdd\xe0")
        if end < items:
            sys.exit("no sequence delimiter in " + source)
        entries.append(end - items)
    elif mode == "empty":
        entries = []
    elif mode == "short":
        entries = entries[: len(entries) // 2]
    else:
        sys.exit("unknown table mode " + mode)
    value = b"".join(e.to_bytes(4, "little") for e in entries)
    replace(out, data[: at + 16] + len(value).to_bytes(4, "little") + value + data[items:])


def main(argv):
    kind = argv[1]
    if kind == "frames":
        frames(argv[2], argv[3:])
        return
    shape = None
    if kind in ("geometry", "hugelength", "endless"):
        shape = int(argv[2]), int(argv[3])
        argv = argv[:2] + argv[4:]
    declared = None
    if kind in ("declare", "spare", "cutpast"):
        declared = int(argv[2])
        argv = argv[:2] + argv[3:]
    if kind == "bot":
        offset_table(argv[2], argv[3], argv[4])
        return
    source, out = argv[2], argv[3]
    if kind in ("cutlut", "magic", "rlebot", "emptyfirst"):
        data = bytearray(open(source, "rb").read())
        if kind == "cutlut":
            ds = pydicom.dcmread(source)
            table = bytes(ds.VOILUTSequence[0][0x00283006].value)
            at = data.find(table)
            if at < 0:
                sys.exit("no VOI LUT data in " + source)
            data = data[: at + len(table) // 2]
        elif kind == "emptyfirst":
            at = data.rfind(b"\xe0\x7f\x10\x00OB\x00\x00\xff\xff\xff\xff\xfe\xff\x00\xe0")
            if at < 0:
                sys.exit("no encapsulated Pixel Data in " + source)
            items = at + 20 + int.from_bytes(data[at + 16 : at + 20], "little")
            data = data[: at + 16] + b"\x00\x00\x00\x00" + b"\xfe\xff\x00\xe0\x00\x00\x00\x00" + data[items:]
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
    if kind == "cutpast":
        data = open(source, "rb").read()
        header = data.find(b"\x29\x00\x10\x10OB\x00\x00")
        if header < 0:
            sys.exit("not a pasthead file: " + source)
        end = header + 12 + int.from_bytes(data[header + 8 : header + 12], "little")
        if end - declared > len(data):
            sys.exit("already cut before " + str(end - declared) + ": " + source)
        part = out + ".part"
        with open(part, "wb") as f:
            f.write(data[: end - declared])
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
        def other(text, fill):
            text = str(text)
            return (fill * (len(text) // len(fill) + 1))[: len(text)]
        if not str(ds.PatientID):
            sys.exit("no Patient ID in " + source)
        ds.PatientID = "".join("X" if c != "X" else "Y" for c in str(ds.PatientID))
        # The name is looked at raw: converting a value of blanks alone
        # would write it anew as empty, and move what follows.
        name = ds.get_item(0x00100010)
        if name is not None and bytes(name.value or b"").strip(b" \x00"):
            ds.PatientName = other(ds.PatientName, "Other^")
        samples = ds.pixel_array
        inverted = samples.max() + samples.min() - samples.astype(np.int64)
        ds.PixelData = np.ascontiguousarray(inverted.astype(samples.dtype)).tobytes()
    elif kind == "tiny":
        count = 1 << 20
        f = np.arange(count, dtype=np.int64)
        for keyword in ("WindowCenter", "WindowWidth", "RescaleIntercept", "RescaleSlope", "RescaleType",
                        "PlanarConfiguration", "SmallestImagePixelValue", "LargestImagePixelValue"):
            if keyword in ds:
                del ds[keyword]
        ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
        ds.is_implicit_VR = False
        ds.is_little_endian = True
        ds.SamplesPerPixel = 1
        ds.PhotometricInterpretation = "MONOCHROME2"
        ds.Rows, ds.Columns = 2, 2
        ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 8, 8, 7, 0
        ds.NumberOfFrames = count
        ds.PixelData = np.stack([f * 0, f * 0 + 1, f, f + 1], axis=1).astype(np.uint8).tobytes()
        ds["PixelData"].VR = "OB"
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
    elif kind == "longhead":
        ds.add_new(0x00290010, "LO", "LAYOUT TEST")
        ds.add_new(0x00291010, "OB", bytes(range(250)) * 320)
    elif kind in ("hugehead", "pasthead"):
        size = 2 * 1000 * 1000 if kind == "hugehead" else 65 << 20
        ds.add_new(0x00290010, "LO", "LAYOUT TEST")
        ds.add_new(0x00291010, "OB", b"\x5a" * size)
    elif kind == "pastfar":
        ds.private_block(0x0027, "LAYOUT TEST", create=True).add_new(0x10, "OB", b"\x5a" * (65 << 20))
    elif kind == "longsequence":
        items = []
        for k in range(5):
            item = Dataset()
            item.private_block(0x0027, "LAYOUT TEST", create=True).add_new(0x10, "OB", bytes([0x50 + k]) * (16 << 20))
            item.is_undefined_length_sequence_item = True
            items.append(item)
        ds.private_block(0x0027, "LAYOUT TEST", create=True).add_new(0x20, "SQ", items)
        ds[0x00271020].is_undefined_length = True
    elif kind == "usframes":
        count = int(ds.NumberOfFrames)
        del ds[0x00280008]
        ds.add_new(0x00280008, "US", count)
    elif kind == "emptyplanar":
        ds.add_new(0x00280006, "US", None)
    elif kind == "zeroframes":
        ds.NumberOfFrames = pydicom.valuerep.IS(str(int(ds.NumberOfFrames)).zfill(10))
    elif kind == "declare":
        ds.NumberOfFrames = declared
    elif kind == "spare":
        if ds.file_meta.TransferSyntaxUID.is_compressed or declared % 2:
            sys.exit("no native Pixel Data, or an odd count, for " + source)
        ds.PixelData = bytes(ds.PixelData) + bytes((37 * k + 7) % 256 for k in range(declared))
    elif kind == "patientid":
        # A file without one is given one (which moves what follows).
        old = str(ds.get("PatientID", ""))
        ds.PatientID = "".join("X" if c != "X" else "Y" for c in old) if old else "PATIENT1"
    elif kind == "unvr":
        ds.PhotometricInterpretation = "MONOCHROME1"
        ds.AccessionNumber = ""
    elif kind == "marked":
        ds.add_new(0x00290010, "LO", "LAYOUT TEST")
        ds.add_new(0x00291010, "OB", b"\x5a" * 16)
        item = Dataset()
        item.add_new(0x00291001, "LO", "ITEM")
        ds.add_new(0x00291020, "SQ", [item])
        ds[0x00291020].is_undefined_length = True
    elif kind in ("hugelength", "endless"):
        if 0x00291010 not in ds or 0x00291020 not in ds:
            sys.exit("not a marked file: " + source)
        ds[0x00291020].is_undefined_length = True
        ds.Rows, ds.Columns = shape
    elif kind == "lut":
        item = Dataset()
        item.LUTDescriptor = [4096, 0, 16]
        item.add_new(0x00283006, "OW", (np.arange(4096, dtype="<u2") * 13 % 65536).astype("<u2").tobytes())
        ds.VOILUTSequence = [item]
    else:
        sys.exit("unknown kind " + kind)
    save(ds, out)
    if kind in ("unvr", "hugelength", "endless"):
        # Bytes a writer would not make: patched after the file is written.
        data = bytearray(open(out, "rb").read())
        if kind == "unvr":
            header = data.find(b"\x08\x00\x50\x00SH\x00\x00")
            if header < 0:
                sys.exit("no empty Accession Number in " + source)
            data[header + 4 : header + 6] = b"UN"
        elif kind == "hugelength":
            header = data.find(b"\x29\x00\x10\x10OB\x00\x00\x10\x00\x00\x00")
            data[header + 8 : header + 12] = (0xFFFFFFF0).to_bytes(4, "little")
        else:
            end = data.find(b"\xfe\xff\xdd\xe0\x00\x00\x00\x00", data.find(b"\x29\x00\x20\x10SQ"))
            data[end : end + 8] = b"\xfe\xff\x00\xe0\xff\xff\xff\xff"
        replace(out, data)


if __name__ == "__main__":
    main(sys.argv)
