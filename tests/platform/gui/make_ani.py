#!/usr/bin/python3
"""Writes animated cursor files for the reader's tests, built from the RIFF
ACON layout: "anih" (36 bytes: size, frames, steps, width, height, bit
count, planes, display rate in 1/60 s, flags with bit 0 = icon frames and
bit 1 = sequence), "rate" and "seq " (one 32-bit value per step) and a
"LIST" of type "fram" holding one "icon" chunk per frame, each a complete
cursor file (ICONDIR, ICONDIRENTRY with the hot spot, a BITMAPINFOHEADER
bitmap of twice the height: colour rows bottom-up, then the AND mask).

Usage: make_ani.py FOLDER  (writes good.ani and the broken variants)"""
import struct
import sys


def chunk(cid, body):
    pad = b"\0" if len(body) % 2 else b""
    return cid + struct.pack("<I", len(body)) + body + pad


def cursor_file(size, colour, hot):
    w = h = size
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b""
    for y in range(h):  # bottom-up; the top-left quarter is transparent
        for x in range(w):
            top = h - 1 - y
            alpha = 0 if (x < w // 2 and top < h // 2) else 255
            rows += bytes([colour[2], colour[1], colour[0], alpha])
    mask = b"\0" * (((w + 31) // 32) * 4 * h)
    image = header + rows + mask
    entry = struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, hot[0], hot[1], len(image), 6 + 16)
    return struct.pack("<HHH", 0, 2, 1) + entry + image


def ani(frames, steps, rate, seq, extra=b"", frame_list=None):
    anih = struct.pack("<IIIIIIIII", 36, len(frames), steps, 0, 0, 0, 0, 10, 3)
    fram = frame_list if frame_list is not None else b"fram" + b"".join(chunk(b"icon", f) for f in frames)
    body = b"ACON" + chunk(b"anih", anih) + chunk(b"rate", struct.pack("<%dI" % steps, *rate))
    body += chunk(b"seq ", struct.pack("<%dI" % steps, *seq)) + chunk(b"LIST", fram) + extra
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    folder = sys.argv[1]
    red = cursor_file(32, (255, 0, 0), (5, 7))
    blue = cursor_file(32, (0, 0, 255), (5, 7))
    good = ani([red, blue], 3, [6, 12, 30], [0, 1, 0])
    files = {
        "good.ani": good,
        "truncated.ani": good[: len(good) - 100],
        "oversized.ani": ani([red, blue], 3, [6, 12, 30], [0, 1, 0], extra=chunk(b"JUNK", b"\0" * (1024 * 1024))),
        "nesting.ani": ani([red], 1, [6], [0], frame_list=b"fram" + chunk(b"LIST", b"fram" + chunk(b"LIST", b"fram"))),
        "hotspot.ani": ani([cursor_file(32, (0, 255, 0), (40, 2))], 1, [6], [0]),
        "large.ani": ani([cursor_file(300, (0, 255, 0), (1, 1))], 1, [6], [0]),
        "badstep.ani": ani([red, blue], 2, [6, 6], [0, 2]),
        "manysteps.ani": ani([red], 257, [6] * 257, [0] * 257),
    }
    for name, data in files.items():
        with open(folder + "/" + name, "wb") as out:
            out.write(data)


main()
