#!/usr/bin/env python3
"""Checks one release ZIP as a user receives it: its name (version, commit, "-dirty"),
exactly its files, the program the build made for its architecture (glimwax.exe, or for
the browser glimwax.html), the texts the build made (TEXTS: README.txt, LICENSE.txt,
BUILDINFO.txt, and for the browser FONT-LICENSE.txt, the licence of the labels' face
the page carries) as CRLF text, the README written for that package's user and its own
program (its own file names, none of another package's inputs or needs, no
placeholder),
BUILDINFO.txt naming the commit of the name and of the checkout and the toolchain, one
timestamp on every entry when SOURCE_DATE_EPOCH is given, and the SHA-256 sum file
beside it, verified by sha256sum itself. The browser's page must be at most 64 KiB and
24 KiB gzipped, and it is unpacked and opened from disk in headless Chromium
(open_page.mjs, beside this file), where a click must release a glyph.

    check_package.py ZIP --exe BUILT_PROGRAM --texts TEXTS --source REPO_ROOT
                     --arch win32|win64|web [--epoch SECONDS]

Exits non-zero, naming each fault, if the package is not what it should be."""

import argparse
import datetime
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

# The machine field of the PE header for each Windows package architecture.
MACHINES = {"win32": 0x014C, "win64": 0x8664}
ARCHES = sorted(MACHINES) + ["web"]

# The page's bounds: what a person fetches, as it is and as a server sends it gzipped.
PAGE_MOST = 64 * 1024
PAGE_MOST_GZIPPED = 24 * 1024


def pe_machine(data):
    if data[:2] != b"MZ" or len(data) < 0x40:
        return None
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    if data[offset:offset + 4] != b"PE\0\0":
        return None
    return struct.unpack_from("<H", data, offset + 4)[0]


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


# What each package's user must be told, and what belongs to the developers' only.
README_MUST_HOLD = {
    "win32": ["glimwax.exe", "Windows Vista", "32-bit", "SSE2", "Get-FileHash", "certutil",
              "left click", "right click", "close box", "F10", "MIT licence", "BUILDINFO.txt"],
    "win64": ["glimwax.exe", "Windows Vista", "64-bit", "Get-FileHash", "certutil",
              "left click", "right click", "close box", "F10", "MIT licence", "BUILDINFO.txt"],
    "web": ["glimwax.html", "double click", "offline", "static host", "sha256sum",
            "Get-FileHash", "left click", "tap", "long press", "two-finger", "crosshair",
            "Insert", "MIT licence", "BUILDINFO.txt"],
}
README_MUST_NOT_HOLD = ["scripts/", "Wine", "ctest", "cmake", "docs/", "`", "](", "<!--",
                        "|---", "## "]

# The page's own inputs: a Windows package that lists them sends its user to keys and
# gestures its program does not have.
PAGE_INPUTS = [r"crosshair", r"arrow keys", r"Insert", r"Delete", r"tap", r"long press",
               r"two-finger", r"Mac", r"Option"]
# What a package's README must not say, with whose it is.
README_MUST_NOT_SAY = {
    "win32": [(word, "the page's own inputs") for word in PAGE_INPUTS],
    "win64": [(word, "the page's own inputs") for word in PAGE_INPUTS]
             + [(r"32-bit", "the 32-bit program"), (r"SSE2", "the 32-bit program")],
    "web": [(r"glimwax\.exe", "the Windows program"), (r"close box", "the Windows program"),
            (r"SSE2", "the 32-bit program")],
}
# Words and marks that stand for what the package should have filled in.
PLACEHOLDERS = r"\b(?:COMMIT|VERSION|NAME|ARCH|PRESET|ENGINE|FOLDER)\b|@[A-Za-z_]+@|\$\{|<glimwax-"
# A package's file name as a README names it.
PACKAGE_FILE = r"glimwax-[0-9A-Za-z.-]*?\.zip"

# What BUILDINFO.txt must name beside the commit and the version.
BUILDINFO_TOOLS = {
    "windows": ["compiler", "binutils", "MinGW-w64 runtime"],
    "web": ["compiler", "LLVM", "Binaryen", "node", "acorn"],
}


def family(arch):
    return "web" if arch == "web" else "windows"


def readme_faults(name, text, arch):
    """README.txt as the package's user reads it: what its program needs said, its own
    file names, and nothing of another package's program, of the developers' or left to
    fill in."""
    # Words wrapped across lines count as written on one.
    flowing = " ".join(text.split())
    faults = [f"{name}: README.txt lacks {word!r}" for word in README_MUST_HOLD[arch]
              if word not in flowing]
    faults += [f"{name}: README.txt holds {word!r}, not for its reader" for word in
               README_MUST_NOT_HOLD if word in text]
    for pattern, why in README_MUST_NOT_SAY[arch]:
        for found in sorted(set(re.findall(r"\b" + pattern + r"\b", flowing, re.IGNORECASE))):
            faults.append(f"{name}: README.txt says {found!r}, which belongs to {why}")
    for found in sorted(set(re.findall(PLACEHOLDERS, flowing))):
        faults.append(f"{name}: README.txt holds the placeholder {found!r} where the "
                      "package's own name or commit belongs")
    for found in sorted(set(re.findall(PACKAGE_FILE, flowing))):
        if found != name:
            faults.append(f"{name}: README.txt names {found}, not its own package {name}")
    for own in [name, name + ".sha256"]:
        if own not in flowing:
            faults.append(f"{name}: README.txt never names its own {own}")
    return faults


def buildinfo_faults(name, text, source, version, commit_in_name, dirty_in_name, arch):
    faults = []
    fields = dict(line.split(": ", 1) for line in text.split("\r\n") if ": " in line)
    for field in ["commit", "version"] + BUILDINFO_TOOLS[family(arch)]:
        if not fields.get(field):
            faults.append(f"{name}: BUILDINFO.txt names no {field}")
    if fields.get("version") != version:
        faults.append(f"{name}: BUILDINFO.txt names version {fields.get('version')}, "
                      f"the name {version}")
    commit = fields.get("commit", "")
    if commit_in_name and not commit.startswith(commit_in_name):
        faults.append(f"{name}: BUILDINFO.txt names commit {commit!r}, the name {commit_in_name}")
    if dirty_in_name != commit.endswith("(dirty)"):
        faults.append(f"{name}: BUILDINFO.txt's commit {commit!r} and the name disagree "
                      "on a dirty tree")
    head = subprocess.run(["git", "-C", source, "rev-parse", "--verify", "HEAD"],
                          capture_output=True, text=True)
    if head.returncode == 0 and commit_in_name and not commit.startswith(head.stdout.strip()):
        faults.append(f"{name}: BUILDINFO.txt names commit {commit!r}, the checkout is at "
                      f"{head.stdout.strip()}")
    return faults


def page_faults(name, page):
    """The browser's page: one HTML file within its bounds that starts from disk."""
    faults = []
    if not page.startswith(b"<!DOCTYPE html>"):
        faults.append(f"{name}: glimwax.html is no HTML page")
        return faults
    zipped = len(gzip.compress(page, compresslevel=9, mtime=0))
    if len(page) > PAGE_MOST or zipped > PAGE_MOST_GZIPPED:
        faults.append(f"{name}: glimwax.html is {len(page)} bytes, {zipped} gzipped: "
                      f"more than {PAGE_MOST} or {PAGE_MOST_GZIPPED}")
    # As the user has it: unpacked into a folder of its own, opened with a double click.
    folder = tempfile.mkdtemp(prefix="glimwax-page-")
    try:
        unpacked = os.path.join(folder, "glimwax.html")
        with open(unpacked, "wb") as f:
            f.write(page)
        opened = subprocess.run(["node", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                      "open_page.mjs"), unpacked],
                                capture_output=True, text=True, timeout=180)
        if opened.returncode != 0:
            faults.append(f"{name}: glimwax.html does not start from disk in Chromium:\n"
                          f"{opened.stdout}{opened.stderr}".rstrip())
    except subprocess.TimeoutExpired:
        faults.append(f"{name}: opening glimwax.html in Chromium took more than 180 s")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zip")
    parser.add_argument("--exe", required=True)
    parser.add_argument("--texts", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--arch", required=True, choices=ARCHES)
    parser.add_argument("--epoch", type=int)
    args = parser.parse_args()

    faults = []
    name = os.path.basename(args.zip)
    named = re.fullmatch(r"glimwax-(\d+(?:\.\d+)+)(?:-([0-9a-f]{12}))?(-dirty)?-" + args.arch
                         + r"\.zip", name)
    if not named or not (named.group(2) or named.group(3)):
        faults.append(f"{name}: not a package name for {args.arch} with a commit or -dirty")
    version, commit_in_name, dirty_in_name = named.groups() if named else (None, None, None)

    with open(args.exe, "rb") as f:
        built = f.read()
    with open(os.path.join(args.source, "LICENSE"), "rb") as f:
        licence = f.read()
    program = "glimwax.html" if args.arch == "web" else "glimwax.exe"
    expected = {program: built, "LICENSE.txt": crlf(licence)}
    texts = ["README.txt", "BUILDINFO.txt"] + (["FONT-LICENSE.txt"] if args.arch == "web" else [])
    for text in texts:
        with open(os.path.join(args.texts, text), "rb") as f:
            expected[text] = f.read()

    with zipfile.ZipFile(args.zip) as archive:
        entries = archive.infolist()
        names = [e.filename for e in entries]
        if sorted(names) != sorted(expected):
            faults.append(f"{name}: holds {names}, not {sorted(expected)}")
        for entry in entries:
            if entry.filename not in expected:
                continue
            data = archive.read(entry)
            if data != expected[entry.filename]:
                faults.append(f"{name}: {entry.filename} differs from what the build made")
            if args.epoch is not None:
                # DOS times count local time in steps of two seconds; the release packs in UTC.
                stamp = datetime.datetime.fromtimestamp(args.epoch - args.epoch % 2,
                                                        datetime.timezone.utc)
                if entry.date_time != stamp.timetuple()[:6]:
                    faults.append(f"{name}: {entry.filename} dated {entry.date_time}, "
                                  f"not {stamp.timetuple()[:6]}")
            if entry.filename.endswith(".txt") and crlf(data) != data:
                faults.append(f"{name}: {entry.filename} has line ends other than CRLF")
        inside = archive.read(program) if program in names else b""
        if "README.txt" in names:
            faults += readme_faults(name, archive.read("README.txt").decode("utf-8"), args.arch)
        if "BUILDINFO.txt" in names and named:
            faults += buildinfo_faults(name, archive.read("BUILDINFO.txt").decode("utf-8"),
                                       args.source, version, commit_in_name, bool(dirty_in_name),
                                       args.arch)
    if args.arch == "web":
        faults += page_faults(name, inside)
    else:
        machine = pe_machine(inside)
        if machine != MACHINES[args.arch]:
            faults.append(f"{name}: glimwax.exe is for machine {machine}, "
                          f"not {MACHINES[args.arch]:#06x} ({args.arch})")

    # The sum beside the ZIP, in sha256sum's own format, checked by sha256sum.
    sums = args.zip + ".sha256"
    if not os.path.isfile(sums):
        faults.append(f"{name}: no sum file {os.path.basename(sums)} beside it")
    else:
        with open(sums) as f:
            text = f.read()
        if not re.fullmatch(r"[0-9a-f]{64}  " + re.escape(name) + r"\n", text):
            faults.append(f"{os.path.basename(sums)}: not one sha256sum line for {name}: {text!r}")
        check = subprocess.run(["sha256sum", "--check", "--strict", os.path.basename(sums)],
                               cwd=os.path.dirname(os.path.abspath(sums)),
                               capture_output=True, text=True)
        if check.returncode != 0:
            faults.append(f"{os.path.basename(sums)}: sha256sum --check failed: "
                          f"{check.stdout.strip()} {check.stderr.strip()}")

    for fault in faults:
        print(fault, file=sys.stderr)
    if not faults:
        print(f"{name}: {', '.join(sorted(expected))} as built; sum verified")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
