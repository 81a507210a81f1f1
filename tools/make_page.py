#!/usr/bin/env python3
"""Writes the browser build's page: one HTML file that holds everything it shows and runs.

The build (web/CMakeLists.txt) runs it after linking the program:

    python3 tools/make_page.py --resources app/res/glimwax.rc --ids app/resource.h \\
        --version build/web/web/glimwax_version.h --template web/page.html \\
        --program build/web/web/glimwax_web.js --output build/web/web/glimwax.html

Every text the page shows comes from the resource script, the one home of the Windows
program's texts: the title (the string table), the menu bar (the menu, its mnemonics
underlined), the accelerators, and the About box (the dialog template: caption, lines,
button and their places, in dialog units turned into pixels); but for the page's own few
lines below and its words on its inputs (web/page.html). The About box's icon and
the page's icon are the program's own, picked from its icon groups as Windows picks them.

The program's script (the page's own, web/page.js, in front of Emscripten's: the link
puts them together) and the wasm (deflated, in base64; the page inflates it) go inline, so the file runs from disk or
any static host and asks nothing of the network. Its content security policy allows
that one script by its hash, the compiling of wasm, the one style by its hash and data:
images, and nothing else: no other script, no code made from strings, no request of any
kind, no form or base address that could point elsewhere.

Python 3 and its standard library are all it needs.
"""

import argparse
import base64
import hashlib
import html
import json
import os
import re
import struct
import sys
import zlib

# The icon generator's PNG writer, imported without leaving compiled files in tools/.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_icons import png  # noqa: E402

# Dialog units to pixels: the shell dialog font at 96 dots per inch has an average
# character 6 pixels wide and 13 high; a dialog unit is a quarter of the one across and
# an eighth of the other.
BASE_UNIT_X, BASE_UNIT_Y = 6, 13

# The two static texts of the About box, in template order, by the ids the page gives them.
ABOUT_TEXT_IDS = ["about-version", "about-text"]

# The page's own words, for a browser that cannot run the program: without script, and
# when the program cannot start (no WebAssembly, or a browser that will not compile it
# under the page's policy). Each says why and what to do instead; %s is the title.
WITHOUT_SCRIPT = (
    "%s needs JavaScript, which is turned off in this browser. Turn it on for this page, "
    "or open the page in another browser."
)
CANNOT_START = (
    "%s cannot start in this browser: it needs WebAssembly, which this browser has turned "
    "off or will not run for this page. Open the page in a current version of Firefox, "
    "Chrome, Edge or Safari."
)

# The page's own lines while the program runs: how a visitor who has not yet released a
# glyph begins, and where the rest is told (%s: the menu's way to the About box, which
# holds the page's words on its inputs); and the end, after File, Exit (%s: the title).
FIRST_TIME = "Click or tap to release a glyph. %s tells the rest."
ENDED = "%s has ended. Reload the page to start it again."

# A finger's target, in CSS pixels each way: the About box's buttons grow to it on a
# coarse pointer, the box's client area with them.
FINGER = 44

# Identifiers of <windows.h> that the resource script uses as values.
WINDOWS_IDS = {"IDOK": 1, "IDCANCEL": 2}

TOKEN = re.compile(r'"(?:[^"]|"")*"|[A-Za-z_][A-Za-z0-9_]*|0[xX][0-9A-Fa-f]+|-?\d+|\S')
CONTROL_KEYWORDS = {
    "CONTROL", "LTEXT", "RTEXT", "CTEXT", "DEFPUSHBUTTON", "PUSHBUTTON", "ICON", "GROUPBOX",
}


def fail(message):
    sys.exit("make_page: " + message)


def read(path):
    """A text file's text: UTF-8 whatever the locale, each line ending in '\n'."""
    with open(path, encoding="utf-8") as source:
        return source.read()


def read_bytes(path):
    with open(path, "rb") as source:
        return source.read()


def defines(path):
    """The #define NAME VALUE lines of a header: numbers as int, strings unquoted."""
    values = {}
    for name, value in re.findall(r"^\s*#define\s+(\w+)\s+(.+?)\s*(?://.*)?$", read(path), re.M):
        if value.startswith('"'):
            values[name] = value[1:-1]
        elif re.fullmatch(r"-?\d+", value):
            values[name] = int(value)
    return values


def tokens(script):
    """The resource script's tokens, without comments and preprocessor lines."""
    script = re.sub(r"/\*.*?\*/", " ", script, flags=re.S)
    script = re.sub(r"//[^\n]*", " ", script)
    script = re.sub(r"^\s*#[^\n]*", " ", script, flags=re.M)
    return TOKEN.findall(script)


class Script:
    """The parts of the resource script the page shows, with names resolved to values."""

    def __init__(self, path, names):
        self.folder = os.path.dirname(path)
        self.names = names
        self.words = tokens(read(path))
        self.at = 0

    def value(self, token):
        if token.startswith('"'):
            return token[1:-1].replace('""', '"')
        if re.fullmatch(r"0[xX][0-9A-Fa-f]+|-?\d+", token):
            return int(token, 0)
        if token in self.names:
            return self.names[token]
        fail("the resource script uses %s, which no header given defines" % token)

    def block(self, start):
        """The tokens between BEGIN and its END, from the BEGIN at or after start."""
        begin = self.words.index("BEGIN", start)
        depth, at = 0, begin
        while True:
            word = self.words[at]
            depth += word == "BEGIN"
            depth -= word == "END"
            if depth == 0:
                return self.words[begin + 1 : at]
            at += 1

    def find(self, kind):
        """Index of the statement '<id> KIND', e.g. the menu or the accelerator table."""
        for at, word in enumerate(self.words):
            if word == kind and at > 0:
                return at
        fail("the resource script has no %s" % kind)

    def strings(self):
        words = self.block(self.words.index("STRINGTABLE"))
        return {self.value(words[i]): self.value(words[i + 1]) for i in range(0, len(words), 2)}

    def menu(self):
        """[(title, [(text, command)])] of the menu bar."""
        words, menus, at = self.block(self.find("MENU")), [], 0
        while at < len(words):
            if words[at] == "POPUP":
                menus.append((self.value(words[at + 1]), []))
                at += 2
            elif words[at] == "MENUITEM":
                menus[-1][1].append((self.value(words[at + 1]), self.value(words[at + 3])))
                at += 4
            else:
                at += 1
        return menus

    def accelerators(self):
        entries = []
        for line in split(self.block(self.find("ACCELERATORS")), lambda w: w.startswith('"')):
            fields = [f[0] for f in fields_of(line)]
            if "VIRTKEY" in fields:
                fail("the page matches accelerators on the typed character only, not VIRTKEY")
            key = self.value(fields[0])
            code, shift = us_key(key)
            entries.append(
                {
                    "key": key,
                    "code": code,
                    "shift": shift,
                    "command": self.value(fields[1]),
                    "alt": "ALT" in fields[2:],
                }
            )
        return entries

    def dialog(self):
        at = self.find("DIALOGEX")
        box = {"size": [self.value(self.words[at + 5]), self.value(self.words[at + 7])]}
        box["caption"] = self.value(self.words[self.words.index("CAPTION", at) + 1])
        box["controls"] = []
        for line in split(self.block(at), lambda w: w in CONTROL_KEYWORDS):
            fields = fields_of(line[1:])
            kind, first = line[0], self.value(fields[0][0])
            if kind == "CONTROL":  # text or image, id, class, style, x, y, width, height
                place = [self.value(f[0]) for f in fields[4:8]]
                control = {"kind": fields[2][0].strip('"'), "image": first, "style": fields[3]}
            else:  # text, id, x, y, width, height, style
                place = [self.value(f[0]) for f in fields[2:6]]
                style = fields[6] if len(fields) > 6 else []
                control = {"kind": kind, "text": first, "style": style}
                control["id"] = self.value(fields[1][0])
            control["place"] = place
            box["controls"].append(control)
        return box

    def image_file(self, number):
        """The file of icon image (type 3) number."""
        for at, word in enumerate(self.words):
            if word == str(number) and self.words[at + 1] == "3":
                return os.path.join(self.folder, self.value(self.words[at + 2]))
        fail("the resource script has no icon image %d" % number)

    def group_file(self, group):
        """The file of icon group (type 14) group."""
        for at, word in enumerate(self.words):
            if self.words[at + 1 : at + 2] == ["14"] and self.value(word) == group:
                return os.path.join(self.folder, self.value(self.words[at + 2]))
        fail("the resource script has no icon group %d" % group)


# The keys of a US keyboard that type each character, by their names in the browser's
# KeyboardEvent.code, and whether Shift is held for it: where a layout or a Mac's Option
# gives a key another character, the page still knows an accelerator by its key.
US_PUNCTUATION = {
    "Backquote": "`~", "Minus": "-_", "Equal": "=+", "BracketLeft": "[{", "BracketRight": "]}",
    "Backslash": "\\|", "Semicolon": ";:", "Quote": "'\"", "Comma": ",<", "Period": ".>",
    "Slash": "/?", "Digit1": "1!", "Digit2": "2@", "Digit3": "3#", "Digit4": "4$", "Digit5": "5%",
    "Digit6": "6^", "Digit7": "7&", "Digit8": "8*", "Digit9": "9(", "Digit0": "0)",
}


def us_key(character):
    """(code, shift) of the US keyboard's key for character, or (None, False)."""
    if len(character) == 1 and character.isascii() and character.isalpha():
        return "Key" + character.upper(), character.isupper()
    for code, typed in US_PUNCTUATION.items():
        if character in typed:
            return code, typed.index(character) == 1
    return None, False


def split(words, starts):
    """Statements: runs of words, each from a word for which starts is true."""
    lines = []
    for word in words:
        if starts(word) or not lines:
            lines.append([])
        lines[-1].append(word)
    return lines


def fields_of(words):
    """Comma-separated fields, each a list of words (a style is 'A | B | C')."""
    fields = [[]]
    for word in words:
        if word == ",":
            fields.append([])
        else:
            fields[-1].append(word)
    return fields


def icon(script, group, size):
    """A PNG of the group's image of that size with the most colours, as Windows picks."""
    directory = read_bytes(script.group_file(group))
    count = struct.unpack_from("<H", directory, 4)[0]
    best = None
    for i in range(count):
        width, _, _, _, _, bits, _, number = struct.unpack_from("<BBBBHHIH", directory, 6 + 14 * i)
        if (width or 256) == size and (best is None or bits > best[0]):
            best = (bits, number)
    if best is None:
        fail("icon group %d has no %d x %d image" % (group, size, size))
    image = read_bytes(script.image_file(best[1]))
    if image.startswith(b"\x89PNG"):
        return image
    # An icon's device-independent bitmap: the header, BGRA rows bottom first, the mask.
    header, width, _, _, bits = struct.unpack_from("<IiiHH", image)
    if bits != 32:
        fail("the %d x %d icon image has %d bits per pixel; the page takes 32" % (size, size, bits))
    stride = width * 4
    rows = []
    for y in range(width):
        row = image[header + y * stride : header + (y + 1) * stride]
        rows.insert(0, [(row[x + 2], row[x + 1], row[x], row[x + 3]) for x in range(0, stride, 4)])
    return png(rows, 32)


def deflate(data):
    """data as zlib's stream at its smallest setting, which the browser's
    DecompressionStream("deflate") takes back: the same bytes from the same input."""
    return zlib.compress(data, 9)


def data_url(image):
    return "data:image/png;base64," + base64.b64encode(image).decode("ascii")


def mnemonic(text):
    """Menu text with its & mnemonic underlined, as Windows shows it."""
    shown = []
    for part in re.split(r"(&&|&.)", text):
        if part == "&&":
            shown.append("&amp;")
        elif part.startswith("&"):
            shown.append("<u>%s</u>" % html.escape(part[1]))
        else:
            shown.append(html.escape(part))
    return "".join(shown)


def key_of(text):
    """The data-mnemonic attribute of a menu text: its underlined letter, in lower case."""
    found = re.search(r"&([^&])", text.replace("&&", ""))
    return ' data-mnemonic="%s"' % html.escape(found.group(1).lower()) if found else ""


def plain(text):
    return re.sub(r"&(.)", r"\1", text)


def menu_bar(menus, names):
    commands = {value: name for name, value in names.items() if name.startswith("IDM_")}
    lines = []
    # One title in the tab order at a time (the page's script moves it); the items are
    # reached by the arrows, as on Windows.
    for index, (title, items) in enumerate(menus):
        menu_id = "menu-" + plain(title).lower()
        lines.append('<div class="menu" role="none">')
        lines.append(
            '<button type="button" id="%s" role="menuitem" aria-haspopup="menu" '
            'aria-expanded="false" aria-controls="%s-items" tabindex="%d"%s>%s</button>'
            % (menu_id, menu_id, 0 if index == 0 else -1, key_of(title), mnemonic(title))
        )
        lines.append(
            '<div id="%s-items" role="menu" aria-labelledby="%s" tabindex="-1" hidden>'
            % (menu_id, menu_id)
        )
        for text, command in items:
            lines.append(
                '<button type="button" id="command-%s" role="menuitem" tabindex="-1" '
                'data-command="%d"%s>%s</button>'
                % (commands[command][4:].lower(), command, key_of(text), mnemonic(text))
            )
        lines.append("</div></div>")
    return "\n".join(lines)


def menu_path(menus, command):
    """'Help > About' for the menu item of command, as a person reads the menu."""
    for title, items in menus:
        for text, item_command in items:
            if item_command == command:
                return "%s > %s" % (plain(title), plain(text).rstrip(". "))
    fail("no menu item has command %d" % command)


def pixels(place):
    x, y, width, height = place
    return (
        round(x * BASE_UNIT_X / 4),
        round(y * BASE_UNIT_Y / 8),
        round(width * BASE_UNIT_X / 4),
        round(height * BASE_UNIT_Y / 8),
    )


def about_box(box, script):
    """The dialog's client area as HTML and the places of its controls as CSS."""
    parts, rules, texts = [], [], iter(ABOUT_TEXT_IDS)
    width, height = pixels([0, 0] + box["size"])[2:]
    rules.append("#about-client { width: %dpx; height: %dpx; }" % (width, height))
    rules.append("#canvas-help { width: %dpx; }" % width)
    # On a coarse pointer each button grows right and down to a finger's size, and the
    # client area keeps the template's margin below its lowest control.
    lowest = max(y + h for _, y, _, h in (pixels(c["place"]) for c in box["controls"]))
    coarse, grown = [], lowest
    for control in box["controls"]:
        if control["kind"] == "Static" and "SS_ICON" in control["style"]:
            element_id = "about-icon"
            image = data_url(icon(script, control["image"], 32))
            parts.append('<img id="%s" alt="" src="%s">' % (element_id, image))
        elif control["kind"] == "DEFPUSHBUTTON" or control["kind"] == "PUSHBUTTON":
            element_id = "about-ok" if control["id"] == WINDOWS_IDS["IDOK"] else "about-cancel"
            # The page's script gives it the focus when the box opens.
            text = mnemonic(control["text"])
            parts.append('<button type="button" id="%s">%s</button>' % (element_id, text))
        else:
            element_id = next(texts)
            # Without SS_NOPREFIX a static text shows its & mnemonic as a menu does.
            text = control["text"]
            shown = html.escape(text) if "SS_NOPREFIX" in control["style"] else mnemonic(text)
            parts.append('<p id="%s">%s</p>' % (element_id, shown))
        x, y, w, h = pixels(control["place"])
        rules.append(
            "#%s { left: %dpx; top: %dpx; width: %dpx; height: %dpx; }" % (element_id, x, y, w, h)
        )
        if control["kind"] in ("DEFPUSHBUTTON", "PUSHBUTTON"):
            w, h = max(w, FINGER), max(h, FINGER)
            coarse.append("#%s { width: %dpx; height: %dpx; }" % (element_id, w, h))
            grown = max(grown, y + h)
    coarse.append("#about-client { height: %dpx; }" % (height + grown - lowest))
    rules.append("@media (pointer: coarse) {\n%s\n}" % "\n".join(coarse))
    return "\n".join(parts), "\n".join(rules)


def policy_hash(text):
    return "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode()


# What must not stand in an element's text for the page to parse as written: in a script
# a closing tag ends it early, and "<!--" with a "<script" after it makes the browser
# pass over the closing tag that should end it; in a style only its closing tag counts.
NOT_INLINE = {"script": ("</script", "<!--", "<script"), "style": ("</style",)}


def inline(text, element, what):
    """text, for the inside of an element of the page, refused if it would not stay there."""
    lower = text.lower()
    for fragment in NOT_INLINE[element]:
        if fragment in lower:
            fail("%s holds %s and cannot be inlined in a <%s>" % (what, fragment, element))
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("resources", "ids", "version", "template", "program", "output"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()

    ids = defines(args.ids)
    names = dict(WINDOWS_IDS, **ids, **defines(args.version))
    script = Script(args.resources, names)
    strings = script.strings()
    title = strings[ids["IDS_APP_TITLE"]]
    dialog = script.dialog()
    about_html, about_css = about_box(dialog, script)

    wasm = read_bytes(os.path.splitext(args.program)[0] + ".wasm")
    program = inline(read(args.program), "script", args.program)
    template = read(args.template)
    style = re.search(r"<style>(.*?)</style>", template, re.S)
    if not style:
        fail("the template has no <style> block")
    style_text = inline(style.group(1).replace("@ABOUT_LAYOUT@", about_css), "style", "the style")

    values = {
        "TITLE": html.escape(title),
        "FIRST_TIME": html.escape(FIRST_TIME % menu_path(script.menu(), ids["IDM_ABOUT"])),
        "ENDED": html.escape(ENDED % title),
        "WITHOUT_SCRIPT": html.escape(WITHOUT_SCRIPT % title),
        "CANNOT_START": html.escape(CANNOT_START % title),
        "FAVICON": data_url(icon(script, ids["IDI_SMALL"], 16)),
        "MENU": menu_bar(script.menu(), names),
        "ABOUT_CAPTION": html.escape(dialog["caption"]),
        "ABOUT": about_html,
        "ACCELERATORS": inline(json.dumps(script.accelerators()), "script", "the accelerators"),
        "WASM": base64.b64encode(deflate(wasm)).decode("ascii"),
        "PROGRAM": program,
        "STYLE": style_text,
        "POLICY": (
            "default-src 'none'; script-src %s 'wasm-unsafe-eval'; style-src %s; img-src data:; "
            "base-uri 'none'; form-action 'none'" % (policy_hash(program), policy_hash(style_text))
        ),
    }
    template = template.replace(style.group(0), "<style>@STYLE@</style>")
    missing = set(re.findall(r"@([A-Z_]+)@", template)) - set(values)
    if missing:
        fail("the template names %s, which this script does not fill" % ", ".join(sorted(missing)))
    page = re.sub(r"@([A-Z_]+)@", lambda m: values[m.group(1)], template)
    # The policy's hashes are over the UTF-8 bytes of the script and the style: the page
    # is those bytes, whatever the locale, with '\n' line ends on every system.
    with open(args.output, "w", encoding="utf-8", newline="\n") as out:
        out.write(page)


if __name__ == "__main__":
    main()
