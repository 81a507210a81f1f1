#!/usr/bin/env python3
"""Checks one release ZIP as a user receives it: its name, exactly the three files, the
program the build made for its architecture, the README and the licence as CRLF text,
one timestamp on every entry when SOURCE_DATE_EPOCH is given, and the SHA-256 sum file
beside it, verified by sha256sum itself.

    check_package.py ZIP --exe BUILT_EXE --source REPO_ROOT --arch win32|win64
                     [--epoch SECONDS]

Exits non-zero, naming each fault, if the package is not what it should be."""

import argparse
import datetime
import os
import re
import struct
import subprocess
import sys
import zipfile

# The machine field of the PE header for each package architecture.
MACHINES = {"win32": 0x014C, "win64": 0x8664}


def pe_machine(data):
    if data[:2] != b"MZ" or len(data) < 0x40:
        return None
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    if data[offset:offset + 4] != b"PE\0\0":
        return None
    return struct.unpack_from("<H", data, offset + 4)[0]


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zip")
    parser.add_argument("--exe", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--arch", required=True, choices=sorted(MACHINES))
    parser.add_argument("--epoch", type=int)
    args = parser.parse_args()

    faults = []
    name = os.path.basename(args.zip)
    if not re.fullmatch(r"glimwax-\d+(\.\d+)+(-dirty)?-" + args.arch + r"\.zip", name):
        faults.append(f"{name}: not a package name for {args.arch}")

    with open(args.exe, "rb") as f:
        built = f.read()
    with open(os.path.join(args.source, "README.md"), "rb") as f:
        readme = f.read()
    with open(os.path.join(args.source, "LICENSE"), "rb") as f:
        licence = f.read()
    expected = {"glimwax.exe": built, "README.txt": crlf(readme), "LICENSE.txt": crlf(licence)}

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
        inside = archive.read("glimwax.exe") if "glimwax.exe" in names else b""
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
        print(f"{name}: glimwax.exe, README.txt and LICENSE.txt as built; sum verified")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
