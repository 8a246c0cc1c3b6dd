#!/usr/bin/env python3
"""Writes the status icons of the example configuration as XPM files.

Each icon is drawn on a grid of its size from a few shapes, in a colour for
the active picture and in grey for the inactive one:

    python3 make_icons.py        (in this folder)
"""
import math

SIZES = (16, 24)

FONT = {  # 3 x 5 digits and letters
    "0": ["111", "101", "101", "101", "111"],
    "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"],
    "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"],
    "9": ["111", "101", "111", "001", "111"],
    "S": ["111", "100", "111", "001", "111"],
}


def blank(n):
    return [[0] * n for _ in range(n)]


def frame(g):
    n = len(g)
    for i in range(n):
        g[0][i] = g[n - 1][i] = g[i][0] = g[i][n - 1] = 2


def text(g, chars):
    n = len(g)
    scale = max(1, (n - 4) // (4 * len(chars)))
    width = len(chars) * 4 * scale - scale
    x0 = (n - width) // 2
    y0 = (n - 5 * scale) // 2
    for k, ch in enumerate(chars):
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            g[y0 + row * scale + dy][x0 + (k * 4 + col) * scale + dx] = 1


def magnifier(g):
    n = len(g)
    c = n * 0.42
    r = n * 0.28
    for y in range(n):
        for x in range(n):
            d = math.hypot(x + 0.5 - c, y + 0.5 - c)
            if abs(d - r) < n / 14 + 0.3:
                g[y][x] = 1
    for t in range(int(n * 0.22)):
        p = int(c + r * 0.7) + t
        for w in range(max(2, n // 8)):
            if p + w < n - 1 and p < n - 1:
                g[min(p + w, n - 2)][min(p, n - 2)] = 1


def flip(g):
    n = len(g)
    mid = n // 2
    for y in range(2, n - 2):
        g[y][mid] = 1
    h = n // 2 - 3
    for i in range(h):
        for y in range(mid - i // 2 - 1, mid + i // 2 + 1):
            g[y][mid - 2 - (h - i)] = 1
            g[y][mid + 2 + (h - i)] = 1


def crop(g):
    n = len(g)
    a, b = n // 4, n - n // 4 - 1
    for i in range(2, n - 2):
        g[a][i] = g[i][a] = 1
        g[b][i] = g[i][b] = 1


ICONS = {
    "zoomed": (magnifier, "#ffd700"),
    "rotate_90": (lambda g: text(g, "90"), "#7fd4ff"),
    "rotate_180": (lambda g: text(g, "180"), "#7fd4ff"),
    "rotate_270": (lambda g: text(g, "270"), "#7fd4ff"),
    "flip_horizontal": (flip, "#7fd4ff"),
    "crop_warning": (crop, "#ff8c00"),
    "synch": (lambda g: text(g, "S"), "#7fff7f"),
}
INACTIVE = ("zoomed", "flip_horizontal", "crop_warning")


def write(name, grid, color):
    n = len(grid)
    chars = {0: ".", 1: "#", 2: "+"}
    lines = ["/* XPM */", "static char *%s_%d[] = {" % (name, n), '"%d %d 3 1",' % (n, n),
             '". c None",', '"# c %s",' % color, '"+ c #404040",']
    rows = ['"%s"' % "".join(chars[v] for v in row) for row in grid]
    lines.append(",\n".join(rows))
    lines.append("};")
    with open("%s_%d.xpm" % (name, n), "w") as f:
        f.write("\n".join(lines) + "\n")


for name, (draw, color) in ICONS.items():
    for n in SIZES:
        g = blank(n)
        frame(g)
        draw(g)
        write(name, g, color)
        if name in INACTIVE:
            write(name + "_off", g, "#808080")
