#!/usr/bin/env python3
"""Draws the application icon (res/Tessival.ico): one 32 x 32 image with 256 colours.

The picture: a grey, bevelled old-look tile behind a flat blue new-look tile, joined by a
turning arrow. Only the standard library is used, and the output is the same on every run, so
the committed icon can always be checked against this script:
    python3 scripts/make-icon.py res/Tessival.ico
"""
import math
import struct
import sys

SIZE = 32
SUB = 4  # supersampling per axis, for smooth edges before the palette is applied


def palette():
    # 6 x 6 x 6 colour cube, then 40 greys: every colour the drawing uses is near one of them.
    colours = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    colours += [(round(i * 255 / 39),) * 3 for i in range(40)]
    return colours


def inside_round_rect(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and x0 <= x <= x1 and y0 <= y <= y1


def sample(x, y):
    """Colour (r, g, b) or None (transparent) at a point of the 32 x 32 canvas."""
    # Turning arrow over both tiles: an arc from the old tile to the new one, with a head.
    ax, ay, ar = 16.0, 16.0, 13.0
    d = math.hypot(x - ax, y - ay)
    ang = math.degrees(math.atan2(y - ay, x - ax))
    if 11.3 <= d <= 14.0 and -80 <= ang <= -5:
        return (230, 120, 20)
    hx, hy = ax + ar * math.cos(math.radians(-2)), ay + ar * math.sin(math.radians(-2))
    # head: a triangle pointing down at the end of the arc
    if hy - 1 <= y <= hy + 5 and abs(x - hx) <= (hy + 5 - y) * 0.75:
        return (230, 120, 20)

    # New-look tile, in front: flat blue with a white circle glyph.
    if inside_round_rect(x, y, 13.5, 13.5, 30.5, 30.5, 3.0):
        gd = math.hypot(x - 22.0, y - 22.0)
        if 4.0 <= gd <= 6.0:
            return (255, 255, 255)
        return (40, 110, 220)
    if inside_round_rect(x, y, 12.5, 12.5, 31.5, 31.5, 3.5):
        return (20, 60, 140)

    # Old-look tile, behind: button grey with a bevel and a black square glyph.
    if 1.0 <= x <= 18.0 and 1.0 <= y <= 18.0:
        if x < 2.0 or y < 2.0:
            return (255, 255, 255)
        if x > 17.0 or y > 17.0:
            return (64, 64, 64)
        if x > 16.0 or y > 16.0:
            return (128, 128, 128)
        if (5.0 <= x <= 12.0 and 5.0 <= y <= 12.0) and not (6.5 <= x <= 10.5 and 6.5 <= y <= 10.5):
            return (0, 0, 0)
        return (192, 192, 192)
    return None


def render():
    pal = palette()
    index = []
    opaque = []
    for py in range(SIZE):
        for px in range(SIZE):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    c = sample(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB)
                    if c is not None:
                        hits += 1
                        for i in range(3):
                            acc[i] += c[i]
            if hits * 2 < SUB * SUB:
                index.append(0)
                opaque.append(False)
                continue
            c = tuple(a / hits for a in acc)
            best = min(range(len(pal)), key=lambda i: sum((pal[i][k] - c[k]) ** 2 for k in range(3)))
            index.append(best)
            opaque.append(True)
    return pal, index, opaque


def ico_bytes():
    pal, index, opaque = render()
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 8, 0, 0, 0, 0, 256, 0)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in pal)
    xor = bytearray()
    mask = bytearray()
    for row in range(SIZE - 1, -1, -1):  # bottom-up
        xor += bytes(index[row * SIZE:(row + 1) * SIZE])
        bits = 0
        for col in range(SIZE):
            bits = (bits << 1) | (0 if opaque[row * SIZE + col] else 1)
        mask += struct.pack(">I", bits)  # 32 pixels: one DWORD per row, already aligned
    image = header + colours + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 8, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "res/Tessival.ico"
    with open(out, "wb") as f:
        f.write(ico_bytes())
