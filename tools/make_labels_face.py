#!/usr/bin/env python3
"""Makes the face the browser build draws the glyphs' labels in, and its licence.

The page carries the face it draws the labels in, so that a label looks the same
whatever fonts the machine has and in every browser. The face is a subset of a freely
licensed font (Liberation Sans, from Debian's fonts-liberation2, under the SIL Open
Font License 1.1): only the letters the labels use, read from the glyphs' source
(entities/name.cpp), with no hinting programs and no kerning or other layout tables
(which each browser applies by its own rules). It is drawn at one size, the one at
which its capitals are 8 px tall, with its baseline on a pixel's edge, so that they
cover whole rows in every engine. The licence reserves the name "Liberation", so the subset is renamed
"Glimwax Labels". The build (platform/CMakeLists.txt) runs it:

    python3 tools/make_labels_face.py --font FONT.ttf --copyright COPYRIGHT \\
        --labels entities/name.cpp --source OUT.cpp --face OUT.woff2 --licence OUT.txt

--source is a C++ file defining the face's bytes (WOFF2) for the canvas code (platform/
gdi_canvas.cpp), --face the same bytes as a font file, --licence the licence text for
the package (FONT-LICENSE.txt): what the face is, the font's copyright and the licence
itself, taken from the Debian copyright file of the font's package (COPYRIGHT). The same inputs give the
same bytes on every run: the font's dates are pinned to its source's.

It needs Python 3 with fontTools and its Brotli (Debian's python3-fonttools).
"""

import argparse
import io
import os
import re
import sys

try:
    from fontTools import subset
    from fontTools.ttLib import TTFont
except ImportError:
    sys.exit("make_labels_face: fontTools is missing: scripts/setup installs python3-fonttools")

FAMILY = "Glimwax Labels"
# The postscript name: no spaces.
POSTSCRIPT = "GlimwaxLabels-Regular"
# How tall the capitals are drawn, in CSS px: the size of the face follows from it.
CAP_PIXELS = 8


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


def subset_face(font_path, letters):
    font = TTFont(font_path)
    original = {record.nameID: record.toUnicode() for record in font["name"].names
                if record.platformID == 3}
    options = subset.Options()
    options.layout_features = []
    options.hinting = False
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]
    options.notdef_outline = True
    options.drop_tables += ["FFTM", "GDEF", "GPOS", "GSUB", "kern", "gasp"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="".join(letters))
    subsetter.subset(font)

    # The reserved name is the original's: the subset is a face of its own.
    version = original.get(5, "").replace("Version ", "")
    names = font["name"]
    names.names = [record for record in names.names if record.nameID in (0, 5, 13, 14)]
    for name_id, value in (
        (1, FAMILY),
        (2, "Regular"),
        (3, "%s %s" % (FAMILY, version)),
        (4, FAMILY),
        (6, POSTSCRIPT),
    ):
        names.setName(value, name_id, 3, 1, 0x409)
    if "glyf" not in font:
        fail("%s is not a TrueType font" % font_path)
    em = em_pixels(font)
    # WOFF2, which every current browser reads: the smallest of the forms, by a third.
    font.flavor = "woff2"
    buffer = io.BytesIO()
    # Dates as the source font has them: fontTools would write the time of the run into
    # "modified", and the face would differ from build to build.
    font.recalcTimestamp = False
    font.save(buffer, reorderTables=True)
    return buffer.getvalue(), original, em


def cpp_source(face, em):
    lines = [
        "// Written by tools/make_labels_face.py: the face the labels are drawn in (WOFF2),",
        "// and its size in CSS px, at which the capitals are %d px tall." % CAP_PIXELS,
        "#include <cstddef>",
        "",
        "namespace platform {",
        "",
        "extern const unsigned char labelsFace[];",
        "extern const std::size_t labelsFaceSize;",
        "extern const double labelsFaceEm;",
        "extern const int labelsFaceCapitals;",
        "",
        "const double labelsFaceEm = %r;" % em,
        "const int labelsFaceCapitals = %d;" % CAP_PIXELS,
        "alignas(4) const unsigned char labelsFace[] = {",
    ]
    for at in range(0, len(face), 16):
        lines.append("    " + ", ".join("%d" % b for b in face[at : at + 16]) + ",")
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
            '"%s": the letters of the labels (%s)' % (FAMILY, ", ".join(labels)),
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
    face, original, em = subset_face(args.font, letters)
    with open(args.face, "wb") as out:
        out.write(face)
    with open(args.source, "w", encoding="utf-8", newline="\n") as out:
        out.write(cpp_source(face, em))
    # A text of the package: CRLF line ends, as Notepad wants them.
    os.makedirs(os.path.dirname(os.path.abspath(args.licence)), exist_ok=True)
    with open(args.licence, "w", encoding="utf-8", newline="\r\n") as out:
        out.write(licence_text(labels, original, holders, text))


if __name__ == "__main__":
    main()
