#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the icons in ICON_DIR: every SVG is well-formed and renders to a
48-pixel PNG that is not blank, and every pixel-drawn PNG
(degreeswapper-N.png) is N by N pixels and still shows what its source
degreeswapper-N.svg draws.

Usage: icon_test.py ICON_DIR
Exits 0 when all hold; otherwise names each fault and exits 1."""

import pathlib
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zlib

SVG_ROOT = "{http://www.w3.org/2000/svg}svg"
RENDER_SIZE = 48
# Renderers may round antialiased edges and gradient steps a little
# differently; a redrawn pixel differs by far more than this.
CHANNEL_TOLERANCE = 24


# ---- PNG decoding --------------------------------------------------------------

def paeth(left, up, up_left):
    estimate = left + up - up_left
    distances = (abs(estimate - left), abs(estimate - up), abs(estimate - up_left))
    if distances[0] <= distances[1] and distances[0] <= distances[2]:
        return left
    return up if distances[1] <= distances[2] else up_left


def read_png(path):
    """Returns (width, height, rows) of an 8-bit RGBA or RGB (an opaque
    image, as rsvg-convert writes one), non-interlaced PNG, each row a
    bytearray of width * 4 bytes, RGBA; raises ValueError otherwise."""
    data = pathlib.Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    position, compressed, header = 8, b"", None
    while position + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        position += 12 + length
    if header is None or header[2] != 8 or header[3] not in (2, 6) or header[6] != 0:
        raise ValueError("not an 8-bit RGBA or RGB non-interlaced PNG")
    width, height = header[0], header[1]
    channels = 4 if header[3] == 6 else 3
    raw, stride, rows = zlib.decompress(compressed), width * channels, []
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            left = row[x - channels] if x >= channels else 0
            up = previous[x]
            up_left = previous[x - channels] if x >= channels else 0
            predictor = (0, left, up, (left + up) // 2, paeth(left, up, up_left))[kind]
            row[x] = (row[x] + predictor) & 0xFF
        previous = row
        if channels == 3:
            row = bytearray(b"".join(row[x:x + 3] + b"\xff" for x in range(0, stride, 3)))
        rows.append(row)
    return width, height, rows


def render(svg, size, directory):
    """Renders SVG to a SIZE-pixel square PNG in DIRECTORY and decodes it."""
    output = pathlib.Path(directory) / f"{svg.stem}-{size}.png"
    subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", str(output), str(svg)],
                   check=True)
    return read_png(output)


# ---- Checks ---------------------------------------------------------------------

def check_svg(svg, directory):
    """Returns the faults of one SVG: malformed, not SVG, unrenderable, or blank."""
    try:
        root = ElementTree.parse(svg).getroot()
    except ElementTree.ParseError as error:
        return [f"{svg.name} is not well-formed XML: {error}"]
    if root.tag != SVG_ROOT:
        return [f"{svg.name} has root element {root.tag}, not an SVG one"]
    try:
        _, _, rows = render(svg, RENDER_SIZE, directory)
    except (subprocess.CalledProcessError, ValueError) as error:
        return [f"{svg.name} does not render: {error}"]
    if not any(row[x] for row in rows for x in range(3, len(row), 4)):
        return [f"{svg.name} renders to a fully transparent {RENDER_SIZE}-pixel image"]
    return []


def check_pixel_drawn(png, directory):
    """Returns the faults of one degreeswapper-N.png: wrong size, or pixels
    that stray from its source SVG rendered at N."""
    size = int(re.fullmatch(r".*-(\d+)", png.stem).group(1))
    width, height, rows = read_png(png)
    if (width, height) != (size, size):
        return [f"{png.name} is {width}x{height}, not {size}x{size}"]
    source = png.with_suffix(".svg")
    if not source.exists():
        return [f"{png.name} has no source {source.name}"]
    _, _, expected = render(source, size, directory)
    strays = [(x // 4, y) for y in range(size) for x in range(size * 4)
              if abs(rows[y][x] - expected[y][x]) > CHANNEL_TOLERANCE]
    if strays:
        return [f"{png.name} differs from {source.name} at pixels {sorted(set(strays))[:8]}"
                " (render it again with rsvg-convert)"]
    return []


def main():
    icon_directory = pathlib.Path(sys.argv[1])
    svgs = sorted(icon_directory.glob("*.svg"))
    pngs = sorted(icon_directory.glob("*-[0-9]*.png"))
    faults = [] if svgs else [f"no SVG in {icon_directory}"]
    with tempfile.TemporaryDirectory() as directory:
        for svg in svgs:
            faults += check_svg(svg, directory)
        for png in pngs:
            faults += check_pixel_drawn(png, directory)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
