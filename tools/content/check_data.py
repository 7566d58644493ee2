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
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import centre_labels  # noqa: E402

IMAGE_EXTENSIONS = (".png", ".jpg", ".gif")
# The creature figures the game reads as whole numbers.
BUG_WHOLE_NUMBERS = ("attack", "life", "speed", "exp", "obst_radius", "click_radius")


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


def module_seconds(path):
    """How long a tracker module plays, as the module player reads it; 0 when it cannot."""
    player = shutil.which("openmpt123")
    if player is None:
        return 0
    done = subprocess.run([player, "--info", path], capture_output=True, text=True)
    m = re.search(r"Duration\.*:\s*(\d+):(\d+(?:\.\d+)?)", done.stdout + done.stderr)
    return int(m.group(1)) * 60 + float(m.group(2)) if m else 0


def png_size(path):
    """Width and height of a PNG file, (0, 0) when it is none."""
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return 0, 0
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def png_opaque_box(path):
    """(x, y, w, h) of the pixels of a PNG that are not (nearly) transparent; the whole
    picture when it is not 8-bit RGBA; None when the file is no PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    at, idat, width, height, depth, colour, interlace = 8, b"", 0, 0, 0, 0, 0
    while at + 8 <= len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind = data[at + 4:at + 8]
        chunk = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = int.from_bytes(chunk[0:4], "big"), int.from_bytes(chunk[4:8], "big")
            depth, colour, interlace = chunk[8], chunk[9], chunk[12]
        elif kind == b"IDAT":
            idat += chunk
        at += 12 + length
    if depth != 8 or colour != 6 or interlace != 0:
        return (0, 0, width, height)
    raw = zlib.decompress(idat)
    stride = width * 4
    previous = bytearray(stride)
    left, top, right, bottom = width, height, -1, -1
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        alphas = line[3::4]
        for x, alpha in enumerate(alphas):
            if alpha > 40:
                left, right = min(left, x), max(right, x)
                top, bottom = min(top, y), max(bottom, y)
        previous = line
    if right < 0:
        return (0, 0, 0, 0)
    return (left, top, right - left + 1, bottom - top + 1)


def overlap(a, b):
    """Whether two (x, y, w, h) rectangles share a pixel."""
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def pair(text, default=(0, 0)):
    numbers = [int(float(t)) for t in re.split(r"[;, ]+", (text or "").strip()) if t]
    return (numbers[0], numbers[1]) if len(numbers) >= 2 else default


# Files whose elements are keys: a name given twice among its siblings leaves one of the
# two unread. Lists in them are written with names that end in ".".
KEYED_FILES = ("xml/en/en.xml", "xml/en/skin_en.xml", "xml/common_skin.xml", "xml/properties.xml",
               "xml/properties_en.xml", "xml/language_id.xml", "xml/publisher.xml")


def duplicate_keys(root):
    """Paths of the elements that repeat the name of an earlier sibling."""
    found = []

    def walk(element, path):
        seen = set()
        for child in element:
            name = f"{path}/{child.tag}"
            if child.tag in seen and not child.tag.endswith("."):
                found.append(name)
            seen.add(child.tag)
            walk(child, name)

    walk(root, root.tag)
    return found


def property_groups(path):
    """Group name -> attributes of a property file, repeated elements numbered."""
    groups = {}
    counters = {}

    def walk(element, prefix):
        name = element.tag
        group = f"{prefix}/{name}" if prefix else name
        if group.endswith("."):
            counters[group] = counters.get(group, 0) + 1
            group += f"{counters[group]:05d}"
        if element.attrib:
            groups[group] = dict(element.attrib)
        for child in element:
            walk(child, group)

    walk(ET.parse(path).getroot(), "")
    return groups


QUEST_ACTIONS = {
    "enable_sub_quest", "disable_sub_quest", "next_sub_quest", "open_next_sub_quest", "set_detail",
    "set_quest_status", "enable_bug_item", "reset_bug_item", "add_items", "remove_items", "set_money",
    "set_pests_key", "enable_farm", "enable_town", "disable_farm", "disable_town", "store_state",
    "restore_state", "set_mark", "reset_mark", "set_mark_if_mark", "add_dragon_medal1",
    "add_dragon_medal2", "add_dragon_medal3", "add_weapon", "enable_helper", "disable_helper",
    "clear_bouquets", "remove_all_vegetations", "remove_vegetation", "add_vegetation",
    "enable_buy_vegetation", "disable_buy_vegetation", "add_well", "remove_well", "add_owl",
    "add_neptun", "add_altar", "add_horn", "add_clock", "enable_buy_well", "enable_buy_water",
    "enable_manual_work", "set_max_barrels", "set_barrels", "set_max_boxes", "set_boxes", "set_ridges",
    "add_quest", "add_quest_location", "update_quest_title", "add_task", "add_task_location",
    "add_task_count", "remove_all_task", "remove_quest", "change_quest_person"}
QUEST_CONDITIONS = {"quest_status", "have_items", "day_delay", "have_mark", "have_empty_ridge"}


def split_list(text):
    return [t.strip() for t in text.split(";") if t.strip()]


def quest_operations(source):
    """(actions, conditions) named in the game's table of quest operations (the C++ file
    that holds make_actions and make_conditions); None when the file is not there."""
    if not source or not os.path.isfile(source):
        return None
    with open(source, encoding="utf-8") as f:
        text = f.read()
    parts = {}
    for kind in ("actions", "conditions"):
        start = text.find(f"make_{kind}() {{")
        end = text.find("\n}\n", start)
        if start < 0 or end < 0:
            return None
        body = text[start:end]
        # Operations open a braced entry or a braced list of add_each; attribute names
        # stand inside needs(...) and may(...).
        body = re.sub(r"\b(needs|may)\(\"[^\"]*\"[^)]*\)", "", body)
        parts[kind] = set(re.findall(r"\"([a-z_0-9]+)\"", body))
    return parts["actions"], parts["conditions"]


# Every medal kind: its highest level, the property of its thresholds (None: won by
# quests or by the end of the game, without thresholds).
MEDALS = {
    "fast_reaction": (3, "fast_moves"), "dont_hit_vegetation": (3, "care_days"),
    "target_clicks": (1, "min_clicks"), "game_complete": (3, None),
    "dont_die_vegetation": (3, "care_days"), "bug_kill": (3, "bugs_kill"), "game_win": (1, None),
    "bouqet_medal": (3, "bouqet_count"), "trade_medal": (3, "money"),
    "gather_product": (3, "products_count"), "dragon_medal": (3, None),
}


def grown_products(common, buyable):
    """Product names that the plants grown from the buyable seeds bear, at any stage."""
    seen, todo, products = set(), list(buyable), set()
    while todo:
        plant = todo.pop()
        if plant in seen or f"root/vegetations/{plant}" not in common:
            continue
        seen.add(plant)
        next_stage = common[f"root/vegetations/{plant}"].get("upgrade_to_vegetation")
        if next_stage:
            todo.append(next_stage)
        prefix = f"root/vegetations/{plant}/"
        for g, attrs in common.items():
            if g.startswith(prefix) and "product" in attrs and float(attrs.get("probability", "1")) > 0:
                products.add(attrs["product"])
    return products


def image_paths(manifest):
    """Resource id -> file path (below the tree) of every image of the manifest."""
    paths, default = {}, ""
    for element in ET.parse(manifest).getroot().iter():
        if element.tag == "SetDefaults" and "path" in element.attrib:
            default = element.attrib["path"].rstrip("/\\") + "/"
        elif element.tag == "Image" and element.get("id"):
            paths[element.get("id")] = default + element.get("path", "")
    return paths


class Pictures:
    """Opaque boxes of the tree's pictures, read once each."""

    def __init__(self, tree):
        self.tree, self.boxes = tree, {}

    def box(self, rel):
        if rel not in self.boxes:
            path = os.path.join(self.tree, rel if rel.endswith(".png") else rel + ".png")
            self.boxes[rel] = png_opaque_box(path) if os.path.isfile(path) else None
        return self.boxes[rel]

    def size(self, rel):
        path = os.path.join(self.tree, rel if rel.endswith(".png") else rel + ".png")
        return png_size(path) if os.path.isfile(path) else (0, 0)


def shop_panels(c, tree, common, language, farms):
    """The panels that hang over the beds in the farm shop stay clear of every bed, of the
    plants that may stand on the other beds and of the farm's objects, inside the window."""
    pictures = Pictures(tree)
    ids = image_paths(os.path.join(tree, "xml", "resource.xml"))
    # What any plant may cover around its bed's centre, at any stage.
    plant_boxes = []
    for g, attrs in common.items():
        if g.startswith("root/vegetations/") and g.count("/") == 2:
            box = pictures.box("data/vegetations/" + g.split("/")[2])
            if box:
                dx, dy = pair(attrs.get("image_offset"))
                plant_boxes.append((dx + box[0], dy + box[1], box[2], box[3]))
    for n, (name, farm) in enumerate(farms, 1):
        location = name[:-4]
        beds = []
        for g, attrs in sorted(common.items()):
            if g.startswith(f"root/locations/{location}/farm/ridges/") and "image" in attrs:
                x, y = pair(attrs.get("position"))
                ox, oy = pair(attrs.get("image_offset"))
                rel = ids.get("root/obstacles/" + attrs["image"], "")
                w, h = pictures.size(rel)
                box = pictures.box(rel) or (0, 0, w, h)
                soil = (x + ox + box[0], y + oy + box[1], box[2], box[3])
                beds.append((g, (x + ox + w // 2, y + oy + h // 2), soil, "/at_start/" in g))
        objects = []
        for d in farm.findall("dynamic_obstacle"):
            rel = ids.get("root/obstacles/" + d.get("image", ""), "")
            box = pictures.box(rel) if rel else None
            if box:
                x, y = pair(d.get("position"))
                ox, oy = pair(d.get("image_offset"))
                objects.append((d.get("name"), (x + ox + box[0], y + oy + box[1], box[2], box[3])))
        group = language.get(f"root/locations/{location}/shop_control/click_obj_buttons/ridges", {})
        offset = pair(group.get("panel_offset"), (0, 20))
        bed_panels = []
        for key, installed in (("buy_veg_img", True), ("buy_rig_img", False)):
            w, h = pictures.size(group.get(key, ""))
            c.check(w > 0, f"{location}: the bed panel picture {key} is there")
            if w <= 0:
                continue
            for bed, (ax, ay), soil, at_start in beds:
                # Seeds are offered on every bed once it is bought; beds on sale are the others.
                if not installed and at_start:
                    continue
                panel = (ax - w // 2 + offset[0], ay + offset[1], w, h)
                bed_panels.append((f"the {key[4:7]} panel of {bed.split('/')[-1]}", panel))
                where = f"{location}: the {key[4:7]} panel of {bed.split('/')[-1]} ({bed.split('/')[-2]}) at {panel}"
                c.check(0 <= panel[0] and panel[0] + w <= 800 and 0 <= panel[1] and panel[1] + h <= 600,
                        f"{where} lies inside the window")
                hit = [b.split("/")[-2] + "/" + b.split("/")[-1] for b, _, other, _ in beds if overlap(panel, other)]
                c.check(not hit, f"{where} covers no bed (covers {hit})")
                plants = [b.split("/")[-2] + "/" + b.split("/")[-1] for b, (cx, cy), _, _ in beds
                          if b != bed and any(overlap(panel, (cx + px, cy + py, pw, ph))
                                              for px, py, pw, ph in plant_boxes)]
                c.check(not plants, f"{where} covers no plant of another bed (covers those of {plants})")
                things = [o for o, r in objects if overlap(panel, r)]
                c.check(not things, f"{where} covers none of the farm's objects (covers {things})")
        storage_levels(c, pictures, ids, location, farm, objects + power_ups(pictures, common, location))
        shown = storage_panels(c, pictures, ids, language, location, farm, beds,
                               objects + power_ups(pictures, common, location))
        shop = farm.find("shop/buy")
        listed = [k for k in split_list(shop.get("items", "") if shop is not None else "") if k in POWER_UPS]
        power_up_offers(c, pictures, common, language, location, listed, beds, objects, shown + bed_panels)


POWER_UPS = ("owl", "altar", "neptun", "horn", "clock")


def power_ups(pictures, common, location):
    """(name, opaque box) of the power-ups the farm may show, at their first level's place."""
    found = []
    for kind in POWER_UPS:
        group = common.get(f"root/shop/{location}/{kind}")
        box = pictures.box(f"data/game/field/power_ups/{kind}")
        if group is None or not box:
            continue
        x, y = pair(group.get("position"))
        ox, oy = pair(common.get(f"root/shop/{location}/{kind}/levels/level_1", {}).get("image_offset"))
        found.append((kind, (x + ox + box[0], y + oy + box[1], box[2], box[3])))
    return found


# The storages whose next level the shop sells: the panel's node, the picture of a level's gauge.
STORAGES = {"water_storage": ("buy_barrel", "barrel"), "product_storage": ("buy_box", "storage")}


def storage_levels(c, pictures, ids, location, farm, objects):
    """Each level of a barrel or box stands over the one before it, bigger, and its gauge
    stands apart: the gauge the shop offers next covers no gauge or picture standing, and no
    storage covers the other, the well or a power-up, inside the window."""
    boxes = dict(objects)
    gauges, standing = [], {}
    for storage, (_, gauge) in STORAGES.items():
        names = []
        for n, level in enumerate(farm.find(storage) if farm.find(storage) is not None else [], 1):
            rel = ids.get(f"root/{storage}/{level.get('object')}/{gauge}", "")
            gauges.append((f"the {storage} gauge of level {n}", pair(level.get("position")) + pictures.size(rel)))
            names.append(level.get("object"))
        standing[storage] = [name for name in names if name in boxes]
        for smaller, bigger in zip(standing[storage], standing[storage][1:]):
            a, b = boxes[smaller], boxes[bigger]
            c.check(b[0] <= a[0] and b[1] <= a[1] and a[0] + a[2] <= b[0] + b[2] and a[1] + a[3] <= b[1] + b[3],
                    f"{location}: {bigger} at {b} covers {smaller} at {a}")
    for where, r in gauges:
        c.check(0 <= r[0] and r[0] + r[2] <= 800 and 0 <= r[1] and r[1] + r[3] <= 600,
                f"{location}: {where} at {r} lies inside the window")
        hit = [w for w, other in gauges if w != where and overlap(r, other)]
        hit += [o for o, box in objects if overlap(r, box)]
        c.check(not hit, f"{location}: {where} at {r} covers nothing (covers {hit})")
    for storage, names in standing.items():
        for name in names:
            r = boxes[name]
            hit = [o for o, box in objects if o not in names and overlap(r, box)]
            c.check(not hit, f"{location}: {name} at {r} covers none of the farm's other objects (covers {hit})")


def storage_panels(c, pictures, ids, language, location, farm, beds, objects):
    """The panels that sell the next barrel or box hang where they cover neither bed, nor the
    farm's objects standing then, nor the storages' gauges, nor each other, nor the shop's own
    buttons and panels, inside the window. Gives the shop's buttons and these panels, by name."""
    root = f"root/locations/{location}/shop_control/click_obj_buttons"
    fixed = [(g.split("/")[-1], pair(a["position"]) + pair(a["dimensions"]))
             for g, a in language.items()
             if g.startswith("root/shop_screen_farm/") and g.count("/") == 2 and "back_image" in a]
    for name in ("water_storage/buy_water", "product_storage/sell_prod", "well"):
        a = language.get(f"{root}/{name}", {})
        w, h = pair(a.get("dimensions")) if "dimensions" in a else pictures.size(a.get("buy_img", ""))
        if "position" in a and w > 0:
            fixed.append((name, pair(a["position"]) + (w, h)))
    placed = {}
    for storage, (node, gauge) in STORAGES.items():
        levels = list(farm.find(storage) if farm.find(storage) is not None else [])
        group = language.get(f"{root}/{storage}/{node}", {})
        w, h = pictures.size(group.get("buy_img", ""))
        c.check(w > 0, f"{location}: the {node} panel's picture is there")
        ox, oy = pair(group.get("offset"))
        gauges = []
        for level in levels:
            rel = ids.get(f"root/{storage}/{level.get('object')}/{gauge}", "")
            gauges.append(pair(level.get("position")) + pictures.size(rel))
        placed[storage] = []
        # Offered while the level before it stands: its panel hangs from the offered gauge.
        for k in range(1, len(levels) if w > 0 else 0):
            x, y = pair(levels[k].get("position"))
            panel = (x + ox, y + oy, w, h)
            placed[storage].append((k, panel))
            where = f"{location}: the {node} panel of level {k + 1} at {panel}"
            c.check(0 <= panel[0] and panel[0] + w <= 800 and 0 <= panel[1] and panel[1] + h <= 600,
                    f"{where} lies inside the window")
            hit = [b.split("/")[-1] for b, _, soil, _ in beds if overlap(panel, soil)]
            c.check(not hit, f"{where} covers no bed (covers {hit})")
            # Of this storage only the standing level's object shows.
            others = {lv.get("object") for i, lv in enumerate(levels) if i != k - 1}
            things = [o for o, r in objects if o not in others and overlap(panel, r)]
            c.check(not things, f"{where} covers none of the farm's objects (covers {things})")
            shown = [i + 1 for i, r in enumerate(gauges[:k + 1]) if overlap(panel, r)]
            c.check(not shown, f"{where} covers none of its gauges (covers those of levels {shown})")
            buttons = [n for n, r in fixed if overlap(panel, r)]
            c.check(not buttons, f"{where} covers none of the shop's buttons and panels (covers {buttons})")
    water, product = placed.get("water_storage", []), placed.get("product_storage", [])
    for k, a in water:
        for m, b in product:
            c.check(not overlap(a, b), f"{location}: the barrel panel of level {k + 1} at {a} and the box "
                                       f"panel of level {m + 1} at {b} lie apart")
    return fixed + [(f"{STORAGES[s][0]} {k + 1}", r) for s, panels in placed.items() for k, r in panels]


def power_up_offers(c, pictures, common, language, location, listed, beds, objects, panels):
    """Each power-up the shop lists stands, at every level and in every pose (on the farm and as
    the shop's preview), inside the window clear of the beds, the farm's objects and the other
    power-ups; its buy panel lies inside the window clear of the beds, the farm's objects, every
    power-up and every other panel and button of the shop."""
    def inside(r):
        return 0 <= r[0] and r[0] + r[2] <= 800 and 0 <= r[1] and r[1] + r[3] <= 600

    def on_the_farm(r, where):
        c.check(inside(r), f"{where} lies inside the window")
        hit = [b.split("/")[-2] + "/" + b.split("/")[-1] for b, _, soil, _ in beds if overlap(r, soil)]
        c.check(not hit, f"{where} covers no bed (covers {hit})")
        things = [o for o, box in objects if overlap(r, box)]
        c.check(not things, f"{where} covers none of the farm's objects (covers {things})")

    stands = []
    for kind in listed:
        node = f"root/shop/{location}/{kind}"
        x, y = pair(common.get(node, {}).get("position"))
        count = int(common.get(f"{node}/levels", {}).get("count", "0"))
        c.check(count > 0, f"{location}: the {kind} on sale has its levels at {node}/levels")
        for n in range(1, count + 1):
            level = f"{node}/levels/level_{n}"
            stand = common.get(f"{level}/animations/stand", {})
            box = pictures.box(stand.get("anim_image", ""))
            c.check(bool(box), f"{location}: the {kind} of level {n} has its picture {level}/animations/stand")
            if not box:
                continue
            poses = [("standing", box, pair(stand.get("image_offset"))),
                     ("in the shop", box, pair(common.get(level, {}).get("image_offset")))]
            action = common.get(f"{level}/animations/action", {})
            if pictures.box(action.get("anim_image", "")):
                poses.append(("at work", pictures.box(action["anim_image"]), pair(action.get("image_offset"))))
            for pose, (bx, by, bw, bh), (ox, oy) in poses:
                stands.append((kind, f"the {kind} of level {n} {pose}", (x + ox + bx, y + oy + by, bw, bh)))
    for kind, what, r in stands:
        where = f"{location}: {what} at {r}"
        on_the_farm(r, where)
        others = sorted({k for k, _, o in stands if k != kind and overlap(r, o)})
        c.check(not others, f"{where} covers no other power-up (covers {others})")
    root = f"root/locations/{location}/shop_control/click_obj_buttons"
    offers = []
    for kind in listed:
        group = language.get(f"{root}/{kind}", {})
        c.check("position" in group, f"{location}: the {kind} offer has the place of its panel {root}/{kind}/@position")
        w, h = pictures.size(group.get("buy_img", ""))
        c.check(w > 0 and pictures.size(group.get("cant_buy_img", "")) == (w, h),
                f"{location}: the {kind} offer's panel pictures buy_img and cant_buy_img are there, of one size")
        if "position" in group and w > 0:
            offers.append((kind, pair(group["position"]) + (w, h)))
    for kind, r in offers:
        where = f"{location}: the {kind} offer's panel at {r}"
        on_the_farm(r, where)
        covered = sorted({k for k, _, o in stands if overlap(r, o)})
        c.check(not covered, f"{where} covers no power-up (covers {covered})")
        others = [n for n, o in panels if overlap(r, o)] + [k for k, o in offers if k != kind and overlap(r, o)]
        c.check(not others, f"{where} covers none of the shop's other panels and buttons (covers {others})")


def power_up_marks(c, common, farm_files, marks):
    """Every level of every power-up a farm's shop lists is opened by its mark ("shop_" + kind +
    "_" + level), which a quest or a day of the schedule sets."""
    for name, farm in farm_files:
        location = name[:-4]
        shop = farm.find("shop/buy")
        for kind in split_list(shop.get("items", "") if shop is not None else ""):
            if kind not in POWER_UPS:
                continue
            count = int(common.get(f"root/shop/{location}/{kind}/levels", {}).get("count", "0"))
            for n in range(1, count + 1):
                c.check(f"shop_{kind}_{n}" in marks,
                        f"{location}: level {n} of the {kind} on sale opens: a quest or root/set_mark_by_day "
                        f"sets shop_{kind}_{n}")


def font_metrics(path):
    """Advance of each character and the line height of an image font's descriptor."""
    advances, _ = centre_labels.read_font(path)
    with open(path, encoding="latin-1") as f:
        text = f.read()

    def numbers(name):
        m = re.search(r"Define " + name + r" \((.*?)\);", text, re.S)
        return [tuple(int(v) for v in r.split()) for r in re.findall(r"\(([-\d ]+)\)", m.group(1) if m else "")]

    height = max((o[1] + r[3] for o, r in zip(numbers("Offsets"), numbers("Rects"))), default=16)
    return advances, height


def wrapped_size(text, advances, height, limit):
    """The size of a text broken into lines at spaces no wider than `limit`."""
    def width(t):
        return sum(advances.get(ch, advances.get("W", 12)) for ch in t)
    lines, line = [], ""
    for word in text.split():
        candidate = f"{line} {word}" if line else word
        if line and width(candidate) > limit:
            lines.append(line)
            line = word
        else:
            line = candidate
    if line:
        lines.append(line)
    return max((width(t) for t in lines), default=0), height * max(len(lines), 1)


def placed_balloon(w, h, x, y, tail, flipped_vertically=False, flipped_horizontally=False):
    """Where the game puts a balloon of size w x h whose tail touches (x, y); a balloon
    flipped beforehand opens below (vertically) or to the right (horizontally) of its point."""
    def flipped(horizontal, vertical):
        if horizontal and not vertical:
            return x - tail, y - h
        if horizontal and vertical:
            return x - tail, y
        return x + tail - w, y
    if flipped_vertically or flipped_horizontally:
        return flipped(flipped_horizontally, flipped_vertically)
    px, py, clamped = x + tail - w, y - h, False
    if px + w > 800:
        px, clamped = 800 - w, True
    if py + h > 600:
        py, clamped = 600 - h, True
    if clamped or (px >= 0 and py >= 0):
        return px, py
    return flipped(px < 0, py < 0)


# The hints each screen shows at a place of its own ("baloon_pos" under root/tutorial/<hint>),
# whether the balloon has a close button, and the screen's group
# of buttons in the language property tree. The bed hint's place is taken from the bed it
# points at, played in the game's tests, as are the shop's water and selling lessons: their
# balloons stand round what "baloon_pos" points into, wherever they cover nothing.
PLACED_HINTS = {
    "root/shop_screen_farm": [(h, True) for h in (
        "well", "box", "barrel", "owl", "altar", "neptun", "horn", "clock", "start_day")],
    "root/bouquets_screen": [(h, True) for h in (
        "bouquets_1", "bouquets_2", "bouquets_3", "bouquets_4", "full_bouquet", "auto_fill_bouquet")],
}


def hint_balloons(c, tree, language, texts):
    """Every hint a screen shows at a place of its own has a text and a place that keeps its
    balloon inside the window and off the screen's buttons other than the one it points at."""
    tutorial = language.get("root/tutorial", {})
    limit_w, _ = pair(tutorial.get("text_dim"), (300, 200))
    tail = int(tutorial.get("baloon_x_offset", "20"))
    ids = {e.get("id"): e.get("path") for e in ET.parse(os.path.join(tree, "xml", "resource.xml")).getroot().iter("Font")}
    font = ids.get(tutorial.get("text_font", ""), "fonts/normal.txt")
    font_path = os.path.join(tree, "data", font)
    c.check(os.path.isfile(font_path), f"the hints' font {font_path}")
    if not os.path.isfile(font_path):
        return
    advances, line_height = font_metrics(font_path)
    skin = ET.parse(os.path.join(tree, "xml", "en", "skin_en.xml")).getroot()
    padding = skin.find("tutorial/baloon/padding")
    pad = [int(padding.get(k, "0")) for k in ("left", "top", "right", "bottom")] if padding is not None else [0] * 4
    close = language.get("root/tutorial/close_button", {})
    close_w, close_h = pair(close.get("dimensions"), (140, 44))
    strings = texts.find("tutorial")
    for screen, hints in sorted(PLACED_HINTS.items()):
        buttons = [(g.split("/")[-1], pair(a["position"]) + pair(a["dimensions"]))
                   for g, a in language.items()
                   if g.startswith(screen + "/") and g.count("/") == screen.count("/") + 1
                   and "position" in a and "dimensions" in a and ("back_image" in a or "/next" in g or "/prev" in g)]
        for hint, with_button in hints:
            text = strings.get(hint, "") if strings is not None else ""
            c.check(bool(text.strip()), f"hint {hint} has its text root/tutorial/@{hint}")
            place = language.get(f"root/tutorial/{hint}", {}).get("baloon_pos")
            c.check(place is not None, f"hint {hint} has its place root/tutorial/{hint}/@baloon_pos")
            if not text.strip() or place is None:
                continue
            tw, th = wrapped_size(text, advances, line_height, limit_w)
            if with_button:
                tw, th = max(tw, close_w), th + close_h
            w, h = tw + pad[0] + pad[2], th + pad[1] + pad[3]
            x, y = pair(place)
            flips = language.get(f"root/tutorial/{hint}", {})
            bx, by = placed_balloon(w, h, x, y, tail, flips.get("baloon_down", "0") != "0",
                                    flips.get("baloon_right", "0") != "0")
            balloon = (bx, by, w, h)
            c.check(bx >= 0 and by >= 0 and bx + w <= 800 and by + h <= 600,
                    f"hint {hint}: its balloon {balloon} lies inside the 800 x 600 window")
            pointed = [n for n, r in buttons if overlap((x - 30, y - 30, 60, 60), r)]
            covered = [n for n, r in buttons if n not in pointed and overlap(balloon, r)]
            c.check(not covered, f"hint {hint}: its balloon {balloon} covers no button of {screen} "
                                 f"that it does not point at (covers {covered})")


def medal_roads(c, common, farms, quest_files):
    """Each medal can be advanced, level by level, by something in the data, and each
    counting medal has a threshold for every level."""
    for medal, (levels, prop) in sorted(MEDALS.items()):
        if prop is None:
            continue
        for level in range(levels):
            g = f"root/trophy_room_screen/medals/{medal}/level_{level}"
            value = common.get(g, {}).get(prop, "")
            c.check(value.isdigit() and int(value) > 0,
                    f"medal {medal}: threshold {g}/@{prop} is a count above 0 (is {value!r})")
    buyable = set()
    for farm in farms:
        sets = farm.find("buy_vegetation_set")
        buyable.update(split_list(sets.get("vegetations", "")) if sets is not None else [])
        for group in farm.find("old_shop") or []:
            buyable.update(split_list(group.get("buy", "")))
    grown = grown_products(common, buyable)
    for level in range(MEDALS["gather_product"][0]):
        digit = str(level + 1)
        c.check(any(p.endswith(digit) for p in grown),
                f"medal gather_product: at level {level} it counts products whose names end in {digit}, "
                f"and a plant grown from a bought seed bears one (grown: {sorted(grown)})")
    actions = [e.tag for q in quest_files for e in q.iter()]
    # add_dragon_medalN queues the medal while its level is below N: each level needs an
    # action of its own whose N is above it.
    limits = sorted(int(a[-1]) for a in actions if re.fullmatch(r"add_dragon_medal[123]", a))
    for level in range(MEDALS["dragon_medal"][0]):
        usable = [n for n in limits if n > level]
        c.check(bool(usable), f"medal dragon_medal: a quest awards level {level + 1} (add_dragon_medal{level + 1} "
                              f"or above, one action per level)")
        if usable:
            limits.remove(usable[0])
    c.check(any(attrs.get("bouquet") for g, attrs in common.items()),
            "medal bouqet_medal: the farms have bouquet orders")
    c.check(any("/bug_arriver/" in g and attrs.get("bugs") for g, attrs in common.items()),
            "medal bug_kill: the farms have creature waves")
    c.check(any(int(attrs.get("price", "0") or 0) > 0 for g, attrs in common.items()
                if g.startswith("root/products/") and g.count("/") == 2),
            "medal trade_medal: products sell for money")
    c.check(any(a == "set_mark" for a in actions) and
            any(e.get("mark") == "win" for q in quest_files for e in q.iter("set_mark")),
            "medals game_complete and game_win: a quest sets the mark win")


def cross_references(c, tree, operations=None):
    """Names that one file gives and another must know."""
    actions_known, conditions_known = operations or (QUEST_ACTIONS, QUEST_CONDITIONS)
    if operations:
        # The list kept here follows the game's own table.
        c.check(operations == (QUEST_ACTIONS, QUEST_CONDITIONS),
                "the quest operations listed here are those of the game's table: "
                f"{sorted(operations[0] ^ QUEST_ACTIONS)} {sorted(operations[1] ^ QUEST_CONDITIONS)}")
    farms, quest_files, farm_files = [], [], []
    xml = os.path.join(tree, "xml")
    common = property_groups(os.path.join(xml, "properties.xml"))
    skin = ET.parse(os.path.join(xml, "en", "skin_en.xml")).getroot()
    texts = ET.parse(os.path.join(xml, "en", "en.xml")).getroot()
    plants = {g.split("/")[2] for g in common if g.startswith("root/vegetations/") and g.count("/") == 2}
    products = {g.split("/")[2] for g in common if g.startswith("root/products/") and g.count("/") == 2}
    c.check(len(plants) > 0 and len(products) > 0, "plants and products defined")

    def plant_known(name, where):
        c.check(name in plants, f"plant {name} of {where} defined under root/vegetations")

    for name in split_list(common.get("root/common", {}).get("vegetations_at_start", "")):
        plant_known(name, "vegetations_at_start")
    for plant in sorted(plants):
        g = common[f"root/vegetations/{plant}"]
        for key in ("upgrade_to_vegetation", "degrade_to_vegetation"):
            if g.get(key):
                plant_known(g[key], f"{plant}/{key}")
        c.check(skin.find(f"vegetations/{plant}") is not None, f"skin picture of plant {plant}")
        c.check(texts.find("item_names") is not None and plant in texts.find("item_names").attrib,
                f"English name of plant {plant}")
    for g, attrs in common.items():
        if g.startswith("root/vegetations/") and "product" in attrs:
            c.check(attrs["product"] in products, f"product {attrs['product']} of {g} defined")
    # A creature's figures are read as whole numbers: "0.5" would be read as 0.
    for g in sorted(common):
        parts = g.split("/")
        if len(parts) == 3 and parts[:2] == ["root", "bugs"]:
            for key in BUG_WHOLE_NUMBERS:
                value = common[g].get(key)
                if value is not None:
                    c.check(re.fullmatch(r"-?[0-9]+", value.strip()) is not None,
                            f"{g}/@{key} is a whole number, not {value}")
    # Every creature animation has its strips for the five directions drawn from files.
    for g in sorted(common):
        parts = g.split("/")
        if len(parts) == 5 and parts[:2] == ["root", "bugs"] and parts[3] == "anims":
            folder = common.get("/".join(parts[:3]), {}).get("folder", parts[2])
            for direction in ("right", "up", "down", "right_up", "right_down"):
                rel = f"data/bugs/{folder}/{parts[4]}/{direction}"
                c.check(exists_any(tree, rel, IMAGE_EXTENSIONS), f"{rel} of {g}")

    # A button drawn on a picture is declared at the picture's size.
    for g, attrs in sorted(property_groups(os.path.join(xml, "properties_en.xml")).items()):
        if "back_image" in attrs and "dimensions" in attrs:
            path = os.path.join(tree, attrs["back_image"] + ".png")
            if os.path.isfile(path):
                w, h = png_size(path)
                c.check(attrs["dimensions"].replace(" ", "") == f"{w};{h}",
                        f"{g}: dimensions {attrs['dimensions']} are those of {attrs['back_image']} ({w}x{h})")

    # Pictures that property groups name by their data path.
    for tree_file in ("properties.xml", "properties_en.xml"):
        for g, attrs in sorted(property_groups(os.path.join(xml, tree_file)).items()):
            for key, value in attrs.items():
                if value.startswith("data/") and not value.endswith(("%state%", ".txt")):
                    c.check(exists_any(tree, value, IMAGE_EXTENSIONS + (".wav", ".ogg")),
                            f"{value} named by {g}/@{key} in {tree_file}")
                elif value.startswith("data/") and value.endswith(".txt"):
                    c.check(os.path.isfile(os.path.join(tree, value)), f"{value} named by {g}/@{key}")
    for g, attrs in sorted(common.items()):
        if "/quest_holders/" in g:
            c.check(exists_any(tree, "data/game/towns/quests/" + attrs.get("image", ""), IMAGE_EXTENSIONS),
                    f"picture of the quest giver {g}")
    for product in sorted(products):
        c.check(skin.find(f"products/{product}") is not None, f"skin picture of product {product}")

    image_ids = {e.get("id") for e in ET.parse(os.path.join(xml, "resource.xml")).getroot().iter("Image")}
    for g, attrs in sorted(common.items()):
        if "/ridges/" in g and "image" in attrs:
            c.check(f"root/obstacles/{attrs['image']}" in image_ids, f"ridge picture of {g}")
    c.check("root/obstacles/ridge_00" in image_ids, "the ridge for sale root/obstacles/ridge_00")
    locations = os.path.join(xml, "locations")
    items = ET.fromstring(b"<document>" + re.sub(rb"^\s*<\?xml[^>]*\?>", b"", open(
        os.path.join(locations, "items.xml"), "rb").read()) + b"</document>")
    wells = {w.tag for w in items.find("items/wells")}
    for name in sorted(f for f in os.listdir(locations) if re.fullmatch(r"location_\d+\.xml", f)):
        farm = ET.parse(os.path.join(locations, name)).getroot()
        farms.append(farm)
        farm_files.append((name, farm))
        obstacles = {d.get("name") for d in farm.findall("dynamic_obstacle")}
        for storage in ("water_storage", "product_storage"):
            for level in farm.find(storage) or []:
                c.check(level.get("object") in obstacles, f"{name}: {storage} object {level.get('object')}")
        well = farm.find("well_object")
        for key, value in (well.attrib.items() if well is not None else []):
            c.check(value in obstacles, f"{name}: well_object {key}={value} is a dynamic obstacle")
            if key.startswith("well"):
                c.check(value in wells, f"{name}: well {value} in items.xml")
        for plant in split_list(farm.find("buy_vegetation_set").get("vegetations", "")):
            plant_known(plant, name)
        for d in farm.findall("dynamic_obstacle") + farm.findall("obstacle") + list(farm.find("marks_obstacle") or []):
            image = d.get("image", "")
            if image and image != "none":
                c.check(f"root/obstacles/{image}" in image_ids, f"{name}: picture root/obstacles/{image}")
        town = name[:-4]
        quests_path = os.path.join(locations, town + "_quests.xml")
        if not os.path.isfile(quests_path):
            continue
        quests = ET.parse(quests_path).getroot()
        quest_files.append(quests)
        for element in quests.iter():
            person = element.get("holder") or element.get("talker")
            if person:
                c.check(exists_any(tree, f"data/game/towns/quests/talkers/{person}", IMAGE_EXTENSIONS),
                        f"{town}: portrait of {person}")
            if element.get("holder"):
                c.check(exists_any(tree, f"data/game/towns/quests/{person}", IMAGE_EXTENSIONS),
                        f"{town}: figure of {person}")
            if element.tag == "actions":
                for action in element:
                    c.check(action.tag in actions_known, f"{town}: quest action {action.tag} is known")
            if element.tag in ("enable_condition", "active_if"):
                for condition in element:
                    c.check(condition.tag in conditions_known, f"{town}: quest condition {condition.tag} is known")
            for name in split_list(element.get("enabled_sub_quests", "")):
                c.check(element.find(f"sub_quests/{name}") is not None,
                        f"{town}: sub-quest {name} offered by {element.tag} exists")
            if element.tag == "add_weapon":
                c.check(items.find(f"weapons/{element.get('name', '')}") is not None,
                        f"{town}: weapon {element.get('name')} in items.xml")
            if element.tag in ("have_items", "remove_items"):
                for name in split_list(element.get("name", "")):
                    c.check(name == "money" or name in products or name in plants,
                            f"{town}: item {name} of {element.tag} is money, a product or a plant")
            if element.tag in ("add_task", "add_task_count", "add_task_location"):
                # The quest log shows a task by its picture alone.
                item = element.get("item", "")
                c.check(exists_any(tree, f"data/game/towns/quests/miniimages/need/{item}", IMAGE_EXTENSIONS),
                        f"{town}: picture of the quest log's task {item}")
            if element.tag in ("next_sub_quest", "open_next_sub_quest", "enable_sub_quest"):
                c.check(quests.find(f".//sub_quests/{element.get('name', '')}") is not None,
                        f"{town}: sub-quest {element.get('name')} exists")
            if element.tag in ("enable_buy_vegetation", "add_vegetation", "remove_vegetation"):
                for plant in split_list(element.get("name", "")):
                    plant_known(plant, f"{town} quests")
    medal_roads(c, common, farms, quest_files)
    language = property_groups(os.path.join(xml, "properties_en.xml"))
    # The shop offers beds, plants, boxes and barrels once their marks are set: by a quest
    # or on a day of the schedule (its list in the language tree, each day in the common one).
    scheduled = {m for m in split_list(language.get("root/set_mark_by_day/set", {}).get("marks", ""))
                 if common.get(f"root/set_mark_by_day/set/{m}", {}).get("day", "").isdigit()}
    by_quests = {e.get("mark") for q in quest_files for e in q.iter("set_mark")}
    for mark in ("shop_ridges", "shop_vegetation", "shop_box", "shop_barrel"):
        c.check(mark in by_quests or mark in scheduled,
                f"the shop's offer behind the mark {mark} opens: a quest or root/set_mark_by_day sets it")
    power_up_marks(c, common, farm_files, by_quests | scheduled)
    shop_panels(c, tree, common, language, farm_files)
    hint_balloons(c, tree, language, texts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tree", required=True)
    parser.add_argument("--paks", required=True)
    parser.add_argument("--quest-table", help="the game's source file of the quest operations")
    args = parser.parse_args()
    c = Checks()
    tree = args.tree

    c.check(os.path.isdir(os.path.join(tree, "xml")) and os.path.isdir(os.path.join(tree, "data")),
            f"data tree at {tree}")
    for name in ("main.pak", "xml.pak"):
        path = os.path.join(args.paks, name)
        c.check(os.path.isfile(path) and os.path.getsize(path) > 0, f"archive {path}")

    # The tree's files lie beside the program too (some readers look on the disk only).
    missing = [os.path.relpath(os.path.join(base, f), tree)
               for base, _, files in os.walk(tree) for f in files
               if not os.path.isfile(os.path.join(args.paks, os.path.relpath(os.path.join(base, f), tree)))]
    c.check(not missing, f"the tree's files beside the program (missing: {missing[:5]})")

    xmllint = shutil.which("xmllint")
    c.check(xmllint is not None, "xmllint found (Debian package libxml2-utils)")
    xml_files = []
    for base, _, files in os.walk(tree):
        xml_files += [os.path.join(base, f) for f in sorted(files) if f.endswith(".xml")]
    c.check(len(xml_files) > 0, "XML files in the tree")
    # The game's XML reader takes a file without a UTF-8 byte order mark as a one-byte
    # code page: other text than ASCII needs the mark.
    for path in sorted(xml_files):
        with open(path, "rb") as f:
            data = f.read()
        c.check(data.startswith(b"\xef\xbb\xbf") or data.isascii(),
                f"{path} is ASCII or starts with a UTF-8 byte order mark")
    if xmllint:
        for path in sorted(xml_files):
            error = lint(xmllint, path)
            c.check(error is None, f"well-formed {path}: {error}")

    for rel in KEYED_FILES:
        path = os.path.join(tree, rel)
        if os.path.isfile(path) and (not xmllint or lint(xmllint, path) is None):
            twice = duplicate_keys(ET.parse(path).getroot())
            c.check(not twice, f"{rel} names each key once (twice: {twice})")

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
                c.check(exists_any(tree, rel, IMAGE_EXTENSIONS + (".wav", ".ogg")), f"{rel} named in {skin}")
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

    if os.path.isdir(os.path.join(tree, "xml")):
        operations = quest_operations(args.quest_table)
        c.check(args.quest_table is None or operations is not None,
                f"the quest operations read from {args.quest_table}")
        cross_references(c, tree, operations)

    for playlist in ("menu_list.txt", "game_list.txt"):
        path = os.path.join(tree, "data", "music", playlist)
        c.check(os.path.isfile(path), f"data/music/{playlist}")
        if os.path.isfile(path):
            with open(path) as f:
                tracks = [line.strip() for line in f if line.strip()]
            c.check(len(tracks) > 0, f"tracks in {playlist}")
            for track in tracks:
                path = os.path.join(tree, track)
                c.check(os.path.isfile(path), f"{track} named in {playlist}")
                if os.path.isfile(path) and track.endswith(".mod"):
                    c.check(module_seconds(path) >= 20, f"{track} plays for 20 seconds or more")

    print(f"{c.passed} passed, {c.failed} failed")
    return 1 if c.failed else 0


if __name__ == "__main__":
    sys.exit(main())
