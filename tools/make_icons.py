#!/usr/bin/env python3
"""Draws the Glimwax icon and writes its nine images and its group directory into app/res.

Rerun it after changing the picture, from the repository root:

    python3 tools/make_icons.py                 # writes the images and the directory
    python3 tools/make_icons.py --preview DIR   # also writes each image as a PNG into DIR
    python3 tools/make_icons.py --check         # fails if the files differ from a new run

Python 3 and its standard library are all it needs. The output is the same on every
run, so the committed files only change when this file does; the Windows build's tests
run --check (which compares the PNG images decompressed, so that another zlib's choice
of encoding does not count as a change).

The picture is a Brimto, the glyph that carries the ray fan: the six-sided outline,
filled and edged in black, with a fan of spokes around it. The nine images: 256 x 256
(PNG), 48, 32 and 16 at 8 bits per pixel with a 256-colour palette, and 256 x 256 (PNG),
64, 48, 32 and 16 at 32 bits per pixel with alpha. The PNG images are written by hand
with zlib; the others are device-independent bitmaps with an AND mask, as icons hold
them (the header, the colours, the colour rows, the mask; no file header).

The resource script stores each image once, as icon image (RT_ICON) number 1 to 9 in
the order below, and both icon groups (RT_GROUP_ICON) as the same directory,
icon-group.bin, which lists all nine by number. An ICON statement per group would store
every image a second time.
"""

import math
import os
import struct
import sys
import zlib

FILL = (0, 158, 178)  # the glyph's fill: a clear teal
EDGE = (0, 0, 0)  # every glyph is edged in black
SPOKE = (255, 176, 0)  # the fan: a warm amber

# The Brimto outline in its own units, x right and y down: a flat left side and a
# blunt point to the right.
BRIMTO = [(-10, -10), (0, -10), (10, -5), (10, 5), (0, 10), (-10, 10)]

# (size, bits per pixel, stored as PNG), in the order the files list them.
IMAGES = [
    (256, 8, True),
    (48, 8, False),
    (32, 8, False),
    (16, 8, False),
    (256, 32, True),
    (64, 32, False),
    (48, 32, False),
    (32, 32, False),
    (16, 32, False),
]

SUPERSAMPLE = 8  # sub-rows per pixel row; spans are exact along a row


def layout(size):
    """The picture's measures in pixels for one image size.

    Small sizes get whole-pixel measures, fewer and wider spokes, so that they stay
    crisp instead of turning into a blur.
    """
    if size <= 16:
        return dict(half=4.0, edge=1.0, spokes=8, inner=6.0, outer=8.0, width=2.0)
    if size <= 32:
        return dict(half=7.0, edge=2.0, spokes=12, inner=10.0, outer=15.8, width=2.0)
    return dict(
        half=round(size * 0.21),
        edge=max(2.0, round(size * 0.035)),
        spokes=16,
        inner=size * 0.315,
        outer=size * 0.49,
        width=max(2.5, size * 0.04),
    )


def coverage(size, polygon):
    """Fraction of each pixel that a polygon covers (even-odd rule), row by row."""
    cover = [0.0] * (size * size)
    edges = list(zip(polygon, polygon[1:] + polygon[:1]))
    weight = 1.0 / SUPERSAMPLE
    for row in range(size):
        base = row * size
        for sub in range(SUPERSAMPLE):
            y = row + (sub + 0.5) / SUPERSAMPLE
            crossings = []
            for (x0, y0), (x1, y1) in edges:
                if (y0 <= y < y1) or (y1 <= y < y0):
                    crossings.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
            crossings.sort()
            for left, right in zip(crossings[0::2], crossings[1::2]):
                left, right = max(left, 0.0), min(right, float(size))
                if right <= left:
                    continue
                first, last = int(left), min(int(right), size - 1)
                if first == last:
                    cover[base + first] += (right - left) * weight
                    continue
                cover[base + first] += (first + 1 - left) * weight
                for column in range(first + 1, last):
                    cover[base + column] += weight
                cover[base + last] += (right - last) * weight
    return [min(c, 1.0) for c in cover]


def inset(polygon, distance):
    """The convex polygon moved inwards by distance along every edge's normal."""
    count = len(polygon)
    area = sum(
        polygon[i][0] * polygon[(i + 1) % count][1] - polygon[(i + 1) % count][0] * polygon[i][1]
        for i in range(count)
    )
    side = 1.0 if area > 0 else -1.0
    lines = []
    for i in range(count):
        (x0, y0), (x1, y1) = polygon[i], polygon[(i + 1) % count]
        length = math.hypot(x1 - x0, y1 - y0)
        nx, ny = -(y1 - y0) / length * side, (x1 - x0) / length * side
        lines.append(((x0 + nx * distance, y0 + ny * distance), (x1 - x0, y1 - y0)))
    result = []
    for i in range(count):
        (px, py), (dx, dy) = lines[i - 1]
        (qx, qy), (ex, ey) = lines[i]
        denominator = dx * ey - dy * ex
        t = ((qx - px) * ey - (qy - py) * ex) / denominator
        result.append((px + t * dx, py + t * dy))
    return result


def draw(size):
    """The picture as straight (not premultiplied) RGBA rows, top row first."""
    m = layout(size)
    centre = size / 2.0
    layers = []
    step = 2.0 * math.pi / m["spokes"]
    for k in range(m["spokes"]):
        angle = k * step
        c, s = math.cos(angle), math.sin(angle)
        w = m["width"] / 2.0
        quad = [
            (centre + c * m["inner"] - s * w, centre + s * m["inner"] + c * w),
            (centre + c * m["outer"] - s * w, centre + s * m["outer"] + c * w),
            (centre + c * m["outer"] + s * w, centre + s * m["outer"] - c * w),
            (centre + c * m["inner"] + s * w, centre + s * m["inner"] - c * w),
        ]
        layers.append((SPOKE, coverage(size, quad)))
    scale = m["half"] / 10.0
    outline = [(centre + x * scale, centre + y * scale) for x, y in BRIMTO]
    layers.append((EDGE, coverage(size, outline)))
    layers.append((FILL, coverage(size, inset(outline, m["edge"]))))

    pixels = []
    for i in range(size * size):
        r = g = b = a = 0.0  # premultiplied while compositing
        for colour, cover in layers:
            alpha = cover[i]
            if alpha <= 0.0:
                continue
            r = colour[0] * alpha + r * (1.0 - alpha)
            g = colour[1] * alpha + g * (1.0 - alpha)
            b = colour[2] * alpha + b * (1.0 - alpha)
            a = alpha + a * (1.0 - alpha)
        if a <= 0.0:
            pixels.append((0, 0, 0, 0))
        else:
            pixels.append(
                (round(r / a), round(g / a), round(b / a), min(255, round(a * 255.0)))
            )
    return [pixels[row * size : (row + 1) * size] for row in range(size)]


# --- 8 bits per pixel: a palette of at most 256 colours and one bit of transparency.


def palette_of(rows):
    """Median cut over the opaque pixels' colours, padded to 256 entries."""
    counts = {}
    for row in rows:
        for r, g, b, a in row:
            if a >= 128:
                counts[(r, g, b)] = counts.get((r, g, b), 0) + 1
    boxes = [sorted(counts)]
    while len(boxes) < 255:
        spread = []
        for box in boxes:
            if len(box) < 2:
                spread.append((-1, 0))
                continue
            ranges = [max(c[k] for c in box) - min(c[k] for c in box) for k in range(3)]
            spread.append((max(ranges), ranges.index(max(ranges))))
        widest = max(range(len(boxes)), key=lambda i: spread[i][0])
        if spread[widest][0] <= 0:
            break
        channel = spread[widest][1]
        box = sorted(boxes[widest], key=lambda c: (c[channel], c))
        boxes[widest : widest + 1] = [box[: len(box) // 2], box[len(box) // 2 :]]
    palette = [(0, 0, 0)]  # entry 0: what the transparent pixels hold
    for box in boxes:
        total = sum(counts[c] for c in box)
        palette.append(
            tuple(round(sum(c[k] * counts[c] for c in box) / total) for k in range(3))
        )
    return palette + [(0, 0, 0)] * (256 - len(palette))


def indexed(rows, palette):
    """Each pixel's nearest palette entry; transparent pixels take entry 0."""
    cache = {}
    result = []
    for row in rows:
        line = []
        for r, g, b, a in row:
            if a < 128:
                line.append(0)
                continue
            key = (r, g, b)
            if key not in cache:
                cache[key] = min(
                    range(1, 256),
                    key=lambda i: (palette[i][0] - r) ** 2
                    + (palette[i][1] - g) ** 2
                    + (palette[i][2] - b) ** 2,
                )
            line.append(cache[key])
        result.append(line)
    return result


# --- PNG, written by hand.


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(rows, bits):
    size = len(rows)
    if bits == 32:
        header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # RGBA, 8 bits each
        raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)
        extra = b""
    else:
        palette = palette_of(rows)
        header = struct.pack(">IIBBBBB", size, size, 8, 3, 0, 0, 0)  # 8-bit palette
        raw = b"".join(b"\0" + bytes(row) for row in indexed(rows, palette))
        extra = png_chunk(b"PLTE", bytes(v for colour in palette for v in colour))
        extra += png_chunk(b"tRNS", b"\0")  # entry 0 is transparent, all others opaque
    return (
        b"\x89PNG\r\n\x1a\n"
        + png_chunk(b"IHDR", header)
        + extra
        + png_chunk(b"IDAT", zlib.compress(raw, 9))
        + png_chunk(b"IEND", b"")
    )


# --- Device-independent bitmaps as icons hold them: the colour rows, then the mask.


def mask_rows(rows):
    """The AND mask, bottom row first: a set bit lets the background through."""
    size = len(rows)
    stride = ((size + 31) // 32) * 4
    data = b""
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        data += bytes(bits)
    return data


def dib(rows, bits):
    size = len(rows)
    if bits == 32:
        colours = b""
        # Straight (not premultiplied) alpha, bottom row first, as BGRA.
        pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    else:
        palette = palette_of(rows)
        colours = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
        stride = (size + 3) // 4 * 4
        pixels = b"".join(
            bytes(line) + bytes(stride - size) for line in reversed(indexed(rows, palette))
        )
    mask = mask_rows(rows)
    header = struct.pack(
        "<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, len(pixels) + len(mask), 0, 0, 0, 0
    )
    return header + colours + pixels + mask


def group_directory(images):
    """The icon group's directory: each image's entry, naming it by its number."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    for number, (size, bits, length) in enumerate(images, start=1):
        side = 0 if size == 256 else size  # a byte: 0 stands for 256
        directory += struct.pack("<BBBBHHIH", side, side, 0, 0, 1, bits, length, number)
    return directory


def image_name(size, bits, as_png):
    """The file in app/res that holds one image."""
    return "icon-%d-%d.%s" % (size, bits, "png" if as_png else "dib")


GROUP = "icon-group.bin"


def png_content(image):
    """A PNG image's chunks, with the pixel data decompressed."""
    chunks, pixels, at = [], b"", 8
    while at + 8 <= len(image):
        (length,) = struct.unpack_from(">I", image, at)
        kind, body = image[at + 4 : at + 8], image[at + 8 : at + 8 + length]
        if kind == b"IDAT":
            pixels += body
        else:
            chunks.append((kind, body))
        at += 12 + length
    return chunks, zlib.decompress(pixels)


def same_image(committed, drawn):
    """Whether two images show the same thing: PNGs are compared decompressed."""
    if drawn[:8] == b"\x89PNG\r\n\x1a\n":
        if committed[:8] != drawn[:8]:
            return False
        try:
            return png_content(committed) == png_content(drawn)
        except (zlib.error, struct.error):  # a damaged file
            return False
    return committed == drawn


def main(argv):
    preview = check = None
    if len(argv) == 3 and argv[1] == "--preview":
        preview = argv[2]
    elif len(argv) == 2 and argv[1] == "--check":
        check = True
    elif len(argv) != 1:
        sys.stderr.write(__doc__)
        return 2
    folder = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "app", "res")
    pictures = {}
    files = []  # (name, bytes drawn now)
    entries = []  # (size, bits, length of the image as the build stores it)
    stale = []
    for size, bits, as_png in IMAGES:
        if size not in pictures:
            pictures[size] = draw(size)
        rows = pictures[size]
        data = png(rows, bits) if as_png else dib(rows, bits)
        name = image_name(size, bits, as_png)
        files.append((name, data))
        length = len(data)
        if check:
            # The directory must give the committed image's own length.
            path = os.path.join(folder, name)
            if os.path.exists(path):
                with open(path, "rb") as existing:
                    length = len(existing.read())
        entries.append((size, bits, length))
        if preview:
            os.makedirs(preview, exist_ok=True)
            with open(os.path.join(preview, "icon-%d-%d.png" % (size, bits)), "wb") as out:
                out.write(png(rows, bits))
    files.append((GROUP, group_directory(entries)))
    for name, data in files:
        path = os.path.join(folder, name)
        if check:
            committed = None
            if os.path.exists(path):
                with open(path, "rb") as existing:
                    committed = existing.read()
            if committed is None or not same_image(committed, data):
                stale.append(os.path.join("app", "res", name))
            continue
        with open(path, "wb") as out:
            out.write(data)
    for path in stale:
        sys.stderr.write("%s differs from what tools/make_icons.py draws; rerun it\n" % path)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
