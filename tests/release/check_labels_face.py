#!/usr/bin/env python3
"""Checks the face the page draws its labels with (tools/make_labels_face.py) as its
licence asks and as the page needs it: named "Glimwax Labels", the font's copyright and
licence in the package's FONT-LICENSE.txt, only the letters of the labels in it, each
with the font's own outline and advance at the size whose capitals are 8 px tall, and
the same bytes from further runs of the tool, whatever the time.

    check_labels_face.py --python PYTHON --source REPO_ROOT --face FACE.bin
                         --licence FONT-LICENSE.txt --font FONT.ttf --copyright COPYRIGHT

Run with a Python that has fontTools. Exits non-zero, naming each fault."""

import argparse
import datetime
import os
import re
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

FAMILY = "Glimwax Labels"
CAP_PIXELS = 8
# Two times far apart (2001 and 2033), as the clock of a second and a third run.
CLOCKS = (1000000000, 2000000000)
# The points are kept in 1/16 px: each within half a step of the font's.
SLACK = 1 / 32 + 1e-9


def read_face(data):
    """{letter: (advance in px, [(kind, x, y) in px, y downwards])} from the face's bytes,
    or a fault."""
    letters = {}
    at = 0
    while at < len(data):
        if at + 4 > len(data):
            return "the face's bytes end inside a letter's head"
        letter, count = chr(data[at]), data[at + 3]
        advance = (data[at + 1] | data[at + 2] << 8) / 1024
        body = data[at + 4:at + 4 + 3 * count]
        if len(body) != 3 * count:
            return f"the face's bytes end inside {letter!r}'s points"
        x = y = 0
        points = []
        for i in range(count):
            x = (x + body[count + i]) % 256
            y = (y + body[2 * count + i]) % 256
            points.append((body[i], (x - 16) / 16, (y - 160) / 16))
        letters[letter] = (advance, points)
        at += 4 + 3 * count
    return letters


def font_outlines(font, letter, scale):
    """The font's outlines of a letter, in px with y downwards: [[(x, y, on curve)]]."""
    glyf = font["glyf"]
    coordinates, ends, flags = glyf[font.getBestCmap()[ord(letter)]].getCoordinates(glyf)
    contours, first = [], 0
    for last in ends:
        contours.append([(x * scale, -y * scale, bool(f & 1))
                         for (x, y), f in zip(coordinates[first:last + 1], flags[first:last + 1])])
        first = last + 1
    return contours


def shape_faults(letter, points, contours):
    """How the face's outlines of a letter differ from the font's: the same outlines, each
    from an on-curve point back to it, every on-curve point and control point the font's
    in its order, and no other point but those TrueType leaves out between two control
    points."""
    ours, current = [], None
    for kind, x, y in points:
        if kind == 0:
            current = []
            ours.append(current)
        if current is None or kind not in (0, 1, 2):
            return [f"{letter}: a point of kind {kind} where an outline should start"]
        current.append((x, y, kind != 2))
    if len(ours) != len(contours):
        return [f"{letter}: {len(ours)} outlines, the font's letter has {len(contours)}"]
    faults = []
    near = lambda a, b: abs(a[0] - b[0]) <= SLACK and abs(a[1] - b[1]) <= SLACK
    for number, (mine, theirs) in enumerate(zip(ours, contours)):
        if not mine[0][2] or not near(mine[0], mine[-1]):
            faults.append(f"{letter}: outline {number} does not start on the curve and end where it starts")
            continue
        # The font's points with the left-out ones put in, from the first on-curve point.
        full = []
        for i, point in enumerate(theirs):
            before = theirs[i - 1]
            if not point[2] and not before[2]:
                full.append(((before[0] + point[0]) / 2, (before[1] + point[1]) / 2, True))
            full.append(point)
        start = next((i for i, p in enumerate(full) if p[2]), None)
        expected = full[start:] + full[:start] + [full[start]] if start is not None else []
        if len(mine) != len(expected) or not all(
                near(a, b) and a[2] == b[2] for a, b in zip(mine, expected)):
            faults.append(f"{letter}: outline {number} is not the font's")
    return faults


def main():
    parser = argparse.ArgumentParser()
    for option in ("python", "source", "face", "licence", "font", "copyright"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    faults = []

    data = open(args.face, "rb").read()
    face = read_face(data)
    original = TTFont(args.font)
    scale = CAP_PIXELS / original["OS/2"].sCapHeight
    labels = re.findall(r'GLYPH_TEXT\("([^"]*)"\)', open(os.path.join(args.source,
                                                                   "entities/name.cpp")).read())
    letters = set("".join(labels))
    if isinstance(face, str):
        faults.append(face)
        face = {}
    if set(face) != letters:
        faults.append(f"the face has {''.join(sorted(face))}, not the labels' letters "
                      f"{''.join(sorted(letters))}")
    for letter in sorted(letters & set(face)):
        advance, points = face[letter]
        theirs = original["hmtx"][original.getBestCmap()[ord(letter)]][0] * scale
        if abs(advance - theirs) > 1 / 2048:
            faults.append(f"{letter}: advance {advance:.4f} px, the font's {theirs:.4f}")
        faults += shape_faults(letter, points, font_outlines(original, letter, scale))

    licence = open(args.licence, "rb").read()
    if b"\r\n" not in licence or licence.replace(b"\r\n", b"").count(b"\n"):
        faults.append("FONT-LICENSE.txt has line ends other than CRLF")
    text = licence.decode("utf-8")
    for must in ["SIL OPEN FONT LICENSE Version 1.1", "Reserved Font Name", FAMILY,
                 "Copyright (c) 2012 Red Hat, Inc."]:
        if must not in text:
            faults.append(f"FONT-LICENSE.txt does not say {must!r}")

    # The tool again, into a folder of its own, twice, with the clock that tools read for
    # a build's date (SOURCE_DATE_EPOCH) set to two far apart times: anything taken from
    # the run would differ between them, and from the build's.
    for epoch in CLOCKS:
        with tempfile.TemporaryDirectory() as folder:
            again = os.path.join(folder, "face.bin")
            subprocess.run([args.python, os.path.join(args.source, "tools/make_labels_face.py"),
                            "--font", args.font, "--copyright", args.copyright,
                            "--labels", os.path.join(args.source, "entities/name.cpp"),
                            "--source", os.path.join(folder, "face.cpp"), "--face", again,
                            "--licence", os.path.join(folder, "licence.txt")],
                           check=True, env=dict(os.environ, SOURCE_DATE_EPOCH=str(epoch)))
            when = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).date()
            if open(again, "rb").read() != open(args.face, "rb").read():
                faults.append(f"a run of tools/make_labels_face.py on {when} makes other "
                              "bytes than the build's")
            if open(os.path.join(folder, "licence.txt"), "rb").read() != licence:
                faults.append(f"a run of tools/make_labels_face.py on {when} makes another "
                              "licence than the build's")

    for fault in faults:
        print("labels' face: " + fault, file=sys.stderr)
    if not faults:
        print(f"labels' face: {FAMILY}, {len(face)} letters, {len(data)} bytes, the font's "
              "outlines and advances, its copyright and licence kept; the same from runs at "
              "other times")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
