#!/usr/bin/env python3
"""Generates the DICOM data dictionary table src/dicom/elements/DDEInfoTableData.cpp
and the named tag constants src/dicom/elements/DicomTags.h.

How to run (from the repository root; needs only Python 3 and the Debian
package python3-pydicom, whose data file is read as text, not imported):

    python3 tools/gen_dictionary.py            # rewrite both generated files
    python3 tools/gen_dictionary.py --check    # exit 1 if either committed file is stale
    python3 tools/gen_dictionary.py --dict /path/to/pydicom/_dicom_dict.py --output FILE --tags-output FILE

The generated files are committed, so building the library never needs Python.
Re-run the generator after a pydicom upgrade, build, and run the DDEInfoTable
tests (the DCMTK comparison lists any VR that changed).

Source: DicomDictionary and RepeatersDictionary of pydicom's _dicom_dict.py
(tag -> (VR, VM, name, retired, keyword)), i.e. the current PS3.6 data
dictionary plus the PS3.7 command group 0000.

Rules applied (the table follows the current standard):

* Rows are (group, element, VR, VM, name), sorted by (group, element) unsigned,
  unique, followed by the terminator row (FFFF,FFFF) VR "" VM 0 name "error".
* VM is packed as bits 0-7 maximum (0 = n), bits 8-15 minimum, bit 16 retired.
  "2-2n" is minimum 2, maximum n; "1-n" minimum 1, maximum 0.
* Every group of the table except FFFE gets a (gggg,0000) row "Group Length",
  VR UL, VM 1, unless pydicom already has a (gggg,0000) entry: pydicom names
  (0000,0000) "Command Group Length" and (0002,0000) "File Meta Information
  Group Length" (the current standard's names), and those names are kept.
* The item and delimiter tags (FFFE,E000), (FFFE,E00D), (FFFE,E0DD), VR "NONE"
  in pydicom, get the library's internal VR "no".
* Ambiguous VRs are resolved as the library's VR choices list (see resolve_vr).
* Repeating groups and elements (RepeatersDictionary, see expand_repeater):
  - 50xx and 60xx (curves, overlays) are held once as groups 5000 and 6000;
    DDEInfoTable::GroupIndex maps every 50xx / 60xx group to them.
  - (0020,31xx) Source Image IDs is held once as (0020,3100);
    DDEInfoTable::Find maps (0020,31xx) to it.
  - (0028,04x0)-(0028,04x3) and (0028,08x0)-(0028,08x8) repeat over one hex
    digit only, so they map trivially: they are expanded into 16 explicit rows
    each. An exact pydicom entry wins over an expanded one (pydicom's own lookup
    order), so (0028,0400)-(0028,0403) stay Transform Label etc.
  - (1000,xxx0)-(1000,xxx5), (1010,xxxx) and the (7Fxx,eeee) Variable Pixel
    Data group are left out: the dictionary's lookup rules cannot express them (4096
    or 65536 elements per mask, or a repeating group range that overlaps the
    real group 7FE0), they are retired ACR-NEMA attributes, and a lookup of them
    gives the unknown entry ("UNKNOWN", UN). Group 7FE0 keeps its own exact rows.
  - Any other repeater mask stops the generator so that a new one gets a
    deliberate decision.
* Rows are kept as pydicom has them, including six retired rows that the
  standard lists without a keyword: (0008,0202), (0018,9445), (0028,0020)
  named "Retired-blank", and (0018,0061), (0400,0315), (300A,0782) with an
  empty name. Their VRs still help implicit VR reading of old files.
* Tag constants (DicomTags.h): one `QVN_dicom::tags::<Keyword>` per keyword,
  the tag as group << 16 | element (the form TanDDESet::Find takes). The
  50xx / 60xx repeaters are named by their held group 5000 / 6000, Source
  Image IDs by (0020,3100); the (0028,04x0) and (0028,08x0) families and the
  rows without a keyword get no constant (a keyword there names 16 tags).
* Names are written as 8-bit text in Windows code page 1252; non-ASCII
  characters become "\\xNN" escapes (pydicom 2.3.1 names are pure ASCII, e.g.
  "Patient's Name" with an ASCII apostrophe, and are kept as pydicom has them).
"""

import argparse
import ast
import os
import re
import sys

DEFAULT_DICT = "/usr/lib/python3/dist-packages/pydicom/_dicom_dict.py"
REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_OUTPUT = os.path.join(REPO_ROOT, "src", "dicom", "elements", "DDEInfoTableData.cpp")
DEFAULT_TAGS_OUTPUT = os.path.join(REPO_ROOT, "src", "dicom", "elements", "DicomTags.h")

# VRs of the current standard plus the internal "no" of items and delimiters.
KNOWN_VRS = {
    "AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO", "LT",
    "OB", "OD", "OF", "OL", "OV", "OW", "PN", "SH", "SL", "SQ", "SS", "ST",
    "SV", "TM", "UC", "UI", "UL", "UN", "UR", "US", "UT", "UV", "no",
}

ITEM_TAGS = {0xFFFEE000, 0xFFFEE00D, 0xFFFEE0DD}

# Words-or-bytes entries that the library gives OB (all others get OW).
OB_CHOICES = {
    0x60003000,  # Overlay Data (60xx,3000): OB
    0x54000110,  # Channel Minimum Value: OB
    0x54000112,  # Channel Maximum Value: OB
    0x5400100A,  # Waveform Padding Value: OB
    0x54001010,  # Waveform Data: OB
}


def resolve_vr(tag, vr):
    """One VR per row: the library's choice for ambiguous entries."""
    if tag in ITEM_TAGS:
        # Items and delimiters carry no VR; the library's internal code is "no".
        if vr != "NONE":
            raise SystemExit("(%s) expected VR NONE, got %r" % (tag_text(tag), vr))
        return "no"
    if vr == "NONE":
        raise SystemExit("(%s) VR NONE outside the item tags" % tag_text(tag))
    if vr == "US or SS":
        # The US-or-SS family (pixel values, padding, palette and LUT
        # descriptors, histogram and real-world-value bounds): US.
        return "US"
    if vr == "US or OW":
        # (0028,3006) LUT Data: US.
        return "US"
    if vr == "US or SS or OW":
        # (0028,1200) Gray Lookup Table Data (retired): member of the US-or-SS
        # family and a LUT data element like (0028,3006): US.
        return "US"
    if vr in ("OB or OW", "OW or OB"):
        # Words-or-bytes: OB for Overlay Data and the four waveform entries of
        # group 5400; OW for Pixel Data (7FE0,0010), Curve Data (50xx,3000),
        # Audio Sample Data (50xx,200C) and every other words-or-bytes entry.
        return "OB" if tag in OB_CHOICES else "OW"
    if vr not in KNOWN_VRS:
        raise SystemExit("(%s) VR %r has no rule; add one to resolve_vr" % (tag_text(tag), vr))
    return vr


def parse_vm(tag, vm):
    """Packs a VM text into bits 0-7 maximum (0 = n) and bits 8-15 minimum."""
    m = re.fullmatch(r"(\d+)(?:-(\d*)(n?))?", vm)
    if not m:
        raise SystemExit("(%s) unreadable VM %r" % (tag_text(tag), vm))
    lo = int(m.group(1))
    if m.group(2) is None:
        hi = lo
    elif m.group(3):  # "1-n", "2-2n", "3-3n": no upper bound
        hi = 0
    else:
        hi = int(m.group(2))
    if not (0 < lo <= 255 and 0 <= hi <= 255 and (hi == 0 or hi >= lo)):
        raise SystemExit("(%s) VM %r does not fit" % (tag_text(tag), vm))
    return (lo << 8) | hi


def tag_text(tag):
    return "%04X,%04X" % (tag >> 16, tag & 0xFFFF)


def load_pydicom(path):
    """Reads DicomDictionary and RepeatersDictionary without importing pydicom."""
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read(), path)
    found = {}
    for node in tree.body:
        if isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            found[node.target.id] = ast.literal_eval(node.value)
        elif isinstance(node, ast.Assign) and len(node.targets) == 1 and isinstance(node.targets[0], ast.Name):
            found[node.targets[0].id] = ast.literal_eval(node.value)
    return found["DicomDictionary"], found["RepeatersDictionary"]


def pydicom_version(dict_path):
    vfile = os.path.join(os.path.dirname(dict_path), "_version.py")
    try:
        with open(vfile, encoding="utf-8") as f:
            m = re.search(r"__version__\s*:?\s*\w*\s*=\s*['\"]([^'\"]+)['\"]", f.read())
            return m.group(1) if m else "unknown"
    except OSError:
        return "unknown"


def expand_repeater(mask):
    """Tags a RepeatersDictionary mask stands for in the table (see the module doc)."""
    group, element = mask[:4].upper(), mask[4:].upper()
    if group in ("50XX", "60XX") and "X" not in element:
        # Repeating curve and overlay groups, held once as 5000 and 6000.
        return [(int(group[:2] + "00", 16) << 16) | int(element, 16)]
    if group == "0020" and element == "31XX":
        # Source Image IDs, held once as (0020,3100); Find maps 31xx to it.
        return [0x00203100]
    if group == "0028" and element.count("X") == 1:
        # One repeating hex digit: 16 explicit rows.
        return [(0x0028 << 16) | int(element.replace("X", "%X" % d), 16) for d in range(16)]
    if group in ("1000", "1010") or group == "7FXX":
        # Not expressible by the lookup rules; lookups give the unknown entry.
        return []
    raise SystemExit("repeater mask %s has no rule; decide and add one to expand_repeater" % mask)


def build_rows(dicom_dict, repeaters):
    rows = {}  # tag -> (VR, packed VM, name)

    def add(tag, vr, vm, name, retired):
        packed = parse_vm(tag, vm) | (0x10000 if retired else 0)
        rows[tag] = (resolve_vr(tag, vr), packed, name)

    for tag, (vr, vm, name, retired, _keyword) in dicom_dict.items():
        if (tag >> 16) & 1:
            raise SystemExit("(%s) odd group in the standard dictionary" % tag_text(tag))
        add(tag, vr, vm, name, retired == "Retired")

    for mask, (vr, vm, name, retired, _keyword) in sorted(repeaters.items()):
        for tag in expand_repeater(mask):
            if tag in rows:
                continue  # an exact entry wins over a repeater, as in pydicom
            add(tag, vr, vm, name, retired == "Retired")

    for group in sorted({t >> 16 for t in rows}):
        if group != 0xFFFE and (group << 16) not in rows:
            rows[group << 16] = ("UL", 0x0101, "Group Length")

    # Consistency checks the lookup rules rely on.
    for tag in rows:
        g, e = tag >> 16, tag & 0xFFFF
        if (g & 0xFF00) in (0x5000, 0x6000) and g not in (0x5000, 0x6000):
            raise SystemExit("(%s) row in a repeating group other than 5000/6000" % tag_text(tag))
        if g == 0x0020 and (e & 0xFF00) == 0x3100 and e != 0x3100:
            raise SystemExit("(%s) unreachable: Find maps (0020,31xx) to (0020,3100)" % tag_text(tag))
        if tag == 0xFFFFFFFF:
            raise SystemExit("(FFFF,FFFF) is the terminator")
    groups = {}
    for tag in rows:
        groups[tag >> 16] = groups.get(tag >> 16, 0) + 1
    for g, n in groups.items():
        if n < 2:
            raise SystemExit("group %04X has one row; the index builder needs two" % g)
    return [(tag >> 16, tag & 0xFFFF) + rows[tag] for tag in sorted(rows)], sorted(groups)


def build_keywords(dicom_dict, repeaters, rows):
    """(keyword, tag) pairs of the tag constants, sorted by tag."""
    tags = {}

    def add(keyword, tag):
        if not keyword:
            return
        if not re.fullmatch(r"[A-Za-z][A-Za-z0-9]*", keyword):
            raise SystemExit("keyword %r is not an identifier of the expected form" % keyword)
        if keyword in tags and tags[keyword] != tag:
            raise SystemExit("keyword %s names (%s) and (%s)" % (keyword, tag_text(tags[keyword]), tag_text(tag)))
        tags[keyword] = tag

    for tag, (_vr, _vm, _name, _retired, keyword) in dicom_dict.items():
        add(keyword, tag)
    for mask, (_vr, _vm, _name, _retired, keyword) in sorted(repeaters.items()):
        expanded = expand_repeater(mask)
        if len(expanded) == 1:
            add(keyword, expanded[0])
    known = {(g << 16) | e for g, e, _vr, _vm, _name in rows}
    for keyword, tag in tags.items():
        if tag not in known:
            raise SystemExit("keyword %s: (%s) is not a table row" % (keyword, tag_text(tag)))
    return sorted(tags.items(), key=lambda kv: (kv[1], kv[0]))


def render_tags(keywords, version):
    out = []
    w = out.append
    w("// Generated by tools/gen_dictionary.py from the data dictionary of pydicom %s" % version)
    w("// (python3-pydicom, _dicom_dict.py). Do not edit: change the generator and re-run it.")
    w("//")
    w("// Named tags of the dictionary: tags::Rows is (0028,0010) as 0x00280010, the")
    w("// form data sets are searched by (TanDDESet::Find). Repeating groups are named")
    w("// by the group the dictionary holds them as: tags::OverlayRows is (6000,0010).")
    w("#pragma once")
    w("")
    w("#include <cstdint>")
    w("")
    w("namespace QVN_dicom::tags {")
    w("")
    for keyword, tag in keywords:
        w("inline constexpr std::uint32_t %s = 0x%08Xu;" % (keyword, tag))
    w("")
    w("}  // namespace QVN_dicom::tags")
    return "\n".join(out) + "\n"


def c_string(text):
    """C++ string literal of text in code page 1252, non-ASCII as \\xNN escapes."""
    try:
        data = text.encode("cp1252")
    except UnicodeEncodeError:
        raise SystemExit("name %r is not representable in code page 1252" % text)
    parts, cur, after_escape = [], "", False
    for b in data:
        if 0x20 <= b < 0x7F:
            if after_escape and chr(b) in "0123456789abcdefABCDEF":
                parts.append(cur)  # close the literal so the hex escape ends here
                cur = ""
            cur += ("\\" + chr(b)) if b in (0x22, 0x5C) else chr(b)
            after_escape = False
        else:
            cur += "\\x%02X" % b
            after_escape = True
    parts.append(cur)
    # A literal is split only where a hex escape would otherwise swallow the
    # digit after it; every other name is one literal, exactly as pydicom has it.
    return " ".join('"%s"' % p for p in parts)


def render(rows, groups, version):
    out = []
    w = out.append
    w("// Generated by tools/gen_dictionary.py from the data dictionary of pydicom %s" % version)
    w("// (python3-pydicom, _dicom_dict.py). Do not edit: change the generator and re-run it.")
    w("//")
    w("// %d rows in %d groups, then the terminator row (FFFF,FFFF)." % (len(rows), len(groups)))
    w("// VM: bits 0-7 maximum (0 = n), bits 8-15 minimum, bit 16 retired.")
    w("")
    w('#include "dicom/elements/DDEInfoTable.h"')
    w("")
    w("namespace ndl {")
    w("")
    w("const int DDEInfoTable::kRowCount = %d;  // including the terminator row" % (len(rows) + 1))
    w("const int DDEInfoTable::kGroupCount = %d;" % len(groups))
    w("")
    w("// The group index, filled on the first construction of a DDEInfoTable.")
    w("DDE_GROUP_INFO DDEInfoTable::s_groups[%d] = {};" % len(groups))
    w("")
    w("const DDE_ELEMENT_INFO DDEInfoTable::s_rows[%d] = {" % (len(rows) + 1))
    for g, e, vr, vm, name in rows:
        w('    {0x%04X, 0x%04X, {"%s", 0x%05Xu, %s}},' % (g, e, vr, vm, c_string(name)))
    w('    {0xFFFF, 0xFFFF, {"", 0x00000u, "error"}},')
    w("};")
    w("")
    w("}  // namespace ndl")
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--dict", default=DEFAULT_DICT, help="pydicom _dicom_dict.py (default: %(default)s)")
    ap.add_argument("--output", default=DEFAULT_OUTPUT, help="generated C++ file (default: %(default)s)")
    ap.add_argument("--tags-output", default=DEFAULT_TAGS_OUTPUT,
                    help="generated tag constants header (default: %(default)s)")
    ap.add_argument("--check", action="store_true", help="only compare with the existing output files")
    args = ap.parse_args()

    dicom_dict, repeaters = load_pydicom(args.dict)
    rows, groups = build_rows(dicom_dict, repeaters)
    version = pydicom_version(args.dict)
    keywords = build_keywords(dicom_dict, repeaters, rows)
    outputs = [
        (args.output, render(rows, groups, version),
         "%d rows (with the terminator), %d groups" % (len(rows) + 1, len(groups))),
        (args.tags_output, render_tags(keywords, version), "%d tag constants" % len(keywords)),
    ]
    if args.check:
        stale = 0
        for path, text, what in outputs:
            try:
                with open(path, encoding="ascii", newline="") as f:
                    current = f.read()
            except OSError:
                current = None
            if current != text:
                print("%s is stale; run tools/gen_dictionary.py" % path, file=sys.stderr)
                stale = 1
            else:
                print("%s is up to date (%s)" % (path, what))
        return stale
    for path, text, what in outputs:
        with open(path, "w", encoding="ascii", newline="\n") as f:
            f.write(text)
        print("wrote %s: %s" % (path, what))
    return 0


if __name__ == "__main__":
    sys.exit(main())
