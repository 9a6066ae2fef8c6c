#!/usr/bin/env python3
"""Draws the program's own pictures: the hand pointer (HAND-M.CUR), the drag
pointer of the file list (drag.ico) and the program's icon (PNG in several
sizes). Run it again after changing a drawing; the output is committed."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# 32 x 32 pointers: '#' black outline, 'o' white fill, '.' transparent.
HAND = """
.........##.....................
........#oo#....................
........#oo#....................
........#oo#....................
........#oo#....................
........#oo###..................
........#oo#oo###...............
........#oo#oo#oo##.............
........#oo#oo#oo#o#............
.....##.#oo#oo#oo#oo#...........
....#oo##ooooooooooo#...........
....#ooo#ooooooooooo#...........
.....#oo#ooooooooooo#...........
......#oooooooooooo#............
......#oooooooooooo#............
.......#ooooooooooo#............
.......#oooooooooo#.............
........#ooooooooo#.............
........#ooooooooo#.............
........##########..............
""".strip().splitlines()

DRAG = """
#...............................
##..............................
#o#.............................
#oo#............................
#ooo#...........................
#oooo#..........................
#ooooo#.........................
#oooooo#........................
#ooooooo#.......................
#oooo#####......................
#oo#oo#.........................
#o#.#oo#........................
##..#oo#........................
.....#oo#.......................
.....#oo#.......................
......##........................
..........################......
..........#oooooooooooooo#......
..........#o##########ooo#......
..........#oooooooooooooo#......
..........#o########ooooo#......
..........#oooooooooooooo#......
..........#o###########oo#......
..........#oooooooooooooo#......
..........################......
""".strip().splitlines()


def pointer_pixels(rows, size=32):
    """BGRA rows, top to bottom."""
    px = []
    for y in range(size):
        line = rows[y] if y < len(rows) else ""
        row = []
        for x in range(size):
            c = line[x] if x < len(line) else "."
            if c == "#":
                row.append((0, 0, 0, 255))
            elif c == "o":
                row.append((255, 255, 255, 255))
            else:
                row.append((0, 0, 0, 0))
        px.append(row)
    return px


def ico_file(pixels, kind, hotspot):
    """An ICO (kind 1) or CUR (kind 2) file with one 32-bit BMP image."""
    size = len(pixels)
    xor = b"".join(bytes(p) for row in reversed(pixels) for p in row)  # bottom-up BGRA
    mask_row_bytes = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_row_bytes)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + bytes(mask)
    a, b = (hotspot if kind == 2 else (1, 32))
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, a, b, len(image), 6 + 16)
    return struct.pack("<HHH", 0, kind, 1) + entry + image


def png_file(width, height, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon_rgba(n):
    """The program's icon at n x n: a sheet of paper with lines of text on a
    deep blue tile, the last line a row of heavier 'glyphs'."""
    out = bytearray()
    s = n / 256.0
    for y in range(n):
        for x in range(n):
            X, Y = (x + 0.5) / s, (y + 0.5) / s  # design coordinates, 0..256
            # Rounded tile.
            r = 40
            cx = min(max(X, r + 8), 248 - r)
            cy = min(max(Y, r + 8), 248 - r)
            inside_tile = (X - cx) ** 2 + (Y - cy) ** 2 <= r * r
            colour = (0, 0, 0, 0)
            if inside_tile:
                colour = (32, 72, 160, 255)
            # The sheet with a folded corner.
            if 60 <= X <= 196 and 36 <= Y <= 220 and not (X > 160 and Y < 36 + (X - 160)):
                colour = (255, 255, 255, 255)
                if X > 160 and Y < 72 and Y >= 36 + (X - 160) - 3:
                    colour = (200, 208, 224, 255)
                # Lines of text: fixed-pitch "cells".
                for i, (top, cells) in enumerate([(70, 9), (96, 12), (122, 7), (148, 11), (174, 5)]):
                    if top <= Y <= top + (12 if i < 4 else 18):
                        cell = int((X - 76) // 10)
                        if 0 <= cell < cells and (X - 76) % 10 < 8:
                            colour = (20, 20, 20, 255) if i < 4 else (200, 40, 40, 255)
            out += bytes(colour)
    return out


def main():
    with open(os.path.join(HERE, "HAND-M.CUR"), "wb") as f:
        f.write(ico_file(pointer_pixels(HAND), 2, (9, 0)))
    with open(os.path.join(HERE, "drag.ico"), "wb") as f:
        f.write(ico_file(pointer_pixels(DRAG), 1, None))
    for n in (16, 32, 48, 64, 128, 256):
        with open(os.path.join(HERE, "glyphpress-%d.png" % n), "wb") as f:
            f.write(png_file(n, n, icon_rgba(n)))


if __name__ == "__main__":
    main()
