#!/usr/bin/env python3
"""Draws the small images of the dark style into images/ (run after changing a shape or colour).

Shapes are rasterised with 8x8 supersampling so that their edges are anti-aliased. Accent parts use
the style's blue, which the green and orange skins recolour when the style is loaded; everything
else is grey so that it keeps its colour in every skin.
"""
import math
import os
import struct
import zlib

ACCENT = (0x3A, 0x96, 0xDD)
WHITE = (0xFF, 0xFF, 0xFF)
LIGHT_GREY = (0xC8, 0xC8, 0xC8)
DISABLED_GREY = (0x6E, 0x6E, 0x6E)
DISABLED_BOX = (0x4A, 0x4A, 0x4A)
DISABLED_MARK = (0x9A, 0x9A, 0x9A)
SAMPLES = 8


def write_png(path, size, pixels):
    rows = b"".join(b"\x00" + bytes(c for px in pixels[y * size:(y + 1) * size] for c in px) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


def render(size, layers):
    """layers: list of (colour, inside(x, y)) in 0..1 coordinates, painted in order."""
    pixels = []
    for py in range(size):
        for px in range(size):
            r = g = b = a = 0.0
            for colour, inside in layers:
                hits = sum(inside((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                           for sy in range(SAMPLES) for sx in range(SAMPLES))
                cover = hits / (SAMPLES * SAMPLES)
                if cover == 0:
                    continue
                # "over" compositing with premultiplied sums
                r = colour[0] * cover + r * (1 - cover)
                g = colour[1] * cover + g * (1 - cover)
                b = colour[2] * cover + b * (1 - cover)
                a = cover + a * (1 - cover)
            if a == 0:
                pixels.append((0, 0, 0, 0))
            else:
                pixels.append((round(r / a), round(g / a), round(b / a), round(a * 255)))
    return pixels


def rounded_box(margin, radius):
    def inside(x, y):
        lo, hi = margin, 1 - margin
        if not (lo <= x <= hi and lo <= y <= hi):
            return False
        cx = min(max(x, lo + radius), hi - radius)
        cy = min(max(y, lo + radius), hi - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def polyline(points, width):
    def distance(x, y, a, b):
        dx, dy = b[0] - a[0], b[1] - a[1]
        t = max(0.0, min(1.0, ((x - a[0]) * dx + (y - a[1]) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - a[0] - t * dx, y - a[1] - t * dy)

    def inside(x, y):
        return any(distance(x, y, points[i], points[i + 1]) <= width / 2 for i in range(len(points) - 1))
    return inside


def ring(radius, width):
    return lambda x, y: abs(math.hypot(x - 0.5, y - 0.5) - radius) <= width / 2


def disc(radius):
    return lambda x, y: math.hypot(x - 0.5, y - 0.5) <= radius


def triangle(points):
    def inside(x, y):
        signs = []
        for i in range(3):
            (x1, y1), (x2, y2) = points[i], points[(i + 1) % 3]
            signs.append((x2 - x1) * (y - y1) - (y2 - y1) * (x - x1) >= 0)
        return all(signs) or not any(signs)
    return inside


CHECK = [(0.26, 0.52), (0.43, 0.69), (0.75, 0.33)]
DOWN = [(0.15, 0.3), (0.85, 0.3), (0.5, 0.72)]
UP = [(0.15, 0.7), (0.85, 0.7), (0.5, 0.28)]

IMAGES = {
    "check_checked": ([16, 32], [(ACCENT, rounded_box(0.03, 0.16)), (WHITE, polyline(CHECK, 0.13))]),
    "check_disabled": ([16], [(DISABLED_BOX, rounded_box(0.03, 0.16)), (DISABLED_MARK, polyline(CHECK, 0.13))]),
    "radio_checked": ([16, 32], [(ACCENT, ring(0.40, 0.12)), (ACCENT, disc(0.2))]),
    "arrow_down": ([10], [(LIGHT_GREY, triangle(DOWN))]),
    "arrow_up": ([10], [(LIGHT_GREY, triangle(UP))]),
    "arrow_down_disabled": ([10], [(DISABLED_GREY, triangle(DOWN))]),
    "arrow_up_disabled": ([10], [(DISABLED_GREY, triangle(UP))]),
}

if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
    os.makedirs(folder, exist_ok=True)
    for name, (sizes, layers) in IMAGES.items():
        for size in sizes:
            suffix = "" if size == sizes[0] else "@%dx" % (size // sizes[0])
            write_png(os.path.join(folder, name + suffix + ".png"), size, render(size, layers))
