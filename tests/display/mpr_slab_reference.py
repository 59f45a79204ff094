"""Reference slab fills for the reconstruction tests.

usage: mpr_slab_reference.py VOLUME.raw DTYPE SLICES ROWS COLUMNS CASES.txt OUT.raw
Each line of CASES.txt: plane index first depth uniform average window
(plane 0 axial, 1 coronal, 2 sagittal). Every plane is appended to OUT.raw
in the volume's dtype, little endian, top row first.
"""
import sys
import numpy as np


def tdiv(a, b):
    a = np.asarray(a, dtype=np.int64)
    return np.sign(a) * (np.abs(a) // b)


def reduce(samples, mode, d):
    # samples: int64 array, axis 0 the n samples, s0 first
    n = samples.shape[0]
    if mode == "copy" or n == 1:
        return samples[0]
    if mode == "umax":
        return samples.max(axis=0)
    if mode == "umean":
        return tdiv(samples.sum(axis=0), n)
    w = np.arange(n, 0, -1, dtype=np.int64)  # n - i
    shape = (n,) + (1,) * (samples.ndim - 1)
    if mode == "wmean":
        acc = samples[0] + tdiv(samples[1:] * w[1:].reshape((n - 1,) + shape[1:]), n).sum(axis=0)
        return tdiv(2 * acc, n + 1)
    cand = tdiv(samples[1:] * w[1:].reshape((n - 1,) + shape[1:]), d)
    return np.maximum(samples[0], cand.max(axis=0))


def main():
    path, dtype, count, rows, cols, cases, out = sys.argv[1:8]
    count, rows, cols = int(count), int(rows), int(cols)
    dt = np.dtype(dtype).newbyteorder("<")
    vol = np.fromfile(path, dtype=dt).reshape(count, rows, cols).astype(np.int64)
    with open(out, "wb") as sink:
        for line in open(cases):
            if not line.strip():
                continue
            plane, index, first, depth, uniform, average, window = map(int, line.split())
            if depth <= 1:
                mode = "copy"
            else:
                mode = {(1, 0): "umax", (1, 1): "umean", (0, 0): "wmax", (0, 1): "wmean"}[(uniform, average)]
                if depth <= 1:
                    mode = "copy"
            if plane == 0:
                n = min(index + depth, count) - index if mode != "copy" else 1
                result = reduce(vol[index:index + n], mode, n - 1)
            elif plane == 1:
                n = min(rows, index + depth) - index if mode != "copy" else 1
                win = vol[first:first + window]              # B, rows, cols
                samples = np.moveaxis(win[:, index:index + n, :], 1, 0)  # n, B, cols
                result = reduce(samples, mode, n)
            else:
                n = min(depth, index + 1) if mode != "copy" else 1
                win = vol[first:first + window]              # B, rows, cols
                cols_taken = win[:, ::-1, index - n + 1:index + 1][:, :, ::-1]  # B, rows (bottom first), n
                samples = np.moveaxis(cols_taken, 2, 0)
                result = reduce(samples, mode, n)
            bits = dt.itemsize * 8
            wrapped = np.asarray(result, dtype=np.int64) & ((1 << bits) - 1)
            sink.write(wrapped.astype(np.dtype("u%d" % dt.itemsize).newbyteorder("<")).tobytes())


if __name__ == "__main__":
    main()
