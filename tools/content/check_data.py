#!/usr/bin/env python3
"""Checks the built data tree: every XML file well-formed (xmllint), every file the
resource manifest, the skins and the play lists name present, both archives made.
Prints one line per failure and a closing "N passed, N failed" line."""
import argparse
import os
import re
import shutil
import subprocess
import wave
import sys
import xml.etree.ElementTree as ET

IMAGE_EXTENSIONS = (".png", ".jpg", ".gif")


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAILED: {what}")


def exists_any(tree, rel, extensions):
    path = os.path.join(tree, rel)
    if os.path.splitext(rel)[1]:
        return os.path.isfile(path)
    return any(os.path.isfile(path + e) for e in extensions)


def lint(xmllint, path):
    """None when the file is well-formed XML. The game's documents may hold several
    top-level elements; such a file is checked as the content of one element."""
    done = subprocess.run([xmllint, "--noout", path], capture_output=True)
    if done.returncode == 0:
        return None
    if b"Extra content at the end of the document" not in done.stderr:
        return done.stderr.decode(errors="replace").strip()
    with open(path, "rb") as f:
        data = f.read()
    m = re.match(rb"\s*<\?xml[^>]*\?>", data)
    declaration = m.group(0) if m else b""
    body = data[len(declaration):] if m else data
    wrapped = declaration + b"<document>" + body + b"</document>"
    done = subprocess.run([xmllint, "--noout", "-"], input=wrapped, capture_output=True)
    return None if done.returncode == 0 else done.stderr.decode(errors="replace").strip()


def manifest_files(path):
    """(kind, file) of every resource, with the manifest's default path applied."""
    default = ""
    for element in ET.parse(path).getroot().iter():
        if element.tag == "SetDefaults":
            if "path" in element.attrib:
                value = element.attrib["path"]
                if value.endswith(("/", "\\")):
                    value = value[:-1]
                default = value + "/"
        elif element.tag in ("Image", "Sound", "Font"):
            p = element.attrib.get("path", "")
            if p.startswith("!"):
                continue
            yield element.tag, default + p
            for extra in ("alphaimage", "alphagrid"):
                if extra in element.attrib:
                    yield "Image", default + element.attrib[extra]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tree", required=True)
    parser.add_argument("--paks", required=True)
    args = parser.parse_args()
    c = Checks()
    tree = args.tree

    c.check(os.path.isdir(os.path.join(tree, "xml")) and os.path.isdir(os.path.join(tree, "data")),
            f"data tree at {tree}")
    for name in ("main.pak", "xml.pak"):
        path = os.path.join(args.paks, name)
        c.check(os.path.isfile(path) and os.path.getsize(path) > 0, f"archive {path}")

    xmllint = shutil.which("xmllint")
    c.check(xmllint is not None, "xmllint found (Debian package libxml2-utils)")
    xml_files = []
    for base, _, files in os.walk(tree):
        xml_files += [os.path.join(base, f) for f in sorted(files) if f.endswith(".xml")]
    c.check(len(xml_files) > 0, "XML files in the tree")
    if xmllint:
        for path in sorted(xml_files):
            error = lint(xmllint, path)
            c.check(error is None, f"well-formed {path}: {error}")

    manifest = os.path.join(tree, "xml", "resource.xml")
    c.check(os.path.isfile(manifest), "xml/resource.xml")
    if os.path.isfile(manifest):
        for kind, rel in manifest_files(manifest):
            extensions = {"Image": IMAGE_EXTENSIONS, "Sound": (".wav", ".ogg"),
                          "Font": (".txt",)}[kind]
            c.check(exists_any(tree, rel, extensions), f"{kind} {rel} named in resource.xml")

    # Files that skins name by "path" lie under the data folder.
    for skin in ("xml/en/skin_en.xml", "xml/common_skin.xml"):
        path = os.path.join(tree, skin)
        c.check(os.path.isfile(path), skin)
        if not os.path.isfile(path):
            continue
        for element in ET.parse(path).getroot().iter():
            if "path" in element.attrib:
                rel = "data/" + element.attrib["path"]
                c.check(exists_any(tree, rel, IMAGE_EXTENSIONS), f"{rel} named in {skin}")
            if "psi" in element.attrib:
                path = os.path.join(tree, "data", element.attrib["psi"])
                c.check(os.path.isfile(path) and os.path.getsize(path) == 128,
                        f"particles {path} named in {skin}")

    # Every sound plays: a mono or stereo PCM file with samples in it.
    for base, _, files in os.walk(os.path.join(tree, "data")):
        for name in sorted(f for f in files if f.endswith(".wav")):
            path = os.path.join(base, name)
            try:
                with wave.open(path) as w:
                    ok = w.getnchannels() in (1, 2) and w.getsampwidth() == 2 and w.getnframes() > 100
            except (wave.Error, EOFError):
                ok = False
            c.check(ok, f"sound {path}")

    for playlist in ("menu_list.txt", "game_list.txt"):
        path = os.path.join(tree, "data", "music", playlist)
        c.check(os.path.isfile(path), f"data/music/{playlist}")
        if os.path.isfile(path):
            with open(path) as f:
                tracks = [line.strip() for line in f if line.strip()]
            c.check(len(tracks) > 0, f"tracks in {playlist}")
            for track in tracks:
                c.check(os.path.isfile(os.path.join(tree, track)), f"{track} named in {playlist}")

    print(f"{c.passed} passed, {c.failed} failed")
    return 1 if c.failed else 0


if __name__ == "__main__":
    sys.exit(main())
