#!/usr/bin/env python3
"""Checks the face the page draws its labels in (tools/make_labels_face.py) as its licence
asks and as the page needs it: named "Glimwax Labels" and nowhere by the font's Reserved
Font Name, the font's copyright and licence kept in it, the licence's text in the
package's FONT-LICENSE.txt, only the letters of the labels in it, with the original's
shapes and advances, and the same bytes from further runs of the tool, whatever the time.

    check_labels_face.py --python PYTHON --source REPO_ROOT --face FACE.woff2
                         --licence FONT-LICENSE.txt --font FONT.ttf --copyright COPYRIGHT

Run with a Python that has fontTools. Exits non-zero, naming each fault."""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

from fontTools.ttLib import TTFont

FAMILY = "Glimwax Labels"
# The names that carry the font's copyright and licence, kept as they are; every other
# name of the face (family, full name, postscript name, version...) is the face's own.
KEPT_NAMES = (0, 13, 14)
# Two times far apart (2001 and 2033), as the clock of a second and a third run.
CLOCKS = (1000000000, 2000000000)


def main():
    parser = argparse.ArgumentParser()
    for option in ("python", "source", "face", "licence", "font", "copyright"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    faults = []

    face = TTFont(args.face)
    original = TTFont(args.font)
    # Windows' names (platform 3), which browsers read.
    names = {r.nameID: r.toUnicode() for r in face["name"].names if r.platformID == 3}
    original_names = {r.nameID: r.toUnicode() for r in original["name"].names
                      if r.platformID == 3}
    # "with Reserved Font Name Liberation", "with Reserved Font Arimo, Tinos and Cousine"
    reserved = [original_names[1]]
    notices = [line for line in open(args.copyright) if "copyright" in line.lower()]
    for names_given in re.findall(r"Reserved Font(?: Names?)? ([^.\n]+)", "".join(notices)):
        reserved += [word for word in re.split(r",\s*|\s+and\s+", names_given.strip()) if word]
    if names.get(1) != FAMILY or names.get(4) != FAMILY:
        faults.append(f"the face is named {names.get(1)!r} / {names.get(4)!r}, not {FAMILY!r}")
    for record in face["name"].names:
        if record.nameID in KEPT_NAMES:
            continue
        for word in reserved:
            if word.lower() in record.toUnicode().lower():
                faults.append(f"name {record.nameID} of the face, {record.toUnicode()!r}, "
                              f"uses the reserved name {word!r}")
    for name_id in KEPT_NAMES:
        if names.get(name_id) != original_names.get(name_id):
            faults.append(f"name {name_id} (copyright, licence) is {names.get(name_id)!r}, "
                          f"not the font's {original_names.get(name_id)!r}")

    licence = open(args.licence, "rb").read()
    if b"\r\n" not in licence or licence.replace(b"\r\n", b"").count(b"\n"):
        faults.append("FONT-LICENSE.txt has line ends other than CRLF")
    text = licence.decode("utf-8")
    for must in ["SIL OPEN FONT LICENSE Version 1.1", "Reserved Font Name", FAMILY,
                 "Copyright (c) 2012 Red Hat, Inc."]:
        if must not in text:
            faults.append(f"FONT-LICENSE.txt does not say {must!r}")

    labels = re.findall(r'GLYPH_TEXT\("([^"]*)"\)', open(os.path.join(args.source,
                                                                   "entities/name.cpp")).read())
    letters = set("".join(labels))
    mapped = {chr(code) for code in face.getBestCmap()}
    if mapped != letters:
        faults.append(f"the face maps {''.join(sorted(mapped))}, not the labels' letters "
                      f"{''.join(sorted(letters))}")
    for letter in sorted(letters & mapped):
        mine = face.getBestCmap()[ord(letter)]
        theirs = original.getBestCmap()[ord(letter)]
        if face["hmtx"][mine] != original["hmtx"][theirs]:
            faults.append(f"{letter}: advance and side bearing {face['hmtx'][mine]}, "
                          f"the font's {original['hmtx'][theirs]}")
        ours = face["glyf"][mine].getCoordinates(face["glyf"])[0]
        source = original["glyf"][theirs].getCoordinates(original["glyf"])[0]
        if list(ours) != list(source):
            faults.append(f"{letter}: another outline than the font's")
    if (face["head"].created, face["head"].modified) != (original["head"].created, original["head"].modified):
        faults.append("the face carries a date of its own, not the font's")

    # The tool again, into a folder of its own, twice, with the clock that fontTools reads
    # for a font's "modified" date (SOURCE_DATE_EPOCH) set to two far apart times: a date
    # taken from the run would differ between them, and from the build's.
    for epoch in CLOCKS:
        with tempfile.TemporaryDirectory() as folder:
            again = os.path.join(folder, "face.woff2")
            subprocess.run([args.python, os.path.join(args.source, "tools/make_labels_face.py"),
                            "--font", args.font, "--copyright", args.copyright,
                            "--labels", os.path.join(args.source, "entities/name.cpp"),
                            "--source", os.path.join(folder, "face.cpp"), "--face", again,
                            "--licence", os.path.join(folder, "licence.txt")],
                           check=True, env=dict(os.environ, SOURCE_DATE_EPOCH=str(epoch)))
            when = time.strftime("%Y-%m-%d", time.gmtime(epoch))
            if open(again, "rb").read() != open(args.face, "rb").read():
                faults.append(f"a run of tools/make_labels_face.py on {when} makes other "
                              "bytes than the build's")
            if open(os.path.join(folder, "licence.txt"), "rb").read() != licence:
                faults.append(f"a run of tools/make_labels_face.py on {when} makes another "
                              "licence than the build's")

    for fault in faults:
        print("labels' face: " + fault, file=sys.stderr)
    if not faults:
        print(f"labels' face: {FAMILY}, {len(mapped)} letters, {os.path.getsize(args.face)} "
              "bytes, the font's copyright and licence kept; the same from runs at other times")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
