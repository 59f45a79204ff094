#!/usr/bin/python3
"""Slice lines of a series on a localizer image, computed from the files with
pydicom and numpy as the intersection of each image's plane with the
localizer's plane, clipped to the localizer's area.

usage: localizer_lines_reference.py SCOUT ZOOM IMAGE...

Prints one line per image: "1 x1 y1 x2 y2" with the end points in canvas
pixels (localizer pixels times ZOOM, truncated), or "0" when the plane misses
the area, is parallel to the localizer or the image has no orientation.
"""
import math
import sys

import numpy as np
import pydicom


def geometry(ds):
    position = np.array([float(v) for v in ds.ImagePositionPatient], dtype=np.float64)
    orientation = [float(v) for v in ds.ImageOrientationPatient]
    return position, np.array(orientation[:3]), np.array(orientation[3:])


def line_on(scout, image, zoom):
    p0, row, column = geometry(scout)
    row_spacing, column_spacing = (float(v) for v in scout.PixelSpacing)
    # The area as the canvas holds it: the zoomed size, back in localizer
    # pixels.
    w = math.trunc(math.trunc(scout.Columns * zoom) / zoom)
    h = math.trunc(math.trunc(scout.Rows * zoom) / zoom)
    s, rs, cs = geometry(image)
    normal = np.cross(rs, cs)
    if np.linalg.norm(normal) < 1e-6:
        return None
    # Localizer pixel (u, v) lies at p0 + u * column_spacing * row
    # + v * row_spacing * column; on the plane where a u + b v = c.
    a = normal.dot(row) * column_spacing
    b = normal.dot(column) * row_spacing
    c = normal.dot(s - p0)
    if abs(a) < 1e-6 and abs(b) < 1e-6:
        return None
    points = []
    tolerance = 1e-3
    if abs(b) > 1e-9:
        for u in (0.0, float(w)):
            v = (c - a * u) / b
            if -tolerance <= v <= h + tolerance:
                points.append((u, min(max(v, 0.0), float(h))))
    if abs(a) > 1e-9:
        for v in (0.0, float(h)):
            u = (c - b * v) / a
            if -tolerance <= u <= w + tolerance:
                points.append((min(max(u, 0.0), float(w)), v))
    best, far = None, 0.0
    for i in range(len(points)):
        for j in range(i + 1, len(points)):
            d = math.dist(points[i], points[j])
            if d > far:
                best, far = (points[i], points[j]), d
    if best is None or far < 1e-6:
        return None
    return [math.trunc(v * zoom) for v in (best[0][0], best[0][1], best[1][0], best[1][1])]


def main():
    scout = pydicom.dcmread(sys.argv[1])
    zoom = float(sys.argv[2])
    for path in sys.argv[3:]:
        line = line_on(scout, pydicom.dcmread(path, stop_before_pixels=True), zoom)
        print("0" if line is None else "1 " + " ".join(str(v) for v in line))


if __name__ == "__main__":
    main()
