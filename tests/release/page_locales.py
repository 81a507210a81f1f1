#!/usr/bin/env python3
"""The page's writer, tools/make_page.py, gives the same bytes in any locale.

    page_locales.py SOURCE BUILD_PAGE PROGRAM VERSION_HEADER WORK

Writes the page from the build's own inputs (PROGRAM: the linked script, with its wasm
beside it; VERSION_HEADER: the version the About box shows) under the C locale, under C
with Python's UTF-8 mode and locale coercion off (its encoding is then ASCII), and under
Turkish in UTF-8 and in its own ISO-8859-9 (its case rules and another encoding), the
last two made under WORK by localedef as the program's reproducibility test makes its
locale. Every page must be the bytes of BUILD_PAGE, the build's.

The page is ASCII today, which any of those encodings writes alike; so the same is done
with inputs that hold Turkish letters (the template, the script and the About box's
text), whose pages must also agree, hold those letters in UTF-8, and carry policy hashes
over the UTF-8 bytes of their script and style. Last, a script that would end early or
parse otherwise inline (a closing tag, a comment's opening, an opening tag, in any case)
must be refused.
"""

import base64
import hashlib
import os
import re
import shutil
import subprocess
import sys

TURKISH = "Gl\u0131mwax \u0130stanbulda \u011f\u00fc\u015f\u0131\u00f6\u00e7 \u0130I \u0131i"
REFUSED = ["</script>", "</SCRIPT >", "<!--", "<Script>", "<sCrIpT src=x>"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


def make_locales(work):
    """LOCPATH with tr_TR.UTF-8 and tr_TR.ISO-8859-9, made by localedef."""
    folder = os.path.join(work, "locales")
    os.makedirs(folder, exist_ok=True)
    for charmap in ("UTF-8", "ISO-8859-9"):
        made = subprocess.run(
            ["localedef", "-i", "tr_TR", "-f", charmap, os.path.join(folder, "tr_TR." + charmap)],
            capture_output=True,
            text=True,
        )
        # localedef warns of characters a charmap lacks and still makes the locale.
        if not os.path.isdir(os.path.join(folder, "tr_TR." + charmap)):
            sys.exit("localedef made no tr_TR.%s (the locales package has its sources):\n%s"
                     % (charmap, made.stderr))
    return folder


def environments(locales):
    base = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "PYTHON"))}
    base.pop("LANG", None)
    c = dict(base, LC_ALL="C", LANG="C")
    turkish = dict(base, LOCPATH=locales)
    return {
        "C": c,
        "C without Python's UTF-8 mode": dict(c, PYTHONUTF8="0", PYTHONCOERCECLOCALE="0"),
        "tr_TR.UTF-8": dict(turkish, LC_ALL="tr_TR.UTF-8", LANG="tr_TR.UTF-8"),
        "tr_TR.ISO-8859-9": dict(turkish, LC_ALL="tr_TR.ISO-8859-9", LANG="tr_TR.ISO-8859-9"),
    }


def encoding_of(environment):
    """The encoding Python takes from the locale, to show that the locales differ."""
    result = subprocess.run(
        [sys.executable, "-c", "import locale; print(locale.getpreferredencoding(False))"],
        env=environment, capture_output=True, text=True)
    return result.stdout.strip()


def make_page(source, inputs, output, environment):
    return subprocess.run(
        [sys.executable, os.path.join(source, "tools", "make_page.py"),
         "--resources", inputs["resources"], "--ids", os.path.join(source, "app", "resource.h"),
         "--version", inputs["version"], "--template", inputs["template"],
         "--program", inputs["program"], "--output", output],
        env=environment, capture_output=True)


def copy_program(program, folder, extra):
    """The linked script with extra text after it, and its wasm beside it."""
    os.makedirs(folder, exist_ok=True)
    name = os.path.basename(program)
    with open(program, "rb") as script, open(os.path.join(folder, name), "wb") as copy:
        copy.write(script.read() + extra.encode("utf-8"))
    wasm = os.path.splitext(program)[0] + ".wasm"
    shutil.copy(wasm, folder)
    return os.path.join(folder, name)


def turkish_inputs(source, inputs, folder):
    """The same inputs with Turkish letters in the template, the script and the About box."""
    os.makedirs(folder, exist_ok=True)
    with open(inputs["template"], encoding="utf-8") as template:
        text = template.read()
    text = text.replace("<style>", "<style>\n/* %s */" % TURKISH, 1)
    text = text.replace("<body>", "<body>\n<p hidden>%s</p>" % TURKISH, 1)
    template = os.path.join(folder, "page.html")
    with open(template, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    # The resource script names its icons beside itself: the folder goes along.
    resources_folder = os.path.join(folder, "res")
    shutil.copytree(os.path.dirname(inputs["resources"]), resources_folder)
    resources = os.path.join(resources_folder, os.path.basename(inputs["resources"]))
    with open(resources, encoding="utf-8") as script:
        rc = script.read()
    if '"Left click releases a glyph."' not in rc:
        sys.exit("the About box's text is not the one this test gives Turkish letters")
    rc = rc.replace('"Left click releases a glyph."', '"%s"' % TURKISH, 1)
    with open(resources, "w", encoding="utf-8", newline="\n") as out:
        out.write(rc)
    program = copy_program(inputs["program"], folder, '\nvar turkish = "%s";\n' % TURKISH)
    return dict(inputs, template=template, program=program, resources=resources)


def inline_parts(page):
    """The text of the page's one running script and its style."""
    script = re.search(r"<script>(.*?)</script>", page, re.S).group(1)
    style = re.search(r"<style>(.*?)</style>", page, re.S).group(1)
    return script, style


def sha256(text):
    return "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode()


def pages_agree(source, inputs, environments, work, label, expected=None):
    pages = {}
    for name, environment in environments.items():
        output = os.path.join(work, "%s-%s.html" % (label, re.sub(r"\W+", "-", name)))
        made = make_page(source, inputs, output, environment)
        check(made.returncode == 0, "%s, %s: the page maker failed: %s"
              % (label, name, made.stderr.decode("utf-8", "replace").strip()))
        if made.returncode == 0:
            with open(output, "rb") as page:
                pages[name] = page.read()
    reference = expected if expected is not None else pages.get("C")
    for name, page in pages.items():
        same = page == reference
        detail = ""
        if not same and reference is not None:
            at = next((i for i, (a, b) in enumerate(zip(page, reference)) if a != b),
                      min(len(page), len(reference)))
            detail = " (%d bytes against %d; first difference at byte %d: %r against %r)" % (
                len(page), len(reference), at, page[at:at + 16], reference[at:at + 16])
        check(same, "%s: the page written under %s differs%s" % (label, name, detail))
        check(b"\r" not in page, "%s: the page written under %s has a carriage return" % (label, name))
    return pages


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    source, build_page, program, version, work = sys.argv[1:]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    locales = make_locales(work)
    envs = environments(locales)
    print("encodings: " + ", ".join("%s %s" % (n, encoding_of(e)) for n, e in envs.items()))
    inputs = {
        "resources": os.path.join(source, "app", "res", "glimwax.rc"),
        "version": version,
        "template": os.path.join(source, "web", "page.html"),
        "program": program,
    }
    with open(build_page, "rb") as page:
        built = page.read()
    pages = pages_agree(source, inputs, envs, work, "the page", expected=built)
    print("the page: %d bytes under %d locales" % (len(built), len(pages)))

    turkish = turkish_inputs(source, inputs, os.path.join(work, "turkish"))
    pages = pages_agree(source, turkish, envs, work, "the page with Turkish letters")
    letters = TURKISH.encode("utf-8")
    for name, page in pages.items():
        check(page.count(letters) == 4, "the page with Turkish letters, %s: holds them in UTF-8 "
              "%d times, not 4 (style, body, About box, script)" % (name, page.count(letters)))
        text = page.decode("utf-8", "replace")
        script, style = inline_parts(text)
        policy = re.search(r'http-equiv="Content-Security-Policy" content="([^"]*)"', text).group(1)
        for what, part in (("script", script), ("style", style)):
            check(sha256(part) in policy, "the page with Turkish letters, %s: the policy holds no "
                  "hash of the %s's UTF-8 bytes" % (name, what))

    for fragment in REFUSED:
        bad = dict(inputs, program=copy_program(program, os.path.join(work, "refused"),
                                                 '\nvar text = "%s";\n' % fragment))
        made = make_page(source, bad, os.path.join(work, "refused.html"), envs["C"])
        said = made.stderr.decode("utf-8", "replace")
        check(made.returncode != 0 and "cannot be inlined" in said,
              "a script holding %s was not refused (exit %d: %s)" % (fragment, made.returncode, said.strip()))

    if failures:
        print("%d failures; the pages stay in %s" % (len(failures), work))
        sys.exit(1)
    print("identical pages under C, C without UTF-8 mode, tr_TR.UTF-8 and tr_TR.ISO-8859-9; "
          "%d scripts refused" % len(REFUSED))
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
