#!/usr/bin/python3
"""Reference lens renders written with numpy from the lens's rules.

Usage: magnifier_lens_reference.py FILE FRAME OUTDIR CASES
       magnifier_lens_reference.py --make-signed8 SOURCE OUT
The second form writes a signed 8-bit copy of a 16-bit monochrome file.
Writes OUTDIR/frame.bin (the working frame: stored values, rows bottom-up,
colour as 32-bit pixels 0, r, g, b), OUTDIR/meta.txt and, for each case
"factor,zoom,size,optimize,negative,mouseX,mouseY,displayBits,visLeft,visTop,
width,centre[,aspect,rotated]" of CASES (an aspect makes it the
reconstructed-plane lens) (separated by ';'), OUTDIR/ref_K.bin: the lens output,
bottom row first.
"""
import sys
import numpy as np
import pydicom

f32 = np.float32
INT_MIN, INT_MAX = -2**31, 2**31 - 1


def clamp_int(v):
    return max(INT_MIN, min(INT_MAX, v))


def trunc_int(d):
    if d != d:
        return 0
    if d <= INT_MIN:
        return INT_MIN
    if d >= INT_MAX:
        return INT_MAX
    return int(d)


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def make_signed8(source, out):
    ds = pydicom.dcmread(source)
    v = ds.pixel_array.astype(np.int32)
    v = np.clip((v - int(np.median(v))) // 8, -128, 127).astype(np.int8)
    ds.BitsAllocated = 8
    ds.BitsStored = 8
    ds.HighBit = 7
    ds.PixelRepresentation = 1
    ds.RescaleSlope = 1
    ds.RescaleIntercept = 0
    ds.PixelData = v.tobytes()
    ds.save_as(out)


def main():
    if sys.argv[1] == "--make-signed8":
        make_signed8(sys.argv[2], sys.argv[3])
        return
    path, frame_index, outdir, cases = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    ds = pydicom.dcmread(path)
    arr = ds.pixel_array
    frames = int(ds.get("NumberOfFrames", 1) or 1)
    if frames > 1:
        arr = arr[frame_index]
    pi = ds.PhotometricInterpretation
    colour = pi in ("RGB", "YBR_FULL")
    h, w = arr.shape[0], arr.shape[1]
    if colour:
        px = np.zeros((h, w, 4), np.uint8)
        px[:, :, 1:4] = arr
        frame = px[::-1].copy()
        elem, bits = "P32", 8
    else:
        signed = int(ds.PixelRepresentation) == 1
        ba = int(ds.BitsAllocated)
        bits = int(ds.BitsStored)
        elem = ("S" if signed else "U") + str(ba)
        dt = {"U8": np.uint8, "S8": np.int8, "U16": "<u2", "S16": "<i2"}[elem]
        frame = np.ascontiguousarray(arr.astype(dt)[::-1])
    frame.tofile(outdir + "/frame.bin")
    slope = float(ds.get("RescaleSlope", 1.0))
    intercept = float(ds.get("RescaleIntercept", 0.0))
    with open(outdir + "/meta.txt", "w") as m:
        m.write(f"{w} {h} {elem} {bits} {slope!r} {intercept!r} {pi}\n")

    for k, case in enumerate(c for c in cases.split(";") if c):
        p = case.split(",")
        factor, zoom = f32(float(p[0])), f32(float(p[1]))
        size, optimize, negative = int(p[2]), p[3] == "1", p[4] == "1"
        mx, my, dbits, vl, vt, ww, wc = (int(v) for v in p[5:12])
        aspect = f32(float(p[12])) if len(p) > 12 else f32(1)
        rotated = len(p) > 13 and p[13] == "1"
        out = render(frame, w, h, elem, bits, slope, intercept, pi, factor, zoom, size, optimize, negative,
                     mx, my, dbits, vl, vt, ww, wc, aspect, rotated)
        out.tofile(f"{outdir}/ref_{k}.bin")


def render(frame, w, h, elem, bits, slope, intercept, pi, factor, zoom, L, optimize, negative,
           mx, my, dbits, vl, vt, ww, wc, a, rotated):
    e = f32(factor * zoom) if zoom > f32(1) else factor
    n = int(f32(L) / e)
    ny = int(f32(L) / e / a)
    my = int(f32(my) / a)
    half = f32(L) / e * f32(0.5)
    x = max(trunc_int(float(f32(vl) + f32(mx) / zoom - half)), 0)
    y = max(trunc_int(float(f32(vt) + f32(my) / zoom - half / a)), 0)
    if x < 3:
        x = 1
    if w - n < x:
        x = w - n
    if y < 3:
        y = 1
    if h - ny < y:
        y = h - ny
    x, y = max(x, 0), max(y, 0)

    ex, ey = (e * a, e) if rotated else (e, e * a)

    def steps(inv):
        p = inv * np.arange(L, dtype=f32)
        t = np.trunc(p)
        return t.astype(np.int64), (p - t).astype(f32)

    offx, frx = steps(f32(1) / f32(ex))
    offy, fry = steps(f32(1) / f32(ey))
    base = max(h - y - ny, 0)
    C = (x + offx)[None, :].repeat(L, 0)
    R = (base + offy)[:, None].repeat(L, 1)
    FX = frx[None, :].repeat(L, 0)
    FY = fry[:, None].repeat(L, 1)
    wd = FX * FY
    wu = FY - wd
    wr = FX - wd
    w0 = wd + ((f32(1) - FX) - FY)

    def interp(F):
        F = F.astype(np.int64)
        ok = (C < w) & (R < h)
        rc, cc = np.minimum(R, h - 1), np.minimum(C, w - 1)
        c1, r1 = np.minimum(C + 1, w - 1), np.minimum(R + 1, h - 1)
        P = np.where(ok, F[rc, cc], 0)
        Rt = np.where(ok & (C + 1 < w), F[rc, c1], 0)
        UR = np.where(ok & (C + 1 < w) & (R + 1 < h), F[r1, c1], 0)
        U = np.where(ok & (R + 1 < h) & ((R + 1) * w + C + 1 < w * h), F[r1, cc], 0)
        v = P.astype(f32) * w0
        v = v + Rt.astype(f32) * wr
        v = v + UR.astype(f32) * wd
        v = v + U.astype(f32) * wu
        return np.trunc(v).astype(np.int64)

    if elem == "P32":
        flip = 255 if negative else 0
        r, g, b = (interp(frame[:, :, i]) & 0xFF for i in (1, 2, 3))
        if dbits == 24:
            out = np.stack([b ^ flip, g ^ flip, r ^ flip], axis=-1)
        else:
            grey = f32(0.299) * r.astype(f32) + f32(0.587) * g.astype(f32) + f32(0.114) * b.astype(f32)
            out = (np.trunc(grey).astype(np.int64) & 0xFF) ^ flip
        return out.astype(np.uint8)

    neg = negative != (pi == "MONOCHROME1")
    room = 8 if elem.endswith("8") else 16
    eb = max(1, min(bits, room))
    max_stored = 2**eb - 1
    s = slope if (slope > 0 and np.isfinite(slope)) else 1.0
    icpt = 0.0 if (intercept == -1.0 or not np.isfinite(intercept)) else intercept
    if optimize:
        win = frame[base:min(base + ny, h), x:min(x + n, w)].astype(np.int64)
        lo, hi = max_stored, 0
        if win.size:
            lo, hi = min(lo, int(win.min())), max(hi, int(win.max()))
        if lo == hi:
            lo, hi = 0, max_stored
        ws = trunc_int(ww / s)
        c = trunc_int((wc - icpt) / s)
        hh = tdiv(ws, 2)
        if c + hh < hi:
            hi = c + hh
        if c - hh > lo:
            lo = c - hh
        low, high = lo, hi
    else:
        c = trunc_int(ww / s)
        d = trunc_int((wc - icpt) / s)
        hh = tdiv(c, 2)
        low, high = clamp_int(d - hh), clamp_int(d + hh)
    v = interp(frame)
    span = max(high - low, 1)
    mid = ((v - low) * 255 // span) ^ (255 if neg else 0)
    g = np.where(v < low, 255 if neg else 0, np.where(v < high, mid, 0 if neg else 255)).astype(np.uint8)
    if dbits == 24:
        g = np.repeat(g[:, :, None], 3, axis=2)
    return g


if __name__ == "__main__":
    main()
