#!/usr/bin/env python3
"""Builds the game's data tree and its two archives from the sources in content/.

  xml/**            copied to <tree>/xml/**          (packed into xml.pak)
  data/**           copied to <tree>/data/**         (packed into main.pak)
  art/art.txt       pictures rendered from SVG       <tree>/data/...png
  sounds/sounds.txt sounds synthesised with sox      <tree>/data/sounds/...wav
  music/*.song      tracker modules                  <tree>/data/music/...mod
  fonts/fonts.txt   image fonts made by fontgen      <tree>/data/fonts/...
  particles/particles.txt  particle emitters         <tree>/data/particles/...psi

Every product is remembered with a hash of what made it, so a second run only
redoes what changed. Files packed carry one fixed time, so the archives are the
same bytes on every machine. Beside the archives goes "checksums.txt": every file of the
tree (and so every entry of the archives) with its size and CRC-32, which the program's
start holds its data against.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import shlex
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET
import zlib

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import svg_art  # noqa: E402
import mod_writer  # noqa: E402
import particles  # noqa: E402

FIXED_TIME = 1577836800  # 2020-01-01, stored in the archives for every file
SOX_RATE = "22050"
LATIN1 = bytes(list(range(32, 127)) + list(range(160, 256)))


class BuildError(Exception):
    pass


def require(tool, package):
    path = shutil.which(tool)
    if not path:
        raise BuildError(f"'{tool}' not found: install the Debian package '{package}' "
                         "(scripts/install-deps.sh lists it)")
    return path


def run(cmd):
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        raise BuildError(f"failed ({done.returncode}): {' '.join(map(shlex.quote, cmd))}\n"
                         f"{done.stdout}")


def digest(*parts):
    h = hashlib.sha256()
    for p in parts:
        h.update(p if isinstance(p, bytes) else str(p).encode())
        h.update(b"\0")
    return h.hexdigest()


def read_table(path):
    """Lines of a list file without comment lines ("#" first) and blanks, with their numbers."""
    rows = []
    if not os.path.isfile(path):
        raise BuildError(f"{path} is missing")
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if line and not line.startswith("#"):
                rows.append((number, line))
    return rows


def quest_texts(root, town):
    """(path, attribute, text) of every text of one quests document."""
    out = []

    def dialog(level, element):
        n = 0
        for item in element:
            if item.tag not in ("phrase", "question"):
                continue
            n += 1
            if item.tag == "phrase":
                out.append((f"{level}/phrase_{n}", "text", item.get("text", "")))
                continue
            question = f"{level}/question"
            out.append((question, "text", item.get("text", "")))
            for k, answer in enumerate(item.findall("answer"), 1):
                out.append((f"{question}/answer_{k}", "text", answer.get("text", "")))
                nested = answer.find("dialog")
                if nested is not None:
                    dialog(f"{question}/answer_{k}", nested)

    for quest in root:
        qpath = f"root/quests/{town}/quests/{quest.tag}"
        out.append((qpath, "header", quest.get("header", "")))
        sub_quests = quest.find("sub_quests")
        for sub in (sub_quests if sub_quests is not None else []):
            spath = f"{qpath}/sub_quests/{sub.tag}"
            out.append((spath, "header", sub.get("header", "")))
            d = sub.find("dialog")
            if d is not None:
                dialog(f"{spath}/dialog", d)
    return out


def merge_quest_texts(text_document, quest_files):
    """The language text document with the quests' texts added where it has none."""
    root = ET.fromstring(text_document)
    for name, data in quest_files:
        town = name[:-len("_quests.xml")]
        for path, attribute, text in quest_texts(ET.fromstring(data), town):
            parts = path.split("/")
            if parts[0] != root.tag:
                raise BuildError(f"text document root is '{root.tag}', not '{parts[0]}'")
            node = root
            for part in parts[1:]:
                child = node.find(part)
                if child is None:
                    child = ET.SubElement(node, part)
                node = child
            if attribute not in node.attrib:
                node.set(attribute, text)
    ET.indent(root, "  ")
    return b'<?xml version="1.0" encoding="utf-8"?>\n' + ET.tostring(root, encoding="utf-8") + b"\n"


class Builder:
    def __init__(self, args):
        self.src = os.path.abspath(args.source)
        self.tree = os.path.abspath(args.tree)
        self.work = os.path.abspath(args.work)
        self.jobs = max(1, args.jobs)
        self.args = args
        self.cache_path = os.path.join(self.work, "cache.json")
        try:
            with open(self.cache_path) as f:
                self.cache = json.load(f)
        except (OSError, ValueError):
            self.cache = {}
        self.made = {}  # output (relative to the tree) -> hash
        self.tasks = []  # (output, hash, callable)

    def out(self, rel):
        return os.path.join(self.tree, rel)

    def add(self, rel, key, action):
        if rel in self.made:
            raise BuildError(f"{rel} is made twice")
        self.made[rel] = key
        if self.cache.get(rel) == key and os.path.exists(self.out(rel)):
            return
        self.tasks.append((rel, key, action))

    # The language text documents get the texts of every town's quests, at the paths
    # where the game looks for them (root/quests/<town>/quests/<quest>/...).
    def texts(self):
        folder = os.path.join(self.src, "xml", "locations")
        names = os.listdir(folder) if os.path.isdir(folder) else []
        quest_files = sorted(f for f in names if f.endswith("_quests.xml"))
        sources = [open(os.path.join(folder, f), "rb").read() for f in quest_files]
        for language in sorted(os.listdir(os.path.join(self.src, "xml"))):
            path = os.path.join(self.src, "xml", language, language + ".xml")
            if not os.path.isfile(path):
                continue
            rel = os.path.relpath(path, self.src)
            data = open(path, "rb").read()
            key = digest("texts", data, *quest_files, *sources)
            self.add(rel, key, lambda rel=rel, data=data: self.write(
                rel, merge_quest_texts(data, zip(quest_files, sources))))

    # Sources copied as they are.
    def copy_folder(self, folder, skip=()):
        root = os.path.join(self.src, folder)
        for base, dirs, files in os.walk(root):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(base, name)
                rel = os.path.relpath(path, self.src)
                if rel in skip:
                    continue
                with open(path, "rb") as f:
                    data = f.read()
                self.add(rel, digest("copy", data), lambda rel=rel, data=data: self.write(rel, data))

    def write(self, rel, data):
        path = self.out(rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    # Pictures.
    def art(self):
        rsvg = require("rsvg-convert", "librsvg2-bin")
        table = os.path.join(self.src, "art", "art.txt")
        for number, line in read_table(table):
            parts = line.split()
            if len(parts) != 4:
                raise BuildError(f"{table}:{number}: expected 'output width height source'")
            rel, width, height, source = parts
            rel = rel + ".png"
            if source.startswith("gen:"):
                name, _, arg = source[4:].partition(":")
                if name not in svg_art.GENERATORS:
                    raise BuildError(f"{table}:{number}: no generated picture '{name}'")
                try:
                    svg = svg_art.make(name, arg, int(width), int(height))
                except Exception as e:  # a generator's fault, reported with its line
                    raise BuildError(f"{table}:{number}: {type(e).__name__}: {e}")
                keep = False
            else:
                path = os.path.join(self.src, "art", source)
                try:
                    with open(path, "rb") as f:
                        svg = f.read().decode("utf-8")
                except OSError as e:
                    raise BuildError(f"{table}:{number}: {e}")
                keep = True
            key = digest("art", svg, width, height, keep)
            self.add(rel, key, lambda rel=rel, svg=svg, w=width, h=height, keep=keep:
                     self.render(rsvg, rel, svg, w, h, keep))

    def render(self, rsvg, rel, svg, width, height, keep):
        svg_path = os.path.join(self.work, "svg", rel[:-4] + ".svg")
        os.makedirs(os.path.dirname(svg_path), exist_ok=True)
        with open(svg_path, "w", encoding="utf-8") as f:
            f.write(svg)
        os.makedirs(os.path.dirname(self.out(rel)), exist_ok=True)
        cmd = [rsvg, "-w", width, "-h", height]
        if keep:
            cmd.append("-a")
        run(cmd + ["-o", self.out(rel), svg_path])

    # Sounds: each line "output: sox effects", made from silence ("-n").
    def sounds(self):
        sox = require("sox", "sox")
        table = os.path.join(self.src, "sounds", "sounds.txt")
        for number, line in read_table(table):
            rel, sep, effects = line.partition(":")
            if not sep or not effects.strip():
                raise BuildError(f"{table}:{number}: expected 'output: sox effects'")
            rel = rel.strip()
            chain = [shlex.split(part) for part in effects.split("|")]
            if rel.endswith(".ogg"):
                # an Ogg Vorbis track (for the music player), with a fixed stream serial
                oggenc = require("oggenc", "vorbis-tools")
                self.add(rel, digest("ogg", chain), lambda rel=rel, chain=chain:
                         self.ogg(sox, oggenc, rel, chain))
                continue
            rel += ".wav"
            key = digest("sound", chain)
            self.add(rel, key, lambda rel=rel, chain=chain: self.sound(sox, rel, chain))

    def sound(self, sox, rel, chain):
        os.makedirs(os.path.dirname(self.out(rel)), exist_ok=True)
        self.sound_to(sox, self.out(rel), chain)

    def sound_to(self, sox, out, chain):
        rel = os.path.relpath(out, self.tree)
        if len(chain) == 1:
            run([sox, "-R", "-n", "-r", SOX_RATE, "-c", "1", "-b", "16", out] + chain[0])
            return
        # Several parts one after another: each made alone, then joined.
        parts = []
        for i, effects in enumerate(chain):
            part = os.path.join(self.work, "sound_parts", f"{rel.replace('/', '_')}.{i}.wav")
            os.makedirs(os.path.dirname(part), exist_ok=True)
            run([sox, "-R", "-n", "-r", SOX_RATE, "-c", "1", "-b", "16", part] + effects)
            parts.append(part)
        run([sox, "-R"] + parts + [out])

    def ogg(self, sox, oggenc, rel, chain):
        wav = os.path.join(self.work, "ogg_parts", rel.replace("/", "_") + ".wav")
        os.makedirs(os.path.dirname(wav), exist_ok=True)
        self.sound_to(sox, wav, chain)
        os.makedirs(os.path.dirname(self.out(rel)), exist_ok=True)
        run([oggenc, "-Q", "--serial", "4242", "-q", "3", "-o", self.out(rel), wav])

    # Music: songs written as text, turned into tracker modules.
    def music(self):
        folder = os.path.join(self.src, "music")
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".song"):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            rel = "data/music/" + name[:-5] + ".mod"
            key = digest("music", text, open(mod_writer.__file__, "rb").read())
            self.add(rel, key, lambda rel=rel, text=text, path=path:
                     self.write(rel, mod_writer.song_to_mod(text, path)))

    # Particle emitters: "output: settings", written as 128-byte descriptions.
    def particles(self):
        table = os.path.join(self.src, "particles", "particles.txt")
        for number, line in read_table(table):
            rel, sep, settings = line.partition(":")
            if not sep:
                raise BuildError(f"{table}:{number}: expected 'output: settings'")
            try:
                data = particles.description(settings)
            except (particles.ParticleError, ValueError) as e:
                raise BuildError(f"{table}:{number}: {e}")
            rel = rel.strip() + ".psi"
            self.add(rel, digest("particles", data), lambda rel=rel, data=data: self.write(rel, data))

    # Image fonts: "output: fontgen options".
    def fonts(self):
        fontgen = os.path.abspath(self.args.fontgen)
        try:
            with open(fontgen, "rb") as f:
                tool = hashlib.sha256(f.read()).hexdigest()
        except OSError as e:
            raise BuildError(f"the font generator: {e}")
        table = os.path.join(self.src, "fonts", "fonts.txt")
        for number, line in read_table(table):
            rel, sep, options = line.partition(":")
            if not sep:
                raise BuildError(f"{table}:{number}: expected 'output: fontgen options'")
            rel = rel.strip()
            opts = []
            for opt in shlex.split(options):
                # every printable Latin-1 character, so typed names with accents show too
                opts += ["--chars", LATIN1] if opt == "--latin1" else [opt]
            key = digest("font", opts, tool)
            self.add(rel + ".txt", key, lambda rel=rel, opts=opts: self.font(fontgen, rel, opts))
            self.made[rel + ".png"] = key

    def font(self, fontgen, rel, opts):
        os.makedirs(os.path.dirname(self.out(rel)), exist_ok=True)
        run([fontgen, "--out", self.out(rel)] + opts)

    def execute(self):
        if not self.tasks:
            return
        with concurrent.futures.ThreadPoolExecutor(self.jobs) as pool:
            futures = {pool.submit(action): rel for rel, key, action in self.tasks}
            errors = []
            for future in concurrent.futures.as_completed(futures):
                try:
                    future.result()
                except BuildError as e:
                    errors.append(f"{futures[future]}: {e}")
        for rel, key, _ in self.tasks:
            if not any(e.startswith(rel + ":") for e in errors):
                self.cache[rel] = key
        self.save_cache()
        if errors:
            raise BuildError("\n".join(sorted(errors)))

    def save_cache(self):
        os.makedirs(self.work, exist_ok=True)
        tmp = self.cache_path + ".tmp"
        with open(tmp, "w") as f:
            json.dump(self.cache, f, indent=0, sort_keys=True)
        os.replace(tmp, self.cache_path)

    def prune(self):
        """Removes files of the tree that no source makes any more."""
        for base, dirs, files in os.walk(self.tree, topdown=False):
            for name in files:
                rel = os.path.relpath(os.path.join(base, name), self.tree)
                if rel not in self.made:
                    os.remove(os.path.join(base, name))
                    self.cache.pop(rel, None)
            if base != self.tree and not os.listdir(base):
                os.rmdir(base)

    def pack(self):
        mkpak = os.path.abspath(self.args.mkpak)
        os.makedirs(self.args.paks, exist_ok=True)
        for folder, archive in (("xml", "xml.pak"), ("data", "main.pak")):
            stage = os.path.join(self.work, "stage_" + folder)
            shutil.rmtree(stage, ignore_errors=True)
            for rel in sorted(self.made):
                if not rel.startswith(folder + "/"):
                    continue
                target = os.path.join(stage, rel)
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copyfile(self.out(rel), target)
                os.utime(target, (FIXED_TIME, FIXED_TIME))
            os.makedirs(stage, exist_ok=True)
            run([mkpak, stage, os.path.join(os.path.abspath(self.args.paks), archive)])


CHECKSUMS_FORM = b"velmora data checksums 1\n"


def checksums_text(tree, made):
    """The list the program's start holds its data against: each file of the tree (each is
    also an entry of its archive) with zlib's CRC-32 and its size, in byte order of the
    names, then a line with the CRC-32 of everything before it."""
    lines = [CHECKSUMS_FORM]
    for rel in sorted(made, key=lambda r: r.encode()):
        with open(os.path.join(tree, rel), "rb") as f:
            data = f.read()
        lines.append(b"%08x %d %s\n" % (zlib.crc32(data), len(data), rel.encode()))
    body = b"".join(lines)
    return body + b"end %08x\n" % zlib.crc32(body)


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def place_beside(tree, made, folder):
    """Copies the tree's files into the program's folder where they differ: some readers
    look for files on the disk only, and the program writes its own files there too."""
    for rel in sorted(made):
        source = os.path.join(tree, rel)
        target = os.path.join(folder, rel)
        with open(source, "rb") as f:
            data = f.read()
        try:
            with open(target, "rb") as f:
                if f.read() == data:
                    continue
        except OSError:
            pass
        os.makedirs(os.path.dirname(target), exist_ok=True)
        tmp = target + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, target)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the content folder")
    parser.add_argument("--tree", required=True, help="where the data tree is written")
    parser.add_argument("--work", required=True, help="folder for intermediate files")
    parser.add_argument("--paks", required=True,
                        help="the program's folder: main.pak, xml.pak and the tree's files go there")
    parser.add_argument("--mkpak", required=True)
    parser.add_argument("--fontgen", required=True)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = parser.parse_args(argv)
    try:
        b = Builder(args)
        b.texts()
        b.copy_folder("xml", skip=set(b.made))
        b.copy_folder("data")
        b.art()
        b.sounds()
        b.music()
        b.particles()
        b.fonts()
        b.execute()
        b.prune()
        b.save_cache()
        b.pack()
        place_beside(b.tree, b.made, os.path.abspath(args.paks))
        write_if_changed(os.path.join(os.path.abspath(args.paks), "checksums.txt"),
                         checksums_text(b.tree, b.made))
    except BuildError as e:
        print(f"content: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
