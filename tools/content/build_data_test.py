#!/usr/bin/env python3
"""Tests of the data pipeline's own formats: quest text paths and tracker modules."""
import contextlib
import io
import os
import shutil
import struct
import sys
import tempfile
import unittest
import zlib
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import build_data  # noqa: E402
import centre_labels  # noqa: E402
import mod_writer  # noqa: E402
import particles  # noqa: E402

QUESTS = b"""<quests>
  <q header="Q">
    <sub_quests>
      <s holder="a" header="S">
        <dialog>
          <phrase talker="a" text="one"/>
          <question talker="a" text="ask">
            <answer text="yes"/>
            <answer text="more">
              <dialog>
                <phrase talker="a" text="nested"/>
              </dialog>
            </answer>
          </question>
          <ignored text="x"/>
          <phrase talker="a" text="three"/>
        </dialog>
      </s>
    </sub_quests>
  </q>
</quests>"""


class QuestTextsTest(unittest.TestCase):
    def test_paths_count_every_item_of_a_level(self):
        texts = build_data.quest_texts(ET.fromstring(QUESTS), "town")
        base = "root/quests/town/quests/q"
        d = base + "/sub_quests/s/dialog"
        self.assertEqual(texts, [
            (base, "header", "Q"),
            (base + "/sub_quests/s", "header", "S"),
            (d + "/phrase_1", "text", "one"),
            (d + "/question", "text", "ask"),
            (d + "/question/answer_1", "text", "yes"),
            (d + "/question/answer_2", "text", "more"),
            (d + "/question/answer_2/phrase_1", "text", "nested"),
            (d + "/phrase_3", "text", "three"),
        ])

    def test_merge_keeps_texts_the_document_already_has(self):
        doc = (b'<root><quests><town><quests><q header="Own"/></quests></town></quests>'
               b'<app title="T"/></root>')
        merged = ET.fromstring(build_data.merge_quest_texts(doc, [("town_quests.xml", QUESTS)]))
        self.assertEqual(merged.find("quests/town/quests/q").get("header"), "Own")
        self.assertEqual(merged.find("quests/town/quests/q/sub_quests/s/dialog/phrase_3").get("text"),
                         "three")
        self.assertEqual(merged.find("app").get("title"), "T")


SONG = """title: Test
bpm: 120
seed: 5
lead: bell
order: A B A
section A
chords: C Am F G
section B
chords: F#m D E7 A
"""


class ModWriterTest(unittest.TestCase):
    def test_module_layout(self):
        data = mod_writer.song_to_mod(SONG)
        self.assertEqual(data[1080:1084], b"M.K.")
        order_count, restart = data[950], data[951]
        order = list(data[952:952 + order_count])
        self.assertEqual((order_count, restart, order), (3, 127, [0, 1, 0]))
        sample_bytes = sum(struct.unpack(">H", data[20 + 30 * i + 22:20 + 30 * i + 24])[0] * 2
                           for i in range(31))
        self.assertEqual(len(data), 1084 + 2 * 1024 + sample_bytes)

    def test_same_song_same_bytes(self):
        self.assertEqual(mod_writer.song_to_mod(SONG), mod_writer.song_to_mod(SONG))

    def test_bad_songs_are_refused(self):
        for text in (SONG.replace("chords: C Am F G", "chords: C Am F"),
                     SONG.replace("Am", "Hm"),
                     SONG.replace("order: A B A", "order: A C"),
                     SONG.replace("lead: bell", "lead: tuba")):
            with self.assertRaises(mod_writer.SongError):
                mod_writer.song_to_mod(text)


class ParticlesTest(unittest.TestCase):
    def test_description_fields_at_their_offsets(self):
        data = particles.description("normal=1 emission=40 lifetime=-1 direction=90 speed=20,60 "
                                     "colour_end=0.5,0.25,1,0")
        self.assertEqual(len(data), 128)
        self.assertEqual(struct.unpack_from("<Iif", data, 0), (0x20000, 40, -1.0))
        self.assertAlmostEqual(struct.unpack_from("<f", data, 20)[0], 1.5707963, places=6)
        self.assertEqual(struct.unpack_from("<2f", data, 32), (20.0, 60.0))
        self.assertEqual(struct.unpack_from("<4f", data, 104), (0.5, 0.25, 1.0, 0.0))

    def test_additive_by_default(self):
        self.assertEqual(struct.unpack_from("<I", particles.description("emission=5"), 0)[0], 0)

    def test_bad_settings_are_refused(self):
        for settings in ("bogus=1", "speed=1", "emission", "colour_start=1,1,1"):
            with self.assertRaises(particles.ParticleError):
                particles.description(settings)


MKPAK = os.environ.get("VELMORA_MKPAK", "")


class CentreLabelsTest(unittest.TestCase):
    FONT = ('Define Chars ("A" "V" "i" \'"\' "?");\n'
            'Define Widths (10 8 3 4 6);\n'
            'LayerSetKerningPairs Main ("AV") (-2);\n')
    PROPERTIES = """<root>
  <menu>
    <ok
      back_offset="26; 15"
      dimensions="100; 40"
    />
  </menu>
  <dialog>
    <menu>
      <ok
        back_offset="26; 15"
        dimensions="60; 40"
      />
    </menu>
  </dialog>
</root>
"""

    def test_width_adds_advances_and_kerning_and_unknown_characters_count_as_question_marks(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "f.txt")
            with open(path, "w", encoding="latin-1") as out:
                out.write(self.FONT)
            advance, kerning = centre_labels.read_font(path)
        for label, expected in (("AV", 16), ("VA", 18), ('i"', 7), ("Z", 6), ("", 0)):
            self.assertEqual(centre_labels.width(label, advance, kerning), expected, label)

    def test_only_the_element_of_the_exact_path_moves_and_the_offset_stays_inside(self):
        advance, kerning = {"A": 10}, {}
        source = centre_labels.centre(self.PROPERTIES, "dialog/menu/ok", "AA", advance, kerning, "p")
        self.assertEqual(source.count('back_offset="20; 15"'), 1)
        self.assertLess(source.index('back_offset="26; 15"'), source.index('back_offset="20; 15"'))
        # a label wider than its button keeps a small margin
        source = centre_labels.centre(self.PROPERTIES, "menu/ok", "A" * 12, advance, kerning, "p")
        self.assertIn('back_offset="4; 15"', source)
        with self.assertRaises(SystemExit):
            centre_labels.centre(self.PROPERTIES, "dialog/ok", "A", advance, kerning, "p")


@unittest.skipUnless(os.path.isfile(MKPAK) and shutil.which("rsvg-convert") and shutil.which("sox"),
                     "needs the pak writer (VELMORA_MKPAK), rsvg-convert and sox")
class PipelineTest(unittest.TestCase):
    """A small content folder built twice: the second run writes nothing, a changed source
    redoes its own product only, and a product whose source is gone leaves the tree."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="content_test")
        self.src = os.path.join(self.dir, "content")
        files = {
            "xml/en/en.xml": '<?xml version="1.0" encoding="utf-8"?>\n<root><app title="T"/></root>\n',
            "xml/locations/town_quests.xml": QUESTS.decode(),
            "data/music/menu_list.txt": "data/music/t.mod\n",
            "art/art.txt": "data/a 16 16 gen:icon:coin\ndata/b 16 16 gen:icon:star\n",
            "sounds/sounds.txt": "data/sounds/s: synth 0.05 sine 440\n",
            "music/t.song": SONG,
            "fonts/fonts.txt": "# none\n",
            "particles/particles.txt": "data/particles/p: emission=5\n",
        }
        for rel, text in files.items():
            self.write(rel, text)
        self.fontgen = os.path.join(self.dir, "fontgen")
        self.write("../fontgen", "not used")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, rel, text):
        path = os.path.join(self.src, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def build(self):
        out = os.path.join(self.dir, "out")
        args = ["--source", self.src, "--tree", os.path.join(out, "tree"), "--work",
                os.path.join(out, "work"), "--paks", os.path.join(out, "app"), "--mkpak", MKPAK,
                "--fontgen", self.fontgen, "--jobs", "2"]
        with contextlib.redirect_stderr(io.StringIO()) as err:
            self.assertEqual(build_data.main(args), 0, err.getvalue())
        tree = os.path.join(out, "tree")
        times = {}
        for base, _, names in os.walk(tree):
            for name in names:
                path = os.path.join(base, name)
                times[os.path.relpath(path, tree)] = os.stat(path).st_mtime_ns
        with open(os.path.join(out, "app", "main.pak"), "rb") as f:
            pak = f.read()
        return times, pak

    def test_builds_again_only_what_changed(self):
        first, pak = self.build()
        self.assertEqual(set(first), {"xml/en/en.xml", "xml/locations/town_quests.xml",
                                      "data/music/menu_list.txt", "data/a.png", "data/b.png",
                                      "data/sounds/s.wav", "data/music/t.mod",
                                      "data/particles/p.psi"})
        self.assertTrue(os.path.isfile(os.path.join(self.dir, "out", "app", "data", "a.png")))

        second, pak_again = self.build()
        self.assertEqual(second, first)
        self.assertEqual(pak_again, pak)

        self.write("sounds/sounds.txt", "data/sounds/s: synth 0.05 sine 880\n")
        self.write("art/art.txt", "data/a 16 16 gen:icon:coin\n")
        third, _ = self.build()
        self.assertNotEqual(third["data/sounds/s.wav"], first["data/sounds/s.wav"])
        self.assertEqual(third["data/a.png"], first["data/a.png"])
        self.assertNotIn("data/b.png", third)

        # The list beside the archives follows the tree: each file once, with its size
        # and CRC-32, and its own CRC-32 at its end.
        out = os.path.join(self.dir, "out")
        with open(os.path.join(out, "app", "checksums.txt"), "rb") as f:
            lines = f.read().split(b"\n")
        self.assertEqual(lines[0], b"velmora data checksums 1")
        self.assertEqual(lines[-1], b"")
        body = b"\n".join(lines[:-2]) + b"\n"
        self.assertEqual(lines[-2], b"end %08x" % zlib.crc32(body))
        listed = {}
        for line in lines[1:-2]:
            crc, size, name = line.split(b" ", 2)
            listed[name.decode()] = (crc, int(size))
        self.assertEqual(set(listed), set(third))
        for rel, (crc, size) in listed.items():
            with open(os.path.join(out, "tree", rel), "rb") as f:
                data = f.read()
            self.assertEqual((crc, size), (b"%08x" % zlib.crc32(data), len(data)), rel)

    def test_a_fault_names_its_line(self):
        self.write("art/art.txt", "data/a 16 16 gen:icon:coin\ndata/c 16 gen:icon:star\n")
        out = os.path.join(self.dir, "out")
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            result = build_data.main(["--source", self.src, "--tree", os.path.join(out, "tree"),
                                      "--work", os.path.join(out, "work"), "--paks", out,
                                      "--mkpak", MKPAK, "--fontgen", self.fontgen])
        self.assertEqual(result, 1)
        self.assertIn("art.txt:2", err.getvalue())


if __name__ == "__main__":
    unittest.main()
