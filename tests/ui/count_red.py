#!/usr/bin/env python3
"""Counts the strongly red pixels of a rectangle of a PNG screenshot (8-bit
RGB, as xwd_to_png.py writes them): a red bike drawn there shows as many.

    count_red.py PICTURE LEFT TOP RIGHT BOTTOM
"""
import struct
import sys
import zlib


def read_png_rows(path):
    data = open(path, "rb").read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 2:
                raise SystemExit("count_red: only 8-bit RGB pictures are read")
        elif kind == b"IDAT":
            idat += body
    raw, stride = zlib.decompress(idat), width * 3
    rows, previous, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - 3] if x >= 3 else 0
            b = previous[x]
            c = previous[x - 3] if x >= 3 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + ((a + b) >> 1)) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return rows


def main():
    path, left, top, right, bottom = sys.argv[1], *map(int, sys.argv[2:6])
    rows = read_png_rows(path)
    count = 0
    for row in rows[top:bottom]:
        for x in range(left, right):
            r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            count += r > 150 and g < 80 and b < 80
    print(count)


main()
