#!/usr/bin/env python3
"""Writes the bundled daylight panorama: a 1024 x 512 Radiance RGBE sky, blue
at the zenith, bright at the horizon, a warm grey ground below, with run-length
rows. Run once; the file is committed."""
import math
import sys

W, H = 1024, 512


def rgbe(r, g, b):
    m = max(r, g, b)
    if m < 1e-32:
        return (0, 0, 0, 0)
    e = math.frexp(m)[1]
    scale = 256.0 / (2.0 ** e)
    return (int(r * scale), int(g * scale), int(b * scale), e + 128)


def row_colour(row):
    polar = (row + 0.5) / H * math.pi  # 0 at the zenith
    elevation = math.pi / 2 - polar
    if elevation >= 0:
        t = elevation / (math.pi / 2)
        return (0.9 - 0.6 * t, 1.0 - 0.45 * t, 1.2 - 0.1 * t)
    return (0.25, 0.22, 0.18)


def encode_channel(value):
    out = bytearray()
    left = W
    while left:
        n = min(127, left)
        out += bytes((128 + n, value))
        left -= n
    return out


with open(sys.argv[1], "wb") as f:
    f.write(b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n" % (H, W))
    for row in range(H):
        pixel = rgbe(*row_colour(row))
        f.write(bytes((2, 2, W >> 8, W & 255)))
        for channel in range(4):
            f.write(encode_channel(pixel[channel]))
