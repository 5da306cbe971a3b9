#!/usr/bin/env python3
"""Draws the interface's icons (pause, fire, the three forms, the coin, boost, cruise) as white-on-clear
PNGs into assets/textures/ui, so buttons tint them with their own colour (the coin keeps its gold).

    python3 art/ui/make_icons.py [--out assets/textures/ui]

Each icon is a union of a few signed-distance shapes, sampled 4x4 per pixel for smooth edges; only
the standard library is used.
"""
import argparse
import math
import os
import struct
import zlib

SIZE = 128
SS = 4  # samples per pixel along each axis


def png(path, w, h, rgba):
    raw = b"".join(b"\0" + bytes(rgba[y * w * 4:(y + 1) * w * 4]) for y in range(h))

    def chunk(t, b):
        return struct.pack(">I", len(b)) + t + b + struct.pack(">I", zlib.crc32(t + b) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# Shapes: functions of (x, y) in icon units (0..1, y down) returning a signed distance (< 0 inside).
def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def box(cx, cy, hw, hh, r=0.0):
    def d(x, y):
        qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return d


def segment(ax, ay, bx, by, r):
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - r
    return d


def polygon(pts):
    def d(x, y):
        best, inside = 1e9, False
        n = len(pts)
        for i in range(n):
            ax, ay = pts[i]
            bx, by = pts[(i + 1) % n]
            vx, vy, px, py = bx - ax, by - ay, x - ax, y - ay
            t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
            best = min(best, math.hypot(px - vx * t, py - vy * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * vx / vy:
                inside = not inside
        return -best if inside else best
    return d


def union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def minus(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def render(shape, colour=(255, 255, 255)):
    out = bytearray(SIZE * SIZE * 4)
    for py in range(SIZE):
        for px in range(SIZE):
            cover = 0
            for sy in range(SS):
                for sx in range(SS):
                    x = (px + (sx + 0.5) / SS) / SIZE
                    y = (py + (sy + 0.5) / SS) / SIZE
                    if shape(x, y) < 0:
                        cover += 1
            i = (py * SIZE + px) * 4
            c = colour(px / SIZE, py / SIZE) if callable(colour) else colour
            out[i:i + 4] = bytes((c[0], c[1], c[2], cover * 255 // (SS * SS)))
    return out


ICONS = {
    "pause": union(box(0.36, 0.5, 0.08, 0.28, 0.04), box(0.64, 0.5, 0.08, 0.28, 0.04)),
    # A crosshair with a dot: what the fire button does.
    "fire": union(minus(circle(0.5, 0.5, 0.34), circle(0.5, 0.5, 0.27)), circle(0.5, 0.5, 0.08),
                  box(0.5, 0.12, 0.035, 0.1), box(0.5, 0.88, 0.035, 0.1),
                  box(0.12, 0.5, 0.1, 0.035), box(0.88, 0.5, 0.1, 0.035)),
    # Head with a visor slit, shoulders and chest.
    "robot": minus(union(box(0.5, 0.3, 0.16, 0.14, 0.05), box(0.5, 0.68, 0.3, 0.18, 0.06),
                         box(0.14, 0.66, 0.06, 0.16, 0.03), box(0.86, 0.66, 0.06, 0.16, 0.03)),
                   box(0.5, 0.29, 0.1, 0.03)),
    # Hull, turret and a barrel pointing right, on tracks.
    "tank": union(box(0.47, 0.62, 0.36, 0.1, 0.03), box(0.42, 0.45, 0.16, 0.08, 0.04),
                  box(0.74, 0.43, 0.2, 0.03), segment(0.16, 0.8, 0.78, 0.8, 0.07)),
    # Wings spread in a shallow V with a body between them.
    "bird": union(polygon([(0.06, 0.38), (0.5, 0.56), (0.94, 0.38), (0.88, 0.5), (0.5, 0.72), (0.12, 0.5)]),
                  circle(0.5, 0.55, 0.1), polygon([(0.42, 0.6), (0.58, 0.6), (0.5, 0.86)])),
    "boost": union(polygon([(0.2, 0.25), (0.5, 0.5), (0.2, 0.75)]), polygon([(0.5, 0.25), (0.8, 0.5), (0.5, 0.75)])),
    "cruise": union(box(0.5, 0.4, 0.3, 0.05, 0.03), box(0.5, 0.6, 0.3, 0.05, 0.03)),
}


def coin_colour(x, y):
    # Gold, lighter toward the top left.
    k = 1.0 - 0.35 * (x + y) / 2
    return (min(255, int(255 * k + 40)), int(196 * k + 20), int(40 * k))


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "assets", "textures", "ui"))
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, shape in ICONS.items():
        png(os.path.join(args.out, name + ".png"), SIZE, SIZE, render(shape))
    coin = union(minus(circle(0.5, 0.5, 0.44), circle(0.5, 0.5, 0.36)), circle(0.5, 0.5, 0.3))
    png(os.path.join(args.out, "coin.png"), SIZE, SIZE, render(coin, coin_colour))


if __name__ == "__main__":
    main()
