#!/usr/bin/env python3
"""Draws the program's icon and writes it as tamso_dozi.ico beside this script.

A dark rounded square (the window's background colour) with a teal gauge arc
and a white "T". Every size is drawn from the same shapes, anti-aliased by
supersampling, and stored as PNG inside the .ico. Standard library only.
"""

import math
import os
import struct
import zlib

SIZES = (16, 24, 32, 48, 64, 256)
SUPERSAMPLING = 4

BACKGROUND = (0x34, 0x38, 0x3E)
GAUGE = (0x2B, 0xB3, 0xA3)
LETTER = (0xFF, 0xFF, 0xFF)


def inside_rounded_square(x, y, half, radius):
    dx = max(abs(x) - (half - radius), 0.0)
    dy = max(abs(y) - (half - radius), 0.0)
    return abs(x) <= half and abs(y) <= half and dx * dx + dy * dy <= radius * radius


def inside_gauge(x, y):
    """A thick arc open at the bottom, like a dial."""
    distance = math.hypot(x, y)
    if not 0.56 <= distance <= 0.74:
        return False
    angle = math.degrees(math.atan2(-y, x)) % 360  # 0 = right, counter-clockwise
    return not 240 < angle < 300


def inside_letter(x, y):
    bar = -0.36 <= x <= 0.36 and -0.38 <= y <= -0.20
    stem = -0.09 <= x <= 0.09 and -0.38 <= y <= 0.40
    return bar or stem


def colour_at(x, y):
    """RGBA of one point, with (0, 0) the centre and the square reaching +-1."""
    if not inside_rounded_square(x, y, 0.94, 0.22):
        return None
    if inside_letter(x, y):
        return LETTER
    if inside_gauge(x, y):
        return GAUGE
    return BACKGROUND


def render(size):
    rows = []
    step = 2.0 / (size * SUPERSAMPLING)
    for row in range(size):
        line = bytearray([0])  # PNG filter type: none
        for column in range(size):
            red = green = blue = covered = 0
            for sy in range(SUPERSAMPLING):
                for sx in range(SUPERSAMPLING):
                    x = -1.0 + (column * SUPERSAMPLING + sx + 0.5) * step
                    y = -1.0 + (row * SUPERSAMPLING + sy + 0.5) * step
                    colour = colour_at(x, y)
                    if colour is None:
                        continue
                    red += colour[0]
                    green += colour[1]
                    blue += colour[2]
                    covered += 1
            if covered == 0:
                line += bytes(4)
            else:
                samples = SUPERSAMPLING * SUPERSAMPLING
                line += bytes((red // covered, green // covered, blue // covered, 255 * covered // samples))
        rows.append(bytes(line))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b"")


def ico(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, data in images:
        side = 0 if size >= 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(data for _, data in images)


def main():
    images = [(size, png(size, render(size))) for size in SIZES]
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tamso_dozi.ico")
    with open(target, "wb") as file:
        file.write(ico(images))


if __name__ == "__main__":
    main()
