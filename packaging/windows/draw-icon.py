#!/usr/bin/env python3
"""Draws the programs' icon, src/assets/papyrn.ico: a white sheet with a folded
corner and lines of text on a blue rounded square, a green check at its foot.
Pure Python (no imaging library), 32-bit images at 16, 24, 32, 48 and 256 px.
   packaging/windows/draw-icon.py > src/assets/papyrn.ico
"""
import struct
import sys


def coverage(inside, x, y, samples=4):
    """Share of the pixel (x, y) that `inside(u, v)` covers, u and v in 0..1."""
    hits = 0
    for i in range(samples):
        for j in range(samples):
            if inside((x + (i + 0.5) / samples), (y + (j + 0.5) / samples)):
                hits += 1
    return hits / (samples * samples)


def rounded_square(u, v):
    r, lo, hi = 0.18, 0.04, 0.96
    if not (lo <= u <= hi and lo <= v <= hi):
        return False
    cx = min(max(u, lo + r), hi - r)
    cy = min(max(v, lo + r), hi - r)
    return (u - cx) ** 2 + (v - cy) ** 2 <= r * r


def sheet(u, v):
    left, right, top, bottom, fold = 0.26, 0.74, 0.14, 0.84, 0.14
    if not (left <= u <= right and top <= v <= bottom):
        return False
    return not (u > right - fold and v < top + fold and (u - (right - fold)) > (v - top))


def fold(u, v):
    right, top, f = 0.74, 0.14, 0.14
    return right - f <= u <= right and top <= v <= top + f and (u - (right - f)) <= (v - top)


def text_lines(u, v):
    for row in (0.34, 0.44, 0.54):
        if 0.33 <= u <= 0.66 and row <= v <= row + 0.045:
            return True
    return 0.33 <= u <= 0.52 and 0.64 <= v <= 0.685


def check(u, v):
    def near(ax, ay, bx, by, w):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)))
        return (u - ax - t * dx) ** 2 + (v - ay - t * dy) ** 2 <= w * w
    return near(0.56, 0.74, 0.64, 0.82, 0.045) or near(0.64, 0.82, 0.82, 0.60, 0.045)


LAYERS = [  # drawn in order, each (shape, (r, g, b))
    (rounded_square, (0x1F, 0x5F, 0xAD)),
    (sheet, (0xFF, 0xFF, 0xFF)),
    (fold, (0xC9, 0xD6, 0xE8)),
    (text_lines, (0x8A, 0x9B, 0xB3)),
    (check, (0x2E, 0x9E, 0x4F)),
]


def image(size):
    """BGRA rows bottom-up, as an icon's bitmap stores them."""
    rows = []
    for y in range(size - 1, -1, -1):
        row = bytearray()
        for x in range(size):
            r = g = b = 0.0
            a = 0.0
            for shape, (cr, cg, cb) in LAYERS:
                c = coverage(lambda u, v: shape(u / size, v / size), x, y)
                if c == 0:
                    continue
                r, g, b = r * (1 - c) + cr * c, g * (1 - c) + cg * c, b * (1 - c) + cb * c
                a = a + c * (1 - a)
            row += bytes((round(b), round(g), round(r), round(a * 255)))
        rows.append(bytes(row))
    return b"".join(rows)


def entry(size):
    pixels = image(size)
    mask_row = ((size + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + mask_row * size, 0, 0, 0, 0)
    return header + pixels + bytes(mask_row * size)


def main():
    sizes = [16, 24, 32, 48, 256]
    blobs = [entry(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, blob in zip(sizes, blobs):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    sys.stdout.buffer.write(out + b"".join(blobs))


if __name__ == "__main__":
    main()
