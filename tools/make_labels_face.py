#!/usr/bin/env python3
"""Makes the outlines the browser build draws the glyphs' labels with, and their licence.

The page carries the letters it draws the labels in, so that a label looks the same
whatever fonts the machine has and in every browser: the outlines of the letters the
labels use (read from the glyphs' source, entities/name.cpp), taken from a freely
licensed font (Liberation Sans, from Debian's fonts-liberation2, under the SIL Open
Font License 1.1) and drawn by the canvas as paths, not through the browser's text
layout, whose hinting and rounding of advances differ from engine to engine. They are
made for one size, the one at which the capitals are 8 px tall, with the baseline on a
pixel's edge, so that the capitals cover whole rows in every engine. The licence
reserves the font's name, so this face of it is named "Glimwax Labels". The build
(platform/CMakeLists.txt) runs it:

    python3 tools/make_labels_face.py --font FONT.ttf --copyright COPYRIGHT \\
        --labels entities/name.cpp --source OUT.cpp --face OUT.bin --licence OUT.txt

--source is a C++ file defining the outlines' bytes for the canvas code (platform/
gdi_canvas.cpp), --face the same bytes alone, --licence the licence text for the
package (FONT-LICENSE.txt): what the face is, the font's copyright and the licence
itself, taken from the Debian copyright file of the font's package (COPYRIGHT). The
same inputs give the same bytes on every run.

The bytes, letter after letter: the letter (one byte, its character code), its advance
(two bytes, little-endian, in 1/1024 px), its number of points (one byte), then the
points' kinds, one byte each (START of an outline, LINE to the point, CURVE: a quadratic
curve's control point, the point after it being where the curve ends), their x and
their y: each point's x in 1/16 px from X_ZERO, y likewise from Y_ZERO and downwards
from the baseline, given as its step from the point before (the first from 0), modulo
256. Each outline ends back at its start. In steps, kinds apart, the bytes deflate to
two thirds of what points in turn do.

It needs Python 3 with fontTools (Debian's python3-fonttools).
"""

import argparse
import os
import re
import sys

try:
    from fontTools.ttLib import TTFont
except ImportError:
    sys.exit("make_labels_face: fontTools is missing: scripts/setup installs python3-fonttools")

FAMILY = "Glimwax Labels"
# How tall the capitals are drawn, in CSS px: the size of the face follows from it.
CAP_PIXELS = 8
# The points' kinds, and where a point's coordinates count from, in 1/16 px.
START, LINE, CURVE = 0, 1, 2
STEPS = 16
X_ZERO = 16
Y_ZERO = 160


def fail(message):
    sys.exit("make_labels_face: " + message)


def read(path):
    with open(path, encoding="utf-8") as source:
        return source.read()


def label_letters(path):
    labels = re.findall(r'GLYPH_TEXT\("([^"]*)"\)', read(path))
    if not labels:
        fail("%s defines no GLYPH_TEXT label" % path)
    return labels, sorted(set("".join(labels)))


def licence_of(copyright_path):
    """(copyright lines, licence text) of the SIL-OFL-1.1 font in a Debian copyright file."""
    stanzas = re.split(r"\n\s*\n", read(copyright_path))

    def field(stanza, name):
        match = re.search(r"^%s:[ \t]*(.*(?:\n[ \t].*)*)" % name, stanza, re.M)
        if not match:
            return None
        lines = [line.strip() for line in match.group(1).split("\n")]
        return ["" if line == "." else line for line in lines]

    holders = None
    text = None
    for stanza in stanzas:
        licence = field(stanza, "License")
        if not licence or not licence[0].startswith("SIL-OFL-1.1"):
            continue
        if field(stanza, "Files") is not None and holders is None:
            holders = [line for line in field(stanza, "Copyright") or [] if line]
        if len(licence) > 1:
            text = licence[1:]
    if not holders or not text:
        fail("%s names no font under SIL-OFL-1.1 with its copyright and text" % copyright_path)
    return holders, "\n".join(text).strip("\n")


def em_pixels(font):
    """The em in CSS px at which the capitals are CAP_PIXELS tall."""
    cap = font["OS/2"].sCapHeight
    if cap <= 0:
        fail("the font gives no capital height")
    return CAP_PIXELS * font["head"].unitsPerEm / cap


def outline_points(coordinates, ends, flags, scale):
    """One letter's outlines as (kind, x, y) in px, y downwards: each outline from an
    on-curve point, every curve's end given, back to its start."""
    points = []
    first = 0
    for last in ends:
        contour = [(x * scale, -y * scale, bool(flag & 1))
                   for (x, y), flag in zip(coordinates[first:last + 1], flags[first:last + 1])]
        first = last + 1
        # TrueType leaves out the on-curve point midway between two control points.
        full = []
        for at, point in enumerate(contour):
            before = contour[at - 1]
            if not point[2] and not before[2]:
                full.append(((before[0] + point[0]) / 2, (before[1] + point[1]) / 2, True))
            full.append(point)
        start = next(at for at, point in enumerate(full) if point[2])
        full = full[start:] + full[:start] + [full[start]]
        points.append((START, full[0][0], full[0][1]))
        for x, y, on in full[1:]:
            points.append((LINE if on else CURVE, x, y))
    return points


def outlines(font_path, letters):
    """The letters' outlines and advances as the page reads them, the em in px, and the
    font's names, ascent and descent (in px)."""
    font = TTFont(font_path)
    original = {record.nameID: record.toUnicode() for record in font["name"].names
                if record.platformID == 3}
    if "glyf" not in font:
        fail("%s is not a TrueType font" % font_path)
    em = em_pixels(font)
    scale = em / font["head"].unitsPerEm
    glyphs = font.getGlyphSet()
    cmap = font.getBestCmap()
    table = bytearray()
    for letter in letters:
        if ord(letter) > 255 or ord(letter) not in cmap:
            fail("the font has no letter %r, or it is beyond one byte" % letter)
        name = cmap[ord(letter)]
        coordinates, ends, flags = font["glyf"][name].getCoordinates(font["glyf"])
        points = outline_points(list(coordinates), ends, flags, scale)
        advance = round(font["hmtx"][name][0] * scale * 1024)
        if len(points) > 255 or advance > 0xFFFF:
            fail("the letter %r has more points or a wider advance than its bytes hold" % letter)
        table += bytes([ord(letter), advance & 0xFF, advance >> 8, len(points)])
        kinds, xs, ys = bytearray(), bytearray(), bytearray()
        was = (0, 0)
        for kind, x, y in points:
            at = (round(x * STEPS) + X_ZERO, round(y * STEPS) + Y_ZERO)
            if not all(0 <= value <= 255 for value in at):
                fail("the letter %r reaches beyond what its points' bytes hold" % letter)
            kinds.append(kind)
            xs.append((at[0] - was[0]) % 256)
            ys.append((at[1] - was[1]) % 256)
            was = at
        table += kinds + xs + ys
    ascent, descent = font["hhea"].ascent * scale, -font["hhea"].descent * scale
    return bytes(table), original, em, ascent, descent


def cpp_source(table, ascent, descent):
    lines = [
        "// Written by tools/make_labels_face.py: the outlines the labels are drawn with,",
        "// at the size at which the capitals are %d px tall, and the face's ascent and" % CAP_PIXELS,
        "// descent there (px).",
        "#include <cstddef>",
        "",
        "namespace platform {",
        "",
        "extern const unsigned char labelsFace[];",
        "extern const std::size_t labelsFaceSize;",
        "extern const int labelsFaceCapitals;",
        "extern const double labelsFaceAscent;",
        "extern const double labelsFaceDescent;",
        "",
        "const int labelsFaceCapitals = %d;" % CAP_PIXELS,
        "const double labelsFaceAscent = %r;" % ascent,
        "const double labelsFaceDescent = %r;" % descent,
        "const unsigned char labelsFace[] = {",
    ]
    for at in range(0, len(table), 16):
        lines.append("    " + ", ".join("%d" % b for b in table[at : at + 16]) + ",")
    lines += [
        "};",
        "const std::size_t labelsFaceSize = sizeof labelsFace;",
        "",
        "}  // namespace platform",
        "",
    ]
    return "\n".join(lines)


def licence_text(labels, original, holders, text):
    source = "%s %s" % (original.get(4, "?"), original.get(5, "").replace("Version ", ""))
    return "\n".join(
        [
            'The glyphs\' labels in glimwax.html are drawn in a face the page carries,',
            '"%s": the outlines of the letters of the labels (%s)' % (FAMILY, ", ".join(labels)),
            "taken from %s, without its hinting and layout tables, and renamed" % source,
            "as the licence asks of a modified version. The face is under the licence of",
            "the font it comes from, below; Glimwax itself is under the licence in",
            "LICENSE.txt.",
            "",
        ]
        + holders
        + ["", text, ""]
    )


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("font", "copyright", "labels", "source", "face", "licence"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()

    labels, letters = label_letters(args.labels)
    holders, text = licence_of(args.copyright)
    table, original, _, ascent, descent = outlines(args.font, letters)
    with open(args.face, "wb") as out:
        out.write(table)
    with open(args.source, "w", encoding="utf-8", newline="\n") as out:
        out.write(cpp_source(table, ascent, descent))
    # A text of the package: CRLF line ends, as Notepad wants them.
    os.makedirs(os.path.dirname(os.path.abspath(args.licence)), exist_ok=True)
    with open(args.licence, "w", encoding="utf-8", newline="\r\n") as out:
        out.write(licence_text(labels, original, holders, text))


if __name__ == "__main__":
    main()
