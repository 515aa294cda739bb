#!/usr/bin/env python3
"""Draws the editor's background picture, resources/background.png.

An abstract dark purple and magenta pattern (glowing ribbons like transfer curves over a dark
ground) with the plug-in's name in a small banner at the bottom centre. Standard library only;
the output is the same on every run, so the committed picture can be regenerated and compared.

    python3 scripts/make-background.py [output.png]
"""

import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 710, 868

# Ribbons: (base height as a fraction of the picture, amplitude, wave number, phase, tilt,
# glow width in pixels, colour)
RIBBONS = [
    (0.18, 60.0, 1.3, 0.4, -0.10, 26.0, (200, 40, 190)),
    (0.34, 90.0, 0.8, 2.1, 0.15, 40.0, (110, 40, 210)),
    (0.52, 70.0, 1.7, 4.0, -0.05, 22.0, (230, 60, 160)),
    (0.70, 110.0, 0.6, 1.2, 0.20, 48.0, (90, 30, 170)),
    (0.86, 50.0, 2.2, 5.3, -0.12, 18.0, (210, 50, 200)),
]

# Soft glows: (centre x, centre y as fractions, radius in pixels, colour, strength)
GLOWS = [
    (0.85, 0.12, 300.0, (170, 30, 150), 0.55),
    (0.10, 0.80, 340.0, (80, 20, 150), 0.60),
    (0.55, 0.50, 420.0, (60, 10, 80), 0.40),
]

BANNER = (355, 844, 156, 32)  # centre x, centre y, width, height


def lcg(seed):
    """A small deterministic noise source for dithering (no banding in the dark gradients)."""
    state = seed
    while True:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        yield (state >> 8) / float(1 << 23) - 0.5


def ground(x, y):
    t = y / (HEIGHT - 1)
    return [18 - 8 * t, 6 - 3 * t, 30 - 12 * t]


def pattern(x, y):
    r, g, b = ground(x, y)

    for fx, fy, radius, colour, strength in GLOWS:
        dx, dy = x - fx * WIDTH, y - fy * HEIGHT
        w = strength * math.exp(-(dx * dx + dy * dy) / (radius * radius))
        r += colour[0] * w * 0.35
        g += colour[1] * w * 0.35
        b += colour[2] * w * 0.35

    u = x / WIDTH * 2.0 * math.pi
    for base, amplitude, k, phase, tilt, width, colour in RIBBONS:
        centre = base * HEIGHT + amplitude * math.sin(k * u + phase) + tilt * (x - WIDTH / 2)
        d = (y - centre) / width
        glow = math.exp(-d * d)
        core = math.exp(-d * d * 60.0)
        w = 0.35 * glow + 0.5 * core
        r += colour[0] * w
        g += colour[1] * w
        b += colour[2] * w

    # Darker towards the edges, so the panels sit on a quieter ground.
    cx, cy = x / WIDTH - 0.5, y / HEIGHT - 0.5
    vignette = 1.0 - 0.9 * (cx * cx + cy * cy)
    return [r * vignette, g * vignette, b * vignette]


#==================================================================================================
# A small stroke font for the name: polylines in a box whose cap height is 1, baseline at 0.

def arc(cx, cy, rx, ry, start, end, steps=18):
    return [(cx + rx * math.cos(math.radians(start + (end - start) * i / steps)),
             cy + ry * math.sin(math.radians(start + (end - start) * i / steps))) for i in range(steps + 1)]


X_HEIGHT = 0.62

GLYPHS = {
    "W": (0.86, [[(0, 1), (0.2, 0), (0.43, 0.78), (0.66, 0), (0.86, 1)]]),
    "a": (0.52, [arc(0.25, X_HEIGHT / 2, 0.25, X_HEIGHT / 2, 0, 360, 28), [(0.52, X_HEIGHT), (0.52, 0)]]),
    "v": (0.50, [[(0, X_HEIGHT), (0.25, 0), (0.5, X_HEIGHT)]]),
    "e": (0.52, [[(0.02, 0.31), (0.52, 0.31)] + arc(0.27, 0.31, 0.25, 0.31, 0, 320, 26)[1:]]),
    "l": (0.0, [[(0, 1.02), (0, 0)]]),
    "i": (0.0, [[(0, X_HEIGHT), (0, 0)], [(0, 0.86), (0, 0.9)]]),
    "t": (0.30, [[(0.1, 0.92), (0.1, 0.12)] + arc(0.26, 0.12, 0.16, 0.12, 180, 270, 8)[1:], [(0, X_HEIGHT), (0.3, X_HEIGHT)]]),
    "h": (0.50, [[(0, 1.02), (0, 0)], [(0, 0.36)] + arc(0.25, 0.36, 0.25, 0.26, 180, 0, 16)[1:] + [(0.5, 0)]]),
}

SPACING = 0.16


def text_segments(text, left, baseline, size):
    segments = []
    x = left
    for char in text:
        advance, strokes = GLYPHS[char]
        for stroke in strokes:
            points = [(x + px * size, baseline - py * size) for px, py in stroke]
            segments.extend(zip(points, points[1:]))
        x += (advance + SPACING) * size
    return segments, x - SPACING * size - left


def distance_to_segment(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    ex, ey = ax + t * dx - px, ay + t * dy - py
    return math.sqrt(ex * ex + ey * ey)


def rounded_box_distance(px, py, cx, cy, w, h, radius):
    qx = abs(px - cx) - (w / 2 - radius)
    qy = abs(py - cy) - (h / 2 - radius)
    outside = math.sqrt(max(qx, 0) ** 2 + max(qy, 0) ** 2)
    return outside + min(max(qx, qy), 0.0) - radius


def blend(pixel, colour, alpha):
    return [p + (c - p) * alpha for p, c in zip(pixel, colour)]


def draw_banner(pixels):
    cx, cy, w, h = BANNER
    size = 18.0
    _, text_width = text_segments("Wavelith", 0, 0, size)
    segments, _ = text_segments("Wavelith", cx - text_width / 2, cy + size * 0.48, size)
    half_stroke = 1.15

    for y in range(cy - h // 2 - 2, cy + h // 2 + 3):
        for x in range(cx - w // 2 - 2, cx + w // 2 + 3):
            px, py = x + 0.5, y + 0.5
            pixel = pixels[y][x]
            d = rounded_box_distance(px, py, cx, cy, w, h, 8.0)

            fill = max(0.0, min(1.0, 0.5 - d))
            pixel = blend(pixel, (12, 4, 20), 0.82 * fill)

            outline = max(0.0, min(1.0, 1.0 - abs(d + 0.75)))
            pixel = blend(pixel, (226, 70, 196), 0.9 * outline)

            if d < -2:
                nearest = min(distance_to_segment(px, py, a, b) for a, b in segments)
                ink = max(0.0, min(1.0, half_stroke + 0.5 - nearest))
                pixel = blend(pixel, (246, 214, 244), ink)

            pixels[y][x] = pixel


def png_bytes(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = bytearray()
    for row in rows:
        # Filter "Sub": each byte minus the one four bytes (a pixel) before it; smooth
        # gradients then compress well.
        raw.append(1)
        previous = [0, 0, 0, 0]
        for i in range(0, len(row), 4):
            current = row[i:i + 4]
            raw.extend((c - p) & 0xFF for c, p in zip(current, previous))
            previous = current

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "background.png")

    pixels = [[pattern(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]
    draw_banner(pixels)

    noise = lcg(20240611)
    rows = []
    for line in pixels:
        row = []
        for r, g, b in line:
            row.extend(max(0, min(255, int(v + 1.5 * next(noise) + 0.5))) for v in (r, g, b))
            row.append(255)
        rows.append(row)

    with open(output, "wb") as f:
        f.write(png_bytes(rows))


if __name__ == "__main__":
    main()
