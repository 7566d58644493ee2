#!/usr/bin/env python3
"""Centres the labels of the buttons named below on their button pictures.

A button draws its label at its "back_offset" (left aligned), so the offset that centres a
label depends on the label's width in the button's font. This tool measures each label with
the widths and kerning pairs of the image font descriptor and rewrites the offsets' x in the
language property file. Run it again after a label or a font changes:

    python3 tools/content/centre_labels.py --fonts <tree>/data/fonts \
        --properties content/xml/properties_en.xml --texts content/xml/en/en.xml
"""
import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET

# button property path -> label text path ("group/@attribute" below root), for the buttons in
# the style "normal" or "menu" (the font "button.txt")
BUTTONS = {
    "main_menu/adventure": "button/game_adventure/@label",
    "main_menu/options": "button/options/@label",
    "main_menu/highscores": "button/menu_highscores/@label",
    "main_menu/trophy_room": "button/menu_trophy_room/@label",
    "main_menu/exit": "button/menu_exit/@label",
    "game_menu/back": "button/game_menu_back/@label",
    "game_menu/options": "button/game_menu_options/@label",
    "game_menu/exit": "button/game_menu_exit/@label",
    "game_menu/save": "button/game_menu_save/@label",
    "game_menu/load": "button/game_menu_load/@label",
    "game_menu/quest": "button/game_menu_quest/@label",
    "new_or_continue_game/new_game": "button/new_game/@label",
    "new_or_continue_game/continue_game": "button/continue_game/@label",
    "new_or_continue_game/load": "button/menu_load/@label",
    "new_or_continue_game/return": "button/return/@label",
    "shop_screen_farm/to_town": "button/to_town_from_shop/@label",
    "shop_screen_farm/start_day": "button/start_new_day/@label",
    "town_screen/to_global_map": "button/town_to_global_map/@label",
    "town_screen/shop_screen_farm": "button/shop_screen_farm/@label",
    "continue_day_screen/cancel": "button/cancel_day/@label",
    "continue_day_screen/ok": "button/ok/@label",
    "trophy_room_screen/back": "button/back/@label",
    "bouquets_screen/exit": "button/back/@label",
    "highscores/ok": "button/ok/@label",
    "message_screen/ok": "button/ok/@label",
    "message_screen/yes": "button/yes/@label",
    "message_screen/no": "button/no/@label",
    "new_user/ok": "button/ok/@label",
    "new_user/cancel": "button/cancel/@label",
    "select_user/ok": "button/ok/@label",
    "select_user/new": "button/new_user/@label",
    "select_user/delete": "button/delete/@label",
    "screens/select_difficult_screen/casual": "button/difficult/@casual",
    "screens/select_difficult_screen/hardcore": "button/difficult/@hardcore",
    "screens/gain_medal_screen/back": "button/game_menu_back/@label",
    "screens/load_game/back": "button/back/@label",
    "screens/save_game/back": "button/back/@label",
    "options/ok": "button/ok/@label",
    "options/credits": "button/credits/@label",
    "quest_screen/ok": "button/ok/@label",
    "quest_dialog/ok": "button/ok/@label",
    "controls/buy_water/buy": "button/buy_water/@label",
    "controls/buy_water/buy_all": "button/buy_water_all/@label",
    "controls/buy_water/exit": "button/buy_water_exit/@label",
    "buy_shop_item_screen/buy": "button/buy/@label",
    "buy_shop_item_screen/cancel": "button/cancel/@label",
    "buy_shop_item_screen/sell": "button/sell/@label",
}
for page in ("first_comics", "location_1_comix", "location_2_comix", "location_3_comix",
             "location_4_comix", "location_5_comix", "win_var_1_comics", "win_var_2_comics"):
    BUTTONS[page + "/ok"] = "button/continue_game/@label"

# the same for the buttons in the styles "normal_small" and "shop" (the font "normal.txt")
SMALL_BUTTONS = {
    "level_up/level_up_button": "button/level_up/@label",
    "level_up/ok": "button/ok/@label",
    "tutorial/close_button": "button/tutorial_baloon_close/@label",
}
for n in range(1, 6):
    shop = f"locations/location_{n}/shop_control/click_obj_buttons/"
    SMALL_BUTTONS.update({
        shop + "ridges/button": "button/buy_ridges/@label",
        shop + "ridges/buy_ridge": "button/buy_ridge/@label",
        shop + "ridges/buy_veg": "button/buy_veg/@label",
        shop + "ridges/sell_veg": "button/sell_veg/@label",
        shop + "water_storage/button": "button/buy_water_storage/@label",
        shop + "water_storage/buy_barrel/button": "button/buy_barrel/@label",
        shop + "water_storage/buy_water/button": "button/shop_button_buy_water/@label",
        shop + "product_storage/button": "button/buy_product_storage/@label",
        shop + "product_storage/buy_box/button": "button/buy_box/@label",
        shop + "product_storage/sell_prod/button": "button/shop_button_sell_prod/@label",
        # the longer of the two labels ("Buy Well", "Deepen Well")
        shop + "well/button": "button/buy_well_2/@label",
    })


def read_font(path):
    """The advance of each character and the kerning of each pair of the descriptor."""
    with open(path, encoding="latin-1") as descriptor:
        text = descriptor.read()
    chars = re.findall(r'"((?:\\.|[^"\\])*)"|\'([^\']*)\'',
                       re.search(r"Define Chars \((.*?)\);", text, re.S).group(1))
    chars = [(a or b).replace("\\\\", "\\") for a, b in chars]
    widths = [int(w) for w in re.search(r"Define Widths \((.*?)\);", text, re.S).group(1).split()]
    if len(chars) != len(widths):
        raise SystemExit(f"{path}: {len(chars)} characters but {len(widths)} widths")
    advance = dict(zip(chars, widths))
    kerning = {}
    match = re.search(r"LayerSetKerningPairs Main \((.*?)\) \((.*?)\);", text, re.S)
    if match:
        pairs = re.findall(r'"((?:\\.|[^"\\])*)"', match.group(1))
        values = [int(v) for v in match.group(2).split()]
        kerning = dict(zip(pairs, values))
    return advance, kerning


def width(label, advance, kerning):
    total = 0
    for i, c in enumerate(label):
        total += advance.get(c, advance.get("?", 0))
        if i + 1 < len(label):
            total += kerning.get(label[i:i + 2], 0)
    return total


def label_text(texts_root, path):
    group, attribute = path.split("/@")
    node = texts_root.find(group)
    if node is None or attribute not in node.attrib:
        raise SystemExit(f"no text root/{path}")
    # a day number stands in for the placeholder
    return node.attrib[attribute].replace("%day%", "2")


def element_starts(source):
    """The offset of each element's start tag by its path ("root/main_menu/options"), first
    occurrence only."""
    starts, stack = {}, []
    for tag in re.finditer(r"<(/?)([A-Za-z_][\w.\-]*)[^>]*?(/?)>", source):
        closing, name, empty = tag.groups()
        if closing:
            if stack:
                stack.pop()
            continue
        starts.setdefault("/".join(stack + [name]), tag.start())
        if not empty:
            stack.append(name)
    return starts


def centre(source, button, label, advance, kerning, file_name):
    """The source with the back offset of the button's element set to centre the label."""
    at = element_starts(source).get("root/" + button)
    if at is None:
        raise SystemExit(f"no element root/{button} in {file_name}")
    end = source.index(">", at)
    element = source[at:end]
    dims = re.search(r'dimensions="(\d+); (\d+)"', element)
    offset = re.search(r'back_offset="(-?\d+); (-?\d+)"', element)
    if not dims or not offset:
        raise SystemExit(f"root/{button} has no dimensions or back_offset")
    x = max(4, (int(dims.group(1)) - width(label, advance, kerning)) // 2)
    element = element.replace(offset.group(0), f'back_offset="{x}; {offset.group(2)}"')
    return source[:at] + element + source[end:]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fonts", required=True, help="the folder of button.txt and normal.txt")
    parser.add_argument("--properties", required=True)
    parser.add_argument("--texts", required=True)
    args = parser.parse_args()
    texts_root = ET.parse(args.texts).getroot()
    with open(args.properties, encoding="utf-8") as properties:
        source = properties.read()
    for font, table in (("button.txt", BUTTONS), ("normal.txt", SMALL_BUTTONS)):
        advance, kerning = read_font(os.path.join(args.fonts, font))
        for button, text_path in table.items():
            source = centre(source, button, label_text(texts_root, text_path), advance, kerning,
                            args.properties)
    with open(args.properties, "w", encoding="utf-8") as properties:
        properties.write(source)
    return 0


if __name__ == "__main__":
    sys.exit(main())
