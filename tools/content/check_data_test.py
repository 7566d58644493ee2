#!/usr/bin/env python3
"""Tests of the data check's rules that reason about the data: medal roads, the quest
operations read from the game's table, the places of the balloons, the storage panels and the
power-ups, the power-ups' marks, keys named twice and the pictures' opaque boxes."""
import contextlib
import io
import os
import struct
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_data  # noqa: E402

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


class Recorder(check_data.Checks):
    def __init__(self):
        super().__init__()
        self.failures = []

    def check(self, ok, what):
        super().check(ok, what)
        if not ok:
            self.failures.append(what)


def run(rule, *args):
    c = Recorder()
    with contextlib.redirect_stdout(io.StringIO()):
        rule(c, *args)
    return c


def png(width, height, opaque):
    """An RGBA PNG whose pixels are opaque inside the (x, y, w, h) box, transparent elsewhere."""
    x0, y0, w, h = opaque
    rows = b""
    for y in range(height):
        row = bytearray()
        for x in range(width):
            inside = x0 <= x < x0 + w and y0 <= y < y0 + h
            row += bytes((200, 100, 50, 255 if inside else 0))
        rows += b"\x00" + bytes(row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


class MedalRoadsTest(unittest.TestCase):
    # Thresholds for every counting medal, three levels (one for target_clicks).
    def common(self, products):
        groups = {}
        for medal, (levels, prop) in check_data.MEDALS.items():
            for level in range(levels if prop else 0):
                groups[f"root/trophy_room_screen/medals/{medal}/level_{level}"] = {prop: "5"}
        groups["root/vegetations/daisy_0"] = {"upgrade_to_vegetation": "daisy_1"}
        groups["root/vegetations/daisy_1"] = {}
        for i, name in enumerate(products, 1):
            groups[f"root/vegetations/daisy_1/nodes/node_1/product_{i}"] = {"product": name, "probability": "1"}
            groups[f"root/products/{name}"] = {"price": "6"}
        groups["root/locations/location_1/farm/bouquets/order"] = {"bouquet": "daisy;daisy"}
        groups["root/locations/location_1/bug_arriver/waves/wave"] = {"bugs": "snail"}
        return groups

    farm = ET.fromstring('<farm><buy_vegetation_set vegetations="daisy_0"/></farm>')

    def quests(self, *actions):
        body = "".join(f"<{a}/>" for a in actions)
        return [ET.fromstring(f'<quests><q><actions>{body}<set_mark mark="win"/></actions></q></quests>')]

    def test_a_full_road_passes(self):
        c = run(check_data.medal_roads, self.common(["daisy", "p_a_1", "p_b_2", "p_c_3"]), [self.farm],
                self.quests("add_dragon_medal1", "add_dragon_medal2", "add_dragon_medal3"))
        self.assertEqual(c.failures, [])

    def test_each_gap_is_named(self):
        common = self.common(["daisy", "p_a_1", "p_c_3"])
        del common["root/trophy_room_screen/medals/trade_medal/level_2"]
        c = run(check_data.medal_roads, common, [self.farm],
                self.quests("add_dragon_medal3", "add_dragon_medal1", "add_dragon_medal1"))
        text = "\n".join(c.failures)
        self.assertEqual(len(c.failures), 3, text)
        self.assertIn("trade_medal/level_2", text)
        self.assertIn("at level 1 it counts products whose names end in 2", text)
        # Two awards below level 1 cannot both count: the third level has no road.
        self.assertIn("awards level 3", text)

    def test_a_product_of_a_plant_that_is_never_sold_does_not_count(self):
        farm = ET.fromstring('<farm><buy_vegetation_set vegetations="tulip_0"/></farm>')
        c = run(check_data.medal_roads, self.common(["daisy", "p_a_1", "p_b_2", "p_c_3"]), [farm],
                self.quests("add_dragon_medal1", "add_dragon_medal2", "add_dragon_medal3"))
        self.assertEqual(len([f for f in c.failures if "gather_product" in f]), 3, c.failures)


class QuestOperationsTest(unittest.TestCase):
    def test_the_games_table_is_read_without_attribute_names(self):
        found = check_data.quest_operations(os.path.join(SOURCE, "game", "economy", "quest_contract.cpp"))
        self.assertIsNotNone(found)
        actions, conditions = found
        self.assertEqual((actions, conditions), (check_data.QUEST_ACTIONS, check_data.QUEST_CONDITIONS))
        self.assertNotIn("quest_name", actions)
        self.assertIsNone(check_data.quest_operations(os.path.join(SOURCE, "missing.cpp")))


class BalloonTest(unittest.TestCase):
    def test_places(self):
        cases = [
            # (size, tail point, opens downwards) -> top-left corner
            ((300, 100), (400, 300), False, (120, 200)),   # above, the tail at its right
            ((300, 100), (0, 0), False, (-20, 0)),         # both flips: the top-left corner
            ((300, 100), (100, 300), False, (80, 200)),    # too far left: opens to the right
            ((300, 100), (790, 590), False, (500, 490)),   # held inside at the right and bottom
            ((300, 100), (400, 300), True, (120, 300)),    # opens downwards
        ]
        for size, (x, y), down, expected in cases:
            self.assertEqual(check_data.placed_balloon(size[0], size[1], x, y, 20, down), expected,
                             (size, x, y, down))
        # Asked to open to the right, below or above its point.
        self.assertEqual(check_data.placed_balloon(300, 100, 50, 226, 20, True, True), (30, 226))
        self.assertEqual(check_data.placed_balloon(300, 100, 50, 226, 20, False, True), (30, 126))

    def test_wrapping(self):
        advances = {ch: 10 for ch in " abcdefghijklmnopqrstuvwxyz"}
        self.assertEqual(check_data.wrapped_size("abc def ghi", advances, 20, 75), (70, 40))
        self.assertEqual(check_data.wrapped_size("abcdefghij", advances, 20, 50), (100, 20))


class DuplicateKeysTest(unittest.TestCase):
    def test_a_repeated_name_is_found_at_any_depth_but_list_entries_are_not(self):
        cases = [
            ("<root><button><ok label='OK'/><buy label='Buy'/></button></root>", []),
            ("<root><button><ok label='OK'/><ok label='Fine'/></button></root>", ["root/button/ok"]),
            # The same name under different parents is two keys.
            ("<root><a><x/></a><b><x/></b></root>", []),
            ("<root><a><x/><y/><x/><x/></a></root>", ["root/a/x", "root/a/x"]),
            ("<root><waves><wave./><wave./></waves></root>", []),
        ]
        for text, expected in cases:
            self.assertEqual(check_data.duplicate_keys(ET.fromstring(text)), expected, text)


class StoragePanelsTest(unittest.TestCase):
    farm = ET.fromstring(
        "<farm><water_storage>"
        "<level_1 object='barrel_1' position='84 168'/><level_2 object='barrel_2' position='94 162'/>"
        "<level_3 object='barrel_3' position='102 156'/></water_storage><product_storage>"
        "<level_1 object='box_1' position='222 178'/><level_2 object='box_2' position='230 172'/>"
        "<level_3 object='box_3' position='238 166'/></product_storage></farm>")

    def failures(self, barrel_offset, box_offset, objects=()):
        root = "root/locations/location_1/shop_control/click_obj_buttons"
        language = {
            "root/shop_screen_farm/to_town": {"position": "20; 8", "dimensions": "220; 52", "back_image": "b"},
            f"{root}/water_storage/buy_barrel": {"buy_img": "panel", "offset": barrel_offset},
            f"{root}/product_storage/buy_box": {"buy_img": "panel", "offset": box_offset},
        }
        ids = {f"root/{s}/{k}_{n}/{g}": f"gauge_{n}" for s, k, g in (
            ("water_storage", "barrel", "barrel"), ("product_storage", "box", "storage")) for n in (1, 2, 3)}
        with tempfile.TemporaryDirectory() as tree:
            for name, size in (("panel", (160, 84)), ("gauge_1", (18, 58)), ("gauge_2", (18, 64)),
                               ("gauge_3", (18, 70))):
                with open(os.path.join(tree, name + ".png"), "wb") as f:
                    f.write(png(size[0], size[1], (0, 0) + size))
            c = run(check_data.storage_panels, check_data.Pictures(tree), ids, language, "location_1",
                    self.farm, [], list(objects))
        return c.failures

    def test_panels_above_their_storages_and_apart_pass(self):
        self.assertEqual(self.failures("-92; -95", "-54; -105"), [])

    def test_overlaps_are_named(self):
        text = "\n".join(self.failures("-45; -96", "-35; -100"))
        self.assertIn("the barrel panel of level 2 at (49, 66, 160, 84) and the box panel of level 2", text)
        text = "\n".join(self.failures("-92; -110", "-54; -105"))
        self.assertIn("covers none of the shop's buttons and panels (covers ['to_town'])", text)
        text = "\n".join(self.failures("-92; -60", "-54; -105"))
        self.assertIn("the buy_barrel panel of level 2 at (2, 102, 160, 84) covers none of its gauges", text)

    def test_only_the_standing_level_of_the_storage_is_an_obstacle(self):
        # The barrel of level 3 is not there while level 2 is on sale, and the other way round.
        barrels = [("barrel_2", (20, 140, 80, 90)), ("barrel_3", (20, 140, 80, 90))]
        text = "\n".join(self.failures("-92; -95", "-54; -105", barrels))
        self.assertNotIn("level 2 at (2, 67, 160, 84) covers none of the farm's objects", text)
        self.assertIn("level 3 at (10, 61, 160, 84) covers none of the farm's objects (covers ['barrel_2'])", text)


class StorageLevelsTest(unittest.TestCase):
    ids = {f"root/{s}/{k}_{n}/{g}": f"gauge_{n}" for s, k, g in (
        ("water_storage", "barrel", "barrel"), ("product_storage", "box", "storage")) for n in (1, 2, 3)}

    def failures(self, barrels, boxes, objects):
        farm = ET.fromstring(
            "<farm><water_storage>" + "".join(f"<level_{n} object='barrel_{n}' position='{p}'/>"
                                                for n, p in enumerate(barrels, 1)) +
            "</water_storage><product_storage>" + "".join(f"<level_{n} object='box_{n}' position='{p}'/>"
                                                          for n, p in enumerate(boxes, 1)) +
            "</product_storage></farm>")
        with tempfile.TemporaryDirectory() as tree:
            for name, size in (("gauge_1", (18, 58)), ("gauge_2", (18, 64)), ("gauge_3", (18, 70))):
                with open(os.path.join(tree, name + ".png"), "wb") as f:
                    f.write(png(size[0], size[1], (0, 0) + size))
            c = run(check_data.storage_levels, check_data.Pictures(tree), self.ids, "location_1", farm, objects)
        return "\n".join(c.failures)

    def test_gauges_side_by_side_beside_bigger_levels_pass(self):
        objects = [("barrel_1", (17, 153, 46, 67)), ("barrel_2", (14, 149, 52, 75)), ("box_1", (135, 172, 60, 55)),
                   ("owl", (262, 169, 44, 55))]
        self.assertEqual(self.failures(["70 168", "89 162", "108 156"], ["203 178", "222 172"], objects), "")

    def test_a_gauge_over_another_a_smaller_level_on_top_and_a_storage_over_a_power_up_are_named(self):
        objects = [("barrel_1", (17, 153, 46, 67)), ("barrel_2", (20, 149, 52, 75)), ("box_1", (240, 172, 60, 55)),
                   ("owl", (262, 169, 44, 55))]
        text = self.failures(["84 168", "94 162"], ["222 178"], objects)
        self.assertIn("the water_storage gauge of level 2 at (94, 162, 18, 64) covers nothing "
                      "(covers ['the water_storage gauge of level 1'])", text)
        self.assertIn("barrel_2 at (20, 149, 52, 75) covers barrel_1", text)
        self.assertIn("box_1 at (240, 172, 60, 55) covers none of the farm's other objects (covers ['owl'])", text)


class PowerUpMarksTest(unittest.TestCase):
    farm = ET.fromstring("<farm><shop><buy items='ridges; well; owl; altar'/></shop></farm>")
    common = {f"root/shop/location_3/{k}/levels": {"count": "2"} for k in ("owl", "altar", "clock")}

    def failures(self, marks):
        return run(check_data.power_up_marks, self.common, [("location_3.xml", self.farm)], set(marks)).failures

    def test_every_level_of_every_listed_kind_needs_its_mark(self):
        self.assertEqual(self.failures({"shop_owl_1", "shop_owl_2", "shop_altar_1", "shop_altar_2"}), [])
        self.assertEqual(self.failures({"shop_owl_1", "shop_owl_2", "shop_altar_1"}), [
            "location_3: level 2 of the altar on sale opens: a quest or root/set_mark_by_day sets shop_altar_2"])
        # The clock has levels, but this shop does not list it.
        self.assertEqual(len(self.failures(set())), 4)


class PowerUpOffersTest(unittest.TestCase):
    """Two power-ups (a 40 x 40 picture) with their 56 x 54 panels above them, one bed below."""
    beds = [("root/locations/location_3/farm/ridges/at_start/ridge_1", (100, 300), (60, 280, 80, 40), True)]

    def failures(self, changes=None, panels=()):
        common = {}
        for kind, x in (("owl", 300), ("altar", 400)):
            common[f"root/shop/location_3/{kind}"] = {"position": f"{x}; 200"}
            common[f"root/shop/location_3/{kind}/levels"] = {"count": "1"}
            common[f"root/shop/location_3/{kind}/levels/level_1"] = {"image_offset": "0; -30"}
            common[f"root/shop/location_3/{kind}/levels/level_1/animations/stand"] = {
                "anim_image": "figure", "image_offset": "0; -30"}
            common[f"root/shop/location_3/{kind}/levels/level_1/animations/action"] = {
                "anim_image": "figure", "image_offset": "0; -36"}
        root = "root/locations/location_3/shop_control/click_obj_buttons"
        language = {f"{root}/{kind}": {"buy_img": "panel", "cant_buy_img": "panel", "position": f"{x}; 60"}
                    for kind, x in (("owl", 300), ("altar", 400))}
        for (tree_name, key), value in (changes or {}).items():
            (common if tree_name == "common" else language).setdefault(key, {}).update(value)
        with tempfile.TemporaryDirectory() as tree:
            for name, size in (("figure", (40, 40)), ("panel", (56, 54))):
                with open(os.path.join(tree, name + ".png"), "wb") as f:
                    f.write(png(size[0], size[1], (0, 0) + size))
            c = run(check_data.power_up_offers, check_data.Pictures(tree), common, language, "location_3",
                    ["owl", "altar"], self.beds, [("well", (700, 150, 80, 80))], list(panels))
        return "\n".join(c.failures)

    def test_places_apart_pass(self):
        self.assertEqual(self.failures(), "")

    def test_faults_are_named(self):
        root = "root/locations/location_3/shop_control/click_obj_buttons"
        cases = [
            ({("language", f"{root}/altar"): {"position": "330; 60"}},
             "the altar offer's panel at (330, 60, 56, 54) covers none of the shop's other panels and buttons "
             "(covers ['owl'])"),
            ({("language", f"{root}/altar"): {"position": "400; 130"}},
             "the altar offer's panel at (400, 130, 56, 54) covers no power-up (covers ['altar'])"),
            ({("language", f"{root}/altar"): {"position": "760; 60"}},
             "the altar offer's panel at (760, 60, 56, 54) lies inside the window"),
            ({("common", "root/shop/location_3/altar"): {"position": "320; 200"}},
             "the altar of level 1 standing at (320, 170, 40, 40) covers no other power-up (covers ['owl'])"),
            ({("common", "root/shop/location_3/altar"): {"position": "100; 300"}},
             "the altar of level 1 standing at (100, 270, 40, 40) covers no bed"),
            ({("common", "root/shop/location_3/altar"): {"position": "720; 200"}},
             "covers none of the farm's objects (covers ['well'])"),
            # The shop's preview stands where its level says.
            ({("common", "root/shop/location_3/altar/levels/level_1"): {"image_offset": "-90; -30"}},
             "the altar of level 1 in the shop at (310, 170, 40, 40) covers no other power-up"),
        ]
        for changes, expected in cases:
            with self.subTest(changes=changes):
                self.assertIn(expected, self.failures(changes))
        # A panel without its picture.
        text = self.failures({("language", f"{root}/owl"): {"buy_img": "missing"}})
        self.assertIn("the owl offer's panel pictures buy_img and cant_buy_img are there", text)
        text = self.failures(panels=[("buy_box 2", (280, 40, 60, 40))])
        self.assertIn("covers none of the shop's other panels and buttons (covers ['buy_box 2'])", text)


class PicturesTest(unittest.TestCase):
    def test_opaque_box_and_overlap(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "p.png")
            with open(path, "wb") as f:
                f.write(png(20, 10, (3, 2, 5, 4)))
            self.assertEqual(check_data.png_opaque_box(path), (3, 2, 5, 4))
            with open(path, "wb") as f:
                f.write(png(4, 4, (0, 0, 0, 0)))
            self.assertEqual(check_data.png_opaque_box(path), (0, 0, 0, 0))
        self.assertTrue(check_data.overlap((0, 0, 10, 10), (9, 9, 5, 5)))
        self.assertFalse(check_data.overlap((0, 0, 10, 10), (10, 0, 5, 5)))


if __name__ == "__main__":
    unittest.main()
