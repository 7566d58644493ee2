"""Writes the game's own pictures as SVG: flat cartoon shapes with one outline weight
and one palette, where no clip art fits (plants by growth stage, soil ridges, fences,
creatures and their animation frames, barrels and boxes by level, panels, buttons,
backgrounds). make(name, arg, width, height) gives the SVG text of one picture.
"""
import math

OUTLINE = "#4a3426"
STROKE = 3
PALETTE = {
    "sky_top": "#6fb7ee", "sky_bottom": "#d4efff", "grass": "#78c04a", "grass_dark": "#5a9e35",
    "hill": "#9ad46a", "soil": "#a8703f", "soil_dark": "#8a5a30", "soil_light": "#c08a55",
    "wood": "#c98a4b", "wood_dark": "#9c6532", "leaf": "#4caf3c", "leaf_dark": "#2f8a2a",
    "stem": "#3f9a34", "water": "#4aa8e8", "metal": "#7d8a96", "paper": "#fbf1d2",
    "paper_dark": "#e8d3a0", "gold": "#f7c633", "red": "#e8434f", "white": "#ffffff",
}


def _svg(width, height, body, view=None):
    view = view or f"0 0 {width} {height}"
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="{view}" preserveAspectRatio="none">{body}</svg>')


def _o(width=STROKE):
    return f'stroke="{OUTLINE}" stroke-width="{width}" stroke-linejoin="round" stroke-linecap="round"'


def _gradient(gid, top, bottom, vertical=True):
    x2, y2 = ("0", "1") if vertical else ("1", "0")
    return (f'<linearGradient id="{gid}" x1="0" y1="0" x2="{x2}" y2="{y2}">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
            f'</linearGradient>')


def _cloud(x, y, s):
    return (f'<g transform="translate({x},{y}) scale({s})" fill="#ffffff">'
            '<ellipse cx="0" cy="0" rx="40" ry="22"/><ellipse cx="30" cy="-14" rx="30" ry="26"/>'
            '<ellipse cx="62" cy="0" rx="36" ry="20"/><ellipse cx="28" cy="8" rx="50" ry="16"/></g>')


def _tuft(x, y, s=1.0):
    c = PALETTE["grass_dark"]
    return (f'<path transform="translate({x},{y}) scale({s})" d="M-8 0 L-5 -14 L-2 0 L1 -18 L4 0 '
            f'L7 -12 L10 0 Z" fill="{c}"/>')


# --- backgrounds -----------------------------------------------------------------

def _sky(w, h, horizon):
    body = "<defs>" + _gradient("sky", PALETTE["sky_top"], PALETTE["sky_bottom"]) + "</defs>"
    body += f'<rect width="{w}" height="{horizon + 40}" fill="url(#sky)"/>'
    body += _cloud(110, 70, 1.0) + _cloud(470, 50, 1.3) + _cloud(690, 110, 0.8)
    body += (f'<path d="M0 {horizon} Q160 {horizon - 70} 330 {horizon - 10} T640 {horizon - 20} '
             f'T{w} {horizon - 30} V{h} H0 Z" fill="{PALETTE["hill"]}"/>')
    body += f'<rect y="{horizon}" width="{w}" height="{h - horizon}" fill="{PALETTE["grass"]}"/>'
    return body


def _fence_row(x0, x1, y, post_gap=56, height=46):
    body = ""
    w = PALETTE["wood"]
    body += f'<rect x="{x0}" y="{y + 10}" width="{x1 - x0}" height="9" rx="3" fill="{w}" {_o(2.5)}/>'
    body += f'<rect x="{x0}" y="{y + 28}" width="{x1 - x0}" height="9" rx="3" fill="{w}" {_o(2.5)}/>'
    x = x0 + 8
    while x < x1:
        body += (f'<path d="M{x} {y + height} V{y + 6} L{x + 7} {y - 4} L{x + 14} {y + 6} '
                 f'V{y + height} Z" fill="{w}" {_o(2.5)}/>')
        x += post_gap
    return body


def farm_background(w, h, arg):
    """The farm: sky, hills, a fence and a big tilled field for the ridges ("pond": with a
    pond behind the fence)."""
    body = _sky(w, h, 200)
    for x in range(20, w, 70):
        body += _tuft(x, 232 + (x * 7) % 11, 1.1)
    if arg == "pond":
        body += f'<ellipse cx="430" cy="188" rx="110" ry="16" fill="{PALETTE["water"]}" {_o(3)}/>'
        body += '<ellipse cx="400" cy="183" rx="36" ry="4" fill="#ffffff" opacity="0.5"/>'
        for x in (330, 342, 518, 530):
            body += (f'<path d="M{x} 226 Q{x - 4} 200 {x + 2} 180" fill="none" stroke="{PALETTE["leaf_dark"]}" '
                     f'stroke-width="4"/><ellipse cx="{x + 2}" cy="184" rx="4" ry="9" fill="#8a5a30"/>')
    body += _farm_scenery(arg)
    body += _fence_row(0, w, 190)
    # the field ends above the game screen's bottom panel (its top at 504)
    body += (f'<rect x="40" y="250" width="{w - 80}" height="246" rx="26" '
             f'fill="{PALETTE["soil"]}" {_o()}/>')
    for i in range(5):
        y = 268 + i * 42
        body += (f'<path d="M60 {y + 30} Q{w / 2} {y + 22} {w - 60} {y + 30}" fill="none" '
                 f'stroke="{PALETTE["soil_dark"]}" stroke-width="4" stroke-linecap="round" opacity="0.5"/>')
    for i in range(40):
        x = 60 + (i * 97) % (w - 120)
        y = 270 + (i * 53) % 210
        body += f'<ellipse cx="{x}" cy="{y}" rx="3" ry="2" fill="{PALETTE["soil_dark"]}" opacity="0.6"/>'
    for x in range(10, w, 90):
        body += _tuft(x, h - 14 + (x * 3) % 7, 1.2)
    return _svg(w, h, body)


def meadow_background(w, h, arg):
    """A sunny meadow for the menus."""
    body = _sky(w, h, 330)
    body = body.replace(_cloud(690, 110, 0.8), "")
    for a in range(0, 360, 30):
        body += (f'<path transform="rotate({a} 700 84)" d="M700 22 V34" stroke="{PALETTE["gold"]}" '
                 'stroke-width="6" stroke-linecap="round"/>')
    body += f'<circle cx="700" cy="84" r="42" fill="{PALETTE["gold"]}" {_o(3)}/>'
    # a red barn on the far hill
    body += f'<rect x="560" y="236" width="120" height="84" fill="#d0473c" {_o()}/>'
    body += f'<path d="M548 242 L620 196 L692 242 Z" fill="#8e3a2e" {_o()}/>'
    body += f'<rect x="598" y="262" width="44" height="58" fill="#f4e6c8" {_o(2.5)}/>'
    body += f'<path d="M598 262 L642 320 M642 262 L598 320" {_o(2.5)}/>'
    body += (f'<path d="M0 420 Q200 370 420 410 T{w} 400 V{h} H0 Z" fill="{PALETTE["grass_dark"]}" '
             'opacity="0.35"/>')
    colours = ["#ffffff", "#f7d23a", "#e8434f", "#b377e0", "#ff9ad5"]
    for i in range(60):
        x = (i * 137) % w
        y = 360 + (i * 71) % (h - 370)
        c = colours[i % len(colours)]
        body += f'<circle cx="{x}" cy="{y}" r="{3 + i % 3}" fill="{c}"/>'
        body += _tuft(x + 20, y + 12, 0.9)
    body += _fence_row(0, 300, 300, 50, 40)
    return _svg(w, h, body)


def _sign(x, y, text, width=120):
    return (f'<rect x="{x - width / 2}" y="{y - 14}" width="{width}" height="28" rx="6" fill="{PALETTE["paper"]}" '
            f'{_o(2.5)}/><text x="{x}" y="{y + 6}" text-anchor="middle" font-family="DejaVu Sans" '
            f'font-weight="bold" font-size="16" fill="{OUTLINE}">{text}</text>')


def _house(x, top, wall, roof, width=150):
    body = f'<rect x="{x}" y="{top + 60}" width="{width}" height="130" fill="{wall}" {_o()}/>'
    body += (f'<path d="M{x - 14} {top + 64} L{x + width / 2} {top} L{x + width + 14} {top + 64} Z" '
             f'fill="{roof}" {_o()}/>')
    body += (f'<rect x="{x + width / 2 - 18}" y="{top + 120}" width="36" height="70" rx="6" fill="#8a5a30" '
             f'{_o(2.5)}/><circle cx="{x + width / 2 + 10}" cy="{top + 158}" r="3" fill="{PALETTE["gold"]}"/>')
    for wx in (x + 16, x + width - 46):
        body += f'<rect x="{wx}" y="{top + 84}" width="30" height="28" fill="#cdeaff" {_o(2.5)}/>'
        body += f'<path d="M{wx + 15} {top + 84} V{top + 112} M{wx} {top + 98} H{wx + 30}" {_o(2)}/>'
    return body


def town_background(w, h, arg):
    """The village square: the town hall, the florist's shop, old Tom's farmhouse and the
    trader's stall around a cobbled place with a fountain."""
    body = _sky(w, h, 260)
    # town hall with a clock and a flag
    body += _house(20, 130, "#e9d2a8", "#8e44ad", 170)
    body += f'<circle cx="105" cy="168" r="16" fill="#ffffff" {_o(2.5)}/><path d="M105 158 V168 H113" {_o(2)}/>'
    body += f'<path d="M105 130 V92" {_o(3)}/><path d="M105 92 L135 100 L105 108 Z" fill="{PALETTE["red"]}" {_o(2)}/>'
    body += _sign(105, 199, "Town Hall", 130)
    # florist with flower boxes
    body += _house(235, 140, "#f7d6e0", "#e8434f")
    for bx in (251, 339):
        for k, colour in enumerate(("#e8434f", "#f7c633", "#b377e0", "#ffffff")):
            body += f'<circle cx="{bx + 2 + k * 9}" cy="250" r="5" fill="{colour}" {_o(1.5)}/>'
        body += f'<rect x="{bx - 4}" y="252" width="38" height="12" fill="{PALETTE["wood"]}" {_o(2)}/>'
    body += _sign(310, 188, "Florist", 110)
    # old Tom's farmhouse with hay bales
    body += _house(430, 150, "#9fd3e6", "#c0392b")
    for hx in (590, 600):
        body += f'<rect x="{hx}" y="{300 + (hx - 590) * 2}" width="40" height="32" rx="8" fill="#f0d070" {_o(2.5)}/>'
    # the trader's stall
    body += f'<rect x="640" y="250" width="140" height="90" fill="{PALETTE["wood"]}" {_o()}/>'
    for i, x in enumerate(range(632, 788, 26)):
        colour = "#27ae60" if i % 2 == 0 else "#ffffff"
        body += f'<path d="M{x} 210 H{x + 26} V244 Q{x + 13} 256 {x} 244 Z" fill="{colour}" {_o(2)}/>'
    body += f'<path d="M636 250 V214 M784 250 V214" {_o(4)}/>'
    for k in range(5):
        body += f'<circle cx="{660 + k * 25}" cy="262" r="9" fill="{("#e8434f", "#f7c633", "#8fd14f")[k % 3]}" {_o(2)}/>'
    body += _sign(710, 300, "Trader", 100)
    # the square
    body += f'<path d="M0 440 H{w} V{h} H0 Z" fill="#d9c7a3"/>'
    for i in range(90):
        x = (i * 89) % w
        y = 450 + (i * 37) % (h - 460)
        body += f'<ellipse cx="{x}" cy="{y}" rx="14" ry="7" fill="#c4ae86" stroke="#a8916a" stroke-width="1.5"/>'
    body += f'<ellipse cx="400" cy="520" rx="90" ry="30" fill="#b8b8b0" {_o()}/>'
    body += f'<ellipse cx="400" cy="514" rx="74" ry="20" fill="{PALETTE["water"]}" {_o(2)}/>'
    body += f'<path d="M400 514 V470" stroke="{OUTLINE}" stroke-width="9"/><path d="M400 514 V470" stroke="#b8b8b0" stroke-width="5"/>'
    body += f'<path d="M400 470 Q380 480 372 500 M400 470 Q420 480 428 500" fill="none" stroke="#9ad6f7" stroke-width="4"/>'
    for x in (20, 200, 600, 780):
        body += _tuft(x, 444, 1.2)
    return _svg(w, h, body)


MAP_TOWNS = [(210, 420), (330, 250), (520, 180), (630, 370), (450, 500)]


def _tree(x, y, s=1.0):
    return (f'<path d="M{x} {y} V{y - 10 * s}" stroke="{OUTLINE}" stroke-width="{4 * s}"/>'
            f'<circle cx="{x}" cy="{y - 18 * s}" r="{12 * s}" fill="{PALETTE["leaf"]}" {_o(2)}/>')


def river_town_background(w, h, arg):
    """Brookhollow: houses and a windmill by a river with a wooden bridge."""
    body = _sky(w, h, 250)
    # the windmill
    body += f'<path d="M600 320 L620 160 L680 160 L700 320 Z" fill="#e9d2a8" {_o()}/>'
    body += f'<path d="M608 170 L650 120 L692 170 Z" fill="#8e3a2e" {_o()}/>'
    for a in (20, 110, 200, 290):
        body += (f'<rect transform="rotate({a} 650 160)" x="644" y="60" width="12" height="100" '
                 f'fill="{PALETTE["paper"]}" {_o(2.5)}/>')
    body += f'<circle cx="650" cy="160" r="8" fill="{PALETTE["wood_dark"]}" {_o(2)}/>'
    body += f'<rect x="636" y="270" width="28" height="50" rx="6" fill="#8a5a30" {_o(2.5)}/>'
    body += _house(40, 150, "#cfe8c0", "#2e86c1") + _sign(115, 199, "Inn", 80)
    body += _house(250, 160, "#f4d58d", "#c0392b", 140) + _sign(320, 209, "Fisher", 100)
    body += _house(440, 170, "#f1b8c8", "#16a085", 130)
    # the river and its bridge
    body += f'<path d="M0 410 Q200 380 400 410 T{w} 400 V{h} H0 Z" fill="{PALETTE["water"]}" {_o(3)}/>'
    for i in range(14):
        x, y = (i * 113) % w, 440 + (i * 41) % 140
        body += f'<path d="M{x} {y} q10 -6 20 0 t20 0" fill="none" stroke="#ffffff" stroke-width="3" opacity="0.6"/>'
    body += f'<path d="M300 470 Q400 400 500 470 V500 Q400 436 300 500 Z" fill="{PALETTE["wood"]}" {_o(3)}/>'
    for x in range(312, 500, 22):
        body += f'<path d="M{x} {470 - (50 - abs(x - 400) / 2) * 0.9} V{486 - (50 - abs(x - 400) / 2) * 0.9}" {_o(2)}/>'
    body += f'<path d="M0 330 H{w} V400 Q600 388 400 408 T0 404 Z" fill="#d9c7a3"/>'
    for x in (30, 220, 560, 760):
        body += _tuft(x, 334, 1.2)
    return _svg(w, h, body)


def pond_farm_background(w, h, arg):
    """The second farm: the first farm's field with a little pond behind its fence."""
    return farm_background(w, h, "pond")


def shop_background(w, h, arg):
    """The florist's stall where bouquets are tied: a striped awning over a wooden counter."""
    body = f'<rect width="{w}" height="{h}" fill="#f6ead0"/>'
    for x in range(0, w, 40):
        body += f'<rect x="{x}" y="0" width="20" height="{h * 0.55}" fill="#efdcb4"/>'
    stripes = ""
    for i, x in enumerate(range(0, w, 80)):
        colour = PALETTE["red"] if i % 2 == 0 else "#ffffff"
        stripes += (f'<path d="M{x} 0 H{x + 80} V96 Q{x + 60} 120 {x + 40} 96 Q{x + 20} 120 {x} 96 Z" '
                    f'fill="{colour}" {_o(2.5)}/>')
    body += stripes
    body += f'<rect x="0" y="{h * 0.55}" width="{w}" height="{h * 0.45}" fill="{PALETTE["wood"]}" {_o()}/>'
    for i in range(1, 6):
        y = h * 0.55 + i * h * 0.075
        body += f'<path d="M0 {y} H{w}" stroke="{PALETTE["wood_dark"]}" stroke-width="3"/>'
    for i in range(10):
        x = 30 + i * 80
        body += f'<circle cx="{x}" cy="{h * 0.55 + 20 + (i % 3) * 90}" r="3" fill="{PALETTE["wood_dark"]}"/>'
    for x in (60, 700):
        inner, _, _ = _inner(plant(100, 120, ("tulip" if x < 400 else "daisy") + ",4"))
        body += f'<g transform="translate({x - 40},{h * 0.55 - 96}) scale(0.8)">{inner}</g>'
    return _svg(w, h, body)


def map_background(w, h, arg):
    """The world map: an island with forests, hills, a river and the roads between the towns."""
    body = "<defs>" + _gradient("sea", "#7cc6f0", "#4a9fd8") + "</defs>"
    body += f'<rect width="{w}" height="{h}" fill="url(#sea)"/>'
    for i in range(26):
        x, y = (i * 131) % w, 20 + (i * 89) % (h - 40)
        body += f'<path d="M{x} {y} q8 -6 16 0 t16 0" fill="none" stroke="#ffffff" stroke-width="2" opacity="0.6"/>'
    island = ("M90 120 Q200 40 380 90 T650 80 Q760 160 720 300 T600 520 Q420 580 250 520 "
              "T80 380 Q40 240 90 120 Z")
    body += f'<path d="{island}" fill="#f1dfa8" {_o(4)} transform="translate(400 300) scale(1.04) translate(-400 -300)"/>'
    body += f'<path d="{island}" fill="#a5d672" {_o(3)}/>'
    body += (f'<path d="M520 70 C500 160 430 200 440 290 S380 420 300 540" fill="none" stroke="{OUTLINE}" '
             'stroke-width="16" stroke-linecap="round"/>'
             '<path d="M520 70 C500 160 430 200 440 290 S380 420 300 540" fill="none" stroke="#6cc0f0" '
             'stroke-width="11" stroke-linecap="round"/>')
    for x, y in ((150, 200), (620, 150), (680, 230)):
        body += (f'<path d="M{x - 40} {y + 25} L{x} {y - 35} L{x + 40} {y + 25} Z" fill="#b8a88a" {_o(3)}/>'
                 f'<path d="M{x - 14} {y - 14} L{x} {y - 35} L{x + 14} {y - 14} L{x + 6} {y - 10} L{x} {y - 16} '
                 f'L{x - 6} {y - 10} Z" fill="#ffffff" {_o(1.5)}/>')
    for cx, cy in ((250, 180), (560, 460), (170, 320), (380, 400)):
        for i in range(7):
            body += _tree(cx + (i * 23) % 60 - 30, cy + (i * 37) % 40 - 10, 0.9)
    path = " ".join(f"{'M' if i == 0 else 'L'}{x} {y}" for i, (x, y) in enumerate(MAP_TOWNS))
    body += (f'<path d="{path}" fill="none" stroke="#c79a5c" stroke-width="6" stroke-dasharray="12 9" '
             'stroke-linecap="round"/>')
    for x, y in MAP_TOWNS:
        body += f'<ellipse cx="{x}" cy="{y + 18}" rx="34" ry="12" fill="#8bbf5a" opacity="0.8"/>'
    body += (f'<g transform="translate(720 520)"><circle r="34" fill="{PALETTE["paper"]}" {_o(3)}/>'
             f'<path d="M0 -28 L8 0 L0 28 L-8 0 Z" fill="{PALETTE["red"]}" {_o(2)}/>'
             f'<text y="-38" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="14" '
             f'fill="{OUTLINE}">N</text></g>')
    return _svg(w, h, body)


def map_town(w, h, arg):
    """A town on the world map: "open", "closed" or "current"."""
    roof = {"open": PALETTE["red"], "current": PALETTE["gold"]}.get(arg, "#9a9a90")
    wall = "#f4e6c8" if arg != "closed" else "#c8c8c0"
    body = ""
    for x, y, s in ((30, 58, 1.0), (62, 52, 1.2), (48, 70, 0.9)):
        body += (f'<g transform="translate({x},{y}) scale({s})"><rect x="-12" y="-14" width="24" height="18" '
                 f'fill="{wall}" {_o(2)}/><path d="M-16 -12 L0 -28 L16 -12 Z" fill="{roof}" {_o(2)}/>'
                 f'<rect x="-4" y="-6" width="8" height="10" fill="#8a5a30"/></g>')
    if arg == "closed":
        inner, _, _ = _inner(icon(100, 100, "lock"))
        body += f'<g transform="translate(50,10) scale(0.34)">{inner}</g>'
    return _svg(w, h, body, "0 0 100 100")


def map_farm(w, h, arg):
    """A farm on the world map: a red barn by a little field ("disabled": greyed)."""
    barn, field = ("#d0473c", PALETTE["soil"]) if arg != "disabled" else ("#a8a8a0", "#b8b0a0")
    glow = '<circle cx="50" cy="56" r="46" fill="#fff6a0" opacity="0.6"/>' if arg == "active" else ""
    body = glow + (f'<rect x="46" y="58" width="44" height="26" rx="4" fill="{field}" {_o(2.5)}/>'
                   f'<path d="M52 66 H84 M52 74 H84" stroke="{PALETTE["leaf"]}" stroke-width="4"/>'
                   f'<rect x="12" y="44" width="36" height="40" fill="{barn}" {_o(2.5)}/>'
                   f'<path d="M8 48 L30 26 L52 48 Z" fill="#8e3a2e" {_o(2.5)}/>'
                   f'<rect x="24" y="62" width="12" height="22" fill="#f4e6c8" {_o(2)}/>')
    return _svg(w, h, body, "0 0 100 100")


def logo(w, h, arg):
    """The game's title over a sunflower."""
    body = _flower_head(w * 0.18, h * 0.5, h * 0.32, "sunflower")
    body += (f'<text x="{w * 0.58}" y="{h * 0.6}" text-anchor="middle" font-family="DejaVu Serif" '
             f'font-weight="bold" font-size="{h * 0.42}" fill="{PALETTE["gold"]}" stroke="{OUTLINE}" '
             f'stroke-width="{h * 0.025}" paint-order="stroke">{arg or "Velmora"}</text>')
    body += (f'<text x="{w * 0.58}" y="{h * 0.88}" text-anchor="middle" font-family="DejaVu Sans" '
             f'font-size="{h * 0.14}" fill="#ffffff" stroke="{OUTLINE}" stroke-width="{h * 0.012}" '
             f'paint-order="stroke">Flower Farm</text>')
    return _svg(w, h, body)


def title_screen(w, h, arg):
    """The meadow with the game's title over it."""
    meadow, _, _ = _inner(meadow_background(800, 600, ""))
    title, _, _ = _inner(logo(520, 200, ""))
    body = meadow + f'<g transform="translate(140,40)">{title}</g>'
    return _svg(w, h, body, "0 0 800 600")


def board_screen(w, h, arg):
    """The meadow with a big parchment board over it (high scores, trophies); "trophies" adds
    the room's title and a wooden shelf under each of the three rows of medals."""
    meadow, _, _ = _inner(meadow_background(800, 600, ""))
    board, _, _ = _inner(panel(640, 500, ""))
    body = meadow + f'<g transform="translate(80,50)">{board}</g>'
    if arg == "trophies":
        body += (f'<text x="400" y="98" text-anchor="middle" font-family="DejaVu Serif" font-weight="bold" '
                 f'font-size="30" fill="{PALETTE["wood_dark"]}" stroke="#fff6dc" stroke-width="1">Trophy Room</text>')
        for top in (110, 230, 350):
            y = top + 70
            body += (f'<rect x="96" y="{y + 4}" width="608" height="10" rx="4" fill="#000000" opacity="0.12"/>'
                     f'<rect x="92" y="{y}" width="616" height="12" rx="4" fill="{PALETTE["wood"]}" {_o(2)}/>'
                     f'<path d="M100 {y + 4} H700" stroke="#e0a868" stroke-width="2" opacity="0.7"/>')
    return _svg(w, h, body, "0 0 800 600")


def studio_logo(w, h, arg):
    body = f'<rect width="{w}" height="{h}" fill="#ffffff"/>'
    body += f'<circle cx="{w / 2}" cy="{h * 0.4}" r="{h * 0.2}" fill="{PALETTE["leaf"]}" {_o(5)}/>'
    body += (f'<path d="M{w / 2} {h * 0.55} C{w / 2 - 40} {h * 0.4} {w / 2 - 20} {h * 0.28} {w / 2} {h * 0.25} '
             f'C{w / 2 + 20} {h * 0.28} {w / 2 + 40} {h * 0.4} {w / 2} {h * 0.55} Z" fill="#ffffff" {_o(3)}/>')
    body += (f'<text x="{w / 2}" y="{h * 0.78}" text-anchor="middle" font-family="DejaVu Sans" '
             f'font-weight="bold" font-size="{h * 0.08}" fill="{OUTLINE}">ORVANWORKS</text>')
    return _svg(w, h, body)


# --- panels and buttons ------------------------------------------------------------

def panel(w, h, arg):
    """A parchment panel with a wooden frame, for nine-slice use (corners of 24 px)."""
    body = "<defs>" + _gradient("p", PALETTE["paper"], PALETTE["paper_dark"]) + "</defs>"
    body += f'<rect x="3" y="3" width="{w - 6}" height="{h - 6}" rx="18" fill="{PALETTE["wood"]}" {_o()}/>'
    body += f'<rect x="11" y="11" width="{w - 22}" height="{h - 22}" rx="12" fill="url(#p)" {_o(2)}/>'
    for x, y in ((16, 16), (w - 16, 16), (16, h - 16), (w - 16, h - 16)):
        body += f'<circle cx="{x}" cy="{y}" r="3.5" fill="{PALETTE["metal"]}" {_o(1.5)}/>'
    return _svg(w, h, body)


def dark_panel(w, h, arg):
    """A dark green board with a light rim, for popups whose texts are light."""
    body = "<defs>" + _gradient("g", "#3f6b3a", "#2a4a28") + "</defs>"
    body += (f'<rect x="3" y="3" width="{w - 6}" height="{h - 6}" rx="18" fill="{PALETTE["wood"]}" {_o()}/>'
             f'<rect x="11" y="11" width="{w - 22}" height="{h - 22}" rx="12" fill="url(#g)" {_o(2)}/>')
    return _svg(w, h, body)


def balloon(w, h, arg):
    """A hint balloon for nine-slice drawing: soft yellow with a thick round border; "tail" puts
    its pointer in the bottom-right corner, its tip 20 px from the right edge on the bottom edge."""
    if arg != "tail":
        body = (f'<rect x="3" y="3" width="{w - 6}" height="{h - 6}" rx="20" fill="#fff8d0" {_o(4)}/>'
                f'<rect x="10" y="9" width="{w - 20}" height="8" rx="4" fill="#ffffff" opacity="0.7"/>')
        return _svg(w, h, body)
    b = h - 16
    # Every curve stays inside the 24 px corners, so the edges tile cleanly.
    body = (f'<path d="M23 3 H{w - 23} Q{w - 3} 3 {w - 3} 23 V{b - 8} Q{w - 3} {b} {w - 11} {b} '
            f'L{w - 13} {b} L{w - 20} {h - 2} L{w - 24} {b} H11 Q3 {b} 3 {b - 8} V23 Q3 3 23 3 Z" '
            f'fill="#fff8d0" {_o(4)}/>'
            f'<rect x="10" y="9" width="{w - 20}" height="8" rx="4" fill="#ffffff" opacity="0.7"/>')
    return _svg(w, h, body)


def price_panel(w, h, arg):
    """The small wooden sign with a buy button that hangs over a shop item ("cant": greyed;
    "seeds", "water", "flowers" and their ",cant": with sprouts, drops or blooms over the button,
    for the panels without a price; "coin", "crystal" and their ",cant": the money beside the
    price, for the panels too narrow to name it)."""
    kind, _, state = (arg or "").partition(",")
    if kind == "cant":
        kind, state = "", "cant"
    wood, board = (PALETTE["wood"], PALETTE["paper"]) if state != "cant" else ("#a8a8a0", "#e4e4dc")
    # A tag with its money has a thinner rim: the price and the money both stand on the board.
    inset = 7 if kind in ("coin", "crystal") else 9
    body = (f'<rect x="3" y="3" width="{w - 6}" height="{h - 6}" rx="12" fill="{wood}" {_o()}/>'
            f'<rect x="{inset}" y="{inset}" width="{w - 2 * inset}" height="{h - 2 * inset}" rx="8" '
            f'fill="{board}" {_o(2)}/>')
    opacity = "" if state != "cant" else ' opacity="0.55"'
    if kind in ("coin", "crystal"):
        # the money the price beside it is paid in, at the right of the price line, inside the board
        money = _tag_crystal if kind == "crystal" else _tag_coin
        body += f'<g{opacity}>' + money(w - inset - 7, inset + 9.5, 4.5) + "</g>"
    for i in range(3 if kind in ("seeds", "water", "flowers") else 0):
        x = w / 2 + (i - 1) * 34
        if kind == "seeds":
            sprout, _, _ = _inner(plant(100, 120, ("tulip", "daisy", "sunflower")[i] + ",2"))
            body += f'<g transform="translate({x - 15},{2}) scale(0.3)"{opacity}>{sprout}</g>'
        elif kind == "water":
            body += (f'<path d="M{x} 13 Q{x + 9} 25 {x + 8} 30 A8 8 0 0 1 {x - 8} 30 Q{x - 9} 25 {x} 13 Z" '
                     f'fill="{PALETTE["water"]}" {_o(1.5)}{opacity}/>')
        else:
            body += f'<g{opacity}>' + _flower_head(x, 25, 11, ("tulip", "daisy", "rose")[i]) + "</g>"
    return _svg(w, h, body)


def bed_panel(w, h, arg):
    """The low sign over a bed in the shop: a plate at the left for the price with its money
    (or, for "seeds", three sprouts) and room at the right for a button as high as the sign; "frame" is the rim
    alone, round a button as large as the sign; ",cant" greys it."""
    kind, _, state = (arg or "").partition(",")
    if kind == "cant":
        kind, state = "", "cant"
    wood, board = (PALETTE["wood"], PALETTE["paper"]) if state != "cant" else ("#a8a8a0", "#e4e4dc")
    body = f'<rect x="2" y="2" width="{w - 4}" height="{h - 4}" rx="{h / 2 - 2}" fill="{wood}" {_o()}/>'
    if kind == "frame":
        # only the rim round a button as large as the sign
        return _svg(w, h, body)
    plate = w - 106
    body += f'<rect x="8" y="7" width="{plate - 10}" height="{h - 14}" rx="{h / 2 - 7}" fill="{board}" {_o(2)}/>'
    if kind == "seeds":
        opacity = "" if state != "cant" else ' opacity="0.55"'
        for i in range(3):
            x = 8 + (plate - 10) * (i + 0.5) / 3
            sprout, _, _ = _inner(plant(100, 120, ("tulip", "daisy", "sunflower")[i] + ",1"))
            body += f'<g transform="translate({x - 12},{h / 2 - 22}) scale(0.25)"{opacity}>{sprout}</g>'
    return _svg(w, h, body)


def hud_bar(w, h, arg):
    """The stats panel under the field: a parchment strip in a wooden frame with a round frame
    for the portrait, a star for the level beside the experience bar's dark slot, and the
    counters' icons (coins or crystals, flowers, water, day) in round holders."""
    body = panel(w, h, "")
    body = body[body.index(">") + 1:-len("</svg>")]
    cy = h / 2
    # The portrait's frame (the portrait is drawn into it at 8, 8 with 80 x 80).
    body += f'<circle cx="48" cy="{cy}" r="43" fill="{PALETTE["wood"]}" {_o(3)}/>'
    body += f'<circle cx="48" cy="{cy}" r="38" fill="#bfe6f7" {_o(2)}/>'
    # The experience bar's slot, under its glass at 138, 36 (120 x 24).
    body += f'<rect x="140" y="38" width="116" height="20" rx="10" fill="#5a3d28" {_o(2)}/>'
    # The level star; the level number is written on it.
    pts = " ".join(f"{114 + (24 if i % 2 == 0 else 12) * math.sin(i * math.pi / 5):.1f},"
                   f"{cy + 2 - (24 if i % 2 == 0 else 12) * math.cos(i * math.pi / 5):.1f}"
                   for i in range(10))
    body += f'<polygon points="{pts}" fill="{PALETTE["gold"]}" {_o(3)}/>'
    icons = ["coin", "storage", "water", "day"] if arg != "loc5" else ["star", "storage", "water", "day"]
    for cx, name in zip((284, 412, 536, 660), icons):
        body += f'<circle cx="{cx}" cy="{cy}" r="{h * 0.27}" fill="#ffffff" opacity="0.7" {_o(2)}/>'
        inner, vw, vh = _inner(icon(100, 100, name))
        size = h * 0.38
        body += (f'<g transform="translate({cx - size / 2},{cy - size / 2}) scale({size / vw})">'
                 f'{inner}</g>')
    # A thin divider before the buttons.
    for x in (728,):
        body += f'<path d="M{x} 22 V{h - 22}" stroke="{PALETTE["paper_dark"]}" stroke-width="3" stroke-linecap="round"/>'
    return _svg(w, h, body)


def scroll(w, h, arg):
    """An unrolled paper scroll: the dialogue screens' background."""
    body = "<defs>" + _gradient("p", PALETTE["paper"], PALETTE["paper_dark"]) + "</defs>"
    body += f'<rect x="24" y="30" width="{w - 48}" height="{h - 60}" fill="url(#p)" {_o()}/>'
    for y in (6, h - 54):
        body += f'<rect x="8" y="{y}" width="{w - 16}" height="48" rx="24" fill="{PALETTE["paper_dark"]}" {_o()}/>'
        body += f'<ellipse cx="20" cy="{y + 24}" rx="10" ry="20" fill="{PALETTE["wood"]}" {_o(2.5)}/>'
        body += f'<ellipse cx="{w - 20}" cy="{y + 24}" rx="10" ry="20" fill="{PALETTE["wood"]}" {_o(2.5)}/>'
    return _svg(w, h, body)


BUTTON_COLOURS = {"normal": ("#7cc95a", "#4f9a34"), "over": ("#9ade76", "#62b043"),
                  "down": ("#5aa53d", "#3f7f2a"), "disabled": ("#c2c2b8", "#9a9a90")}


def button(w, h, arg):
    """A rounded wooden-edged button in one of its states (normal, over, down, disabled)."""
    top, bottom = BUTTON_COLOURS.get(arg or "normal", BUTTON_COLOURS["normal"])
    dy = 2 if arg == "down" else 0
    body = "<defs>" + _gradient("b", top, bottom) + "</defs>"
    body += f'<rect x="3" y="{5}" width="{w - 6}" height="{h - 8}" rx="{h / 2 - 4}" fill="{OUTLINE}" opacity="0.35"/>'
    body += f'<rect x="3" y="{2 + dy}" width="{w - 6}" height="{h - 8}" rx="{h / 2 - 4}" fill="url(#b)" {_o()}/>'
    body += (f'<rect x="{h / 3}" y="{6 + dy}" width="{w - h / 1.5}" height="{(h - 8) / 3}" rx="{h / 6}" '
             'fill="#ffffff" opacity="0.35"/>')
    return _svg(w, h, body)


def quest_button(w, h, arg):
    """The stats panel's quest log button: a green button with a rolled-up quest scroll."""
    body = button(w, h, "normal")
    body = body[body.index(">") + 1:-len("</svg>")]
    cx, cy = w / 2, h / 2 - 1
    sw, sh = h * 0.9, h * 0.55
    body += (f'<rect x="{cx - sw / 2}" y="{cy - sh / 2}" width="{sw}" height="{sh}" rx="3" '
             f'fill="{PALETTE["paper"]}" {_o(2)}/>')
    for x in (cx - sw / 2, cx + sw / 2):
        body += f'<ellipse cx="{x}" cy="{cy}" rx="3.5" ry="{sh / 2 + 2}" fill="{PALETTE["wood"]}" {_o(1.5)}/>'
    for i in range(3):
        y = cy - sh / 4 + i * sh / 4
        body += f'<path d="M{cx - sw / 3} {y} H{cx + sw / 3}" stroke="{PALETTE["wood_dark"]}" stroke-width="1.5"/>'
    return _svg(w, h, body)


def slider(w, h, arg):
    """A volume slider: its "track" or its "thumb"."""
    if arg == "thumb":
        body = (f'<circle cx="{w / 2}" cy="{h / 2}" r="{min(w, h) / 2 - 3}" fill="{PALETTE["gold"]}" {_o(3)}/>'
                f'<circle cx="{w / 2 - 3}" cy="{h / 2 - 3}" r="{min(w, h) / 6}" fill="#ffffff" opacity="0.6"/>')
    else:
        body = f'<rect x="3" y="{h / 2 - 6}" width="{w - 6}" height="12" rx="6" fill="{PALETTE["wood_dark"]}" {_o(2.5)}/>'
    return _svg(w, h, body)


def field(w, h, arg):
    """A sunken white field for typing or for a list."""
    body = (f'<rect x="2" y="2" width="{w - 4}" height="{h - 4}" rx="8" fill="#fffdf4" {_o(2.5)}/>'
            f'<rect x="6" y="6" width="{w - 12}" height="6" rx="3" fill="{PALETTE["paper_dark"]}" opacity="0.6"/>')
    return _svg(w, h, body)


def scroll_bar(w, h, arg):
    """A list's scroll bar: "track", "thumb[,state]" or "up"/"down[,state]"; the states are
    normal, active and selected."""
    part, _, state = (arg or "track").partition(",")
    if part == "track":
        body = (f'<rect x="{w / 2 - 5}" y="3" width="10" height="{h - 6}" rx="5" '
                f'fill="{PALETTE["paper_dark"]}" {_o(2.5)}/>')
        return _svg(w, h, body)
    top, bottom = {"normal": (PALETTE["wood"], PALETTE["wood_dark"]),
                   "active": ("#dba062", PALETTE["wood"]),
                   "selected": (PALETTE["wood_dark"], "#7d4f26")}.get(state or "normal")
    body = "<defs>" + _gradient("s", top, bottom, vertical=False) + "</defs>"
    if part == "thumb":
        body += f'<rect x="3" y="3" width="{w - 6}" height="{h - 6}" rx="{(w - 6) / 2}" fill="url(#s)" {_o(2.5)}/>'
        for dy in (-5, 0, 5):
            body += (f'<line x1="{w / 2 - 4}" y1="{h / 2 + dy}" x2="{w / 2 + 4}" y2="{h / 2 + dy}" '
                     f'stroke="{OUTLINE}" stroke-width="1.5" stroke-linecap="round"/>')
        return _svg(w, h, body)
    body += f'<circle cx="{w / 2}" cy="{h / 2}" r="{min(w, h) / 2 - 2}" fill="url(#s)" {_o(2.5)}/>'
    tip, base = (h * 0.32, h * 0.62) if part == "up" else (h * 0.68, h * 0.38)
    body += (f'<path d="M{w * 0.3} {base} L{w / 2} {tip} L{w * 0.7} {base} Z" fill="#ffffff" '
             f'stroke="#ffffff" stroke-width="1.5" stroke-linejoin="round"/>')
    return _svg(w, h, body)


def checkbox(w, h, arg):
    """A check box: "state[,checked]" with the states normal, active, selected, disabled."""
    state, _, checked = (arg or "normal").partition(",")
    fill = {"normal": "#ffffff", "active": "#fff6c8", "selected": "#f0e0a0", "disabled": "#d8d8d0"}[state]
    body = f'<rect x="6" y="6" width="88" height="88" rx="16" fill="{fill}" {_o(6)}/>'
    if checked:
        colour = PALETTE["leaf_dark"] if state != "disabled" else "#9a9a90"
        body += (f'<path d="M22 52 L42 72 L80 26" fill="none" stroke="{colour}" stroke-width="14" '
                 'stroke-linecap="round" stroke-linejoin="round"/>')
    return _svg(w, h, body, "0 0 100 100")


def round_button(w, h, arg):
    """A round icon button: arg is the icon (home, menu, tools, back, close), optionally
    followed by ",over" (lit) or ",disabled" (greyed and faded)."""
    arg, _, state = (arg or "").partition(",")
    r = min(w, h) / 2 - 3
    cx, cy = w / 2, h / 2
    colours = {"over": ("#a6ecf3", "#4cbccc"), "disabled": ("#d8d3c8", "#a9a294")}
    body = "<defs>" + _gradient("b", *colours.get(state, ("#7fd4e0", "#3a9fb0"))) + "</defs>"
    body += f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="url(#b)" {_o()}/>'
    s = r / 20
    icon = {
        "home": "M-10 2 L0 -9 L10 2 M-7 0 V10 H7 V0",
        "menu": "M-9 -6 H9 M-9 0 H9 M-9 6 H9",
        "tools": "M-8 8 L4 -4 M2 -9 A6 6 0 1 0 9 -2 L5 -2 L2 -5 Z",
        "back": "M6 -9 L-5 0 L6 9",
        "close": "M-7 -7 L7 7 M7 -7 L-7 7",
        "forward": "M-6 -9 L5 0 L-6 9",
    }.get(arg or "menu")
    ink = "#b9b2a4" if state == "disabled" else "#ffffff"
    body += (f'<path transform="translate({cx},{cy}) scale({s})" d="{icon}" fill="none" stroke="{ink}" '
             f'stroke-width="3.5" stroke-linecap="round" stroke-linejoin="round"/>')
    if state == "disabled":
        # Faded, its icon sunk into the face: nothing to press.
        body = f'<g opacity="0.45">{body}</g>'
    return _svg(w, h, body)


def progress(w, h, arg):
    """A progress bar: its empty frame ("back"), its fill ("fill") or the glass laid over a
    filled bar ("glass": a frame with a clear middle and a gloss)."""
    if arg == "fill":
        body = "<defs>" + _gradient("f", "#9be36a", "#4fa82e") + "</defs>"
        body += f'<rect x="0" y="0" width="{w}" height="{h}" rx="{h / 2}" fill="url(#f)"/>'
        body += f'<rect x="{h / 2}" y="{h * 0.18}" width="{w - h}" height="{h * 0.22}" rx="{h * 0.1}" fill="#ffffff" opacity="0.4"/>'
    elif arg == "glass":
        r = min(w, h) / 2 - 2
        body = f'<rect x="2" y="2" width="{w - 4}" height="{h - 4}" rx="{r}" fill="none" {_o(4)}/>'
        body += f'<rect x="2" y="2" width="{w - 4}" height="{h - 4}" rx="{r}" fill="none" stroke="{PALETTE["wood"]}" stroke-width="2"/>'
        body += (f'<rect x="{r + 2}" y="{h * 0.22}" width="{max(w - 2 * r - 4, 1)}" height="{h * 0.16}" '
                 f'rx="{h * 0.08}" fill="#ffffff" opacity="0.45"/>')
    else:
        body = f'<rect x="2" y="2" width="{w - 4}" height="{h - 4}" rx="{h / 2 - 2}" fill="#6b4a30" {_o()}/>'
    return _svg(w, h, body)


def progress_strip(w, h, arg):
    """A progress bar as an animation strip: "frames" pictures in one column, from empty to full."""
    frames = int(arg or 21)
    fh = h / frames
    body = "<defs>" + _gradient("f", "#9be36a", "#4fa82e") + "</defs>"
    for i in range(frames):
        y = i * fh
        body += f'<rect x="2" y="{y + 2}" width="{w - 4}" height="{fh - 4}" rx="{fh / 2 - 2}" fill="#6b4a30" {_o(3)}/>'
        fill = (w - 12) * i / (frames - 1)
        if fill > 0:
            body += (f'<rect x="6" y="{y + 6}" width="{max(fill, fh - 12)}" height="{fh - 12}" rx="{fh / 2 - 6}" '
                     f'fill="url(#f)"/>')
    return _svg(w, h, body)


def cursor(w, h, arg):
    """Cursor pictures: arrow, hand, can (watering), sword, basket, coin, bubble."""
    s = w / 32
    if arg == "hand":
        shape = (f'<path d="M11 30 C6 24 3 19 5 17 C7 15 9 17 11 20 V6 C11 3 15 3 15 6 V14 '
                 f'C15 11 19 11 19 14 V15 C19 12 23 12 23 15 V16 C23 13 27 13 27 16 V23 C27 27 24 30 21 30 Z" '
                 f'fill="#ffe3c4" {_o(1.8)}/>')
    elif arg == "can":
        shape = (f'<path d="M6 14 H20 V28 H6 Z" fill="{PALETTE["water"]}" {_o(1.8)}/>'
                 f'<path d="M20 18 L29 9 L31 11 L22 22" fill="{PALETTE["water"]}" {_o(1.8)}/>'
                 f'<path d="M9 14 C9 6 17 6 17 14" fill="none" {_o(1.8)}/>')
    elif arg == "sword":
        shape = (f'<path d="M3 3 L8 3 L22 17 L19 20 L5 6 Z" fill="#dfe6ee" {_o(1.6)}/>'
                 f'<path d="M17 22 L24 15 M21 19 L28 26 L26 28 L19 21" fill="{PALETTE["wood"]}" {_o(1.8)}/>')
    elif arg == "basket":
        shape = (f'<path d="M4 14 H28 L25 28 H7 Z" fill="{PALETTE["wood"]}" {_o(1.8)}/>'
                 f'<path d="M9 14 C9 4 23 4 23 14" fill="none" {_o(2)}/>'
                 f'<path d="M8 19 H24 M9 24 H23" {_o(1.2)}/>')
    elif arg == "coin":
        shape = (f'<circle cx="16" cy="16" r="12" fill="{PALETTE["gold"]}" {_o(2)}/>'
                 f'<circle cx="16" cy="16" r="8" fill="none" stroke="#d9a51c" stroke-width="1.6"/>')
    elif arg == "bubble":
        shape = (f'<path d="M4 6 Q4 2 8 2 H26 Q30 2 30 6 V18 Q30 22 26 22 H14 L8 29 L9 22 H8 Q4 22 4 18 Z" '
                 f'fill="#ffffff" {_o(1.8)}/><path d="M10 10 H24 M10 15 H20" {_o(1.6)}/>')
    else:
        shape = (f'<path d="M3 2 L3 24 L9 18 L13 28 L17 26 L13 17 L21 17 Z" fill="#ffffff" {_o(2)}/>')
    return _svg(w, h, f'<g transform="scale({s})">{shape}</g>')


# --- the field ---------------------------------------------------------------------

def ridge(w, h, arg):
    """A raised bed of soil; "empty" for a ridge not yet installed (a dashed outline)."""
    if arg == "empty":
        body = (f'<rect x="4" y="{h * 0.3}" width="{w - 8}" height="{h * 0.6}" rx="{h * 0.3}" '
                f'fill="#ffffff" fill-opacity="0.15" stroke="#ffffff" stroke-width="3" stroke-dasharray="10 8"/>')
        return _svg(w, h, body)
    body = "<defs>" + _gradient("r", PALETTE["soil_light"], PALETTE["soil_dark"]) + "</defs>"
    body += f'<rect x="3" y="{h * 0.25}" width="{w - 6}" height="{h * 0.7}" rx="{h * 0.32}" fill="url(#r)" {_o()}/>'
    body += (f'<path d="M{h * 0.4} {h * 0.42} Q{w / 2} {h * 0.32} {w - h * 0.4} {h * 0.42}" fill="none" '
             f'stroke="#d9a36e" stroke-width="3" stroke-linecap="round" opacity="0.8"/>')
    for i in range(int(w / 30)):
        x = 15 + i * 30 + (i * 7) % 11
        body += f'<ellipse cx="{x}" cy="{h * (0.6 + (i % 3) * 0.08)}" rx="3" ry="2" fill="{PALETTE["soil_dark"]}"/>'
    return _svg(w, h, body)


def fence(w, h, arg):
    """A fence section as wide as the picture."""
    return _svg(w, h, _fence_row(0, w, h * 0.12, 48, h * 0.85))


def _flower_head(cx, cy, r, kind):
    if kind == "daisy":
        petals = "".join(
            f'<ellipse cx="{cx}" cy="{cy - r * 0.62}" rx="{r * 0.2}" ry="{r * 0.42}" '
            f'transform="rotate({a} {cx} {cy})" fill="#ffffff" {_o(1.6)}/>' for a in range(0, 360, 24))
        return petals + f'<circle cx="{cx}" cy="{cy}" r="{r * 0.3}" fill="{PALETTE["gold"]}" {_o(1.8)}/>'
    if kind == "sunflower":
        petals = "".join(
            f'<ellipse cx="{cx}" cy="{cy - r * 0.66}" rx="{r * 0.18}" ry="{r * 0.42}" '
            f'transform="rotate({a} {cx} {cy})" fill="{PALETTE["gold"]}" {_o(1.6)}/>' for a in range(0, 360, 20))
        seeds = f'<circle cx="{cx}" cy="{cy}" r="{r * 0.38}" fill="#7a4a22" {_o(1.8)}/>'
        for i in range(10):
            a = i * 2.4
            rr = r * 0.1 * math.sqrt(i + 1)
            seeds += f'<circle cx="{cx + rr * math.cos(a):.1f}" cy="{cy + rr * math.sin(a):.1f}" r="{r * 0.04}" fill="#4a2c12"/>'
        return petals + seeds
    if kind == "tulip":
        return (f'<path d="M{cx - r * 0.5} {cy - r * 0.5} L{cx - r * 0.25} {cy - r * 0.15} L{cx} {cy - r * 0.6} '
                f'L{cx + r * 0.25} {cy - r * 0.15} L{cx + r * 0.5} {cy - r * 0.5} '
                f'C{cx + r * 0.6} {cy + r * 0.2} {cx + r * 0.3} {cy + r * 0.45} {cx} {cy + r * 0.45} '
                f'C{cx - r * 0.3} {cy + r * 0.45} {cx - r * 0.6} {cy + r * 0.2} {cx - r * 0.5} {cy - r * 0.5} Z" '
                f'fill="{PALETTE["red"]}" {_o(1.8)}/>')
    if kind == "bellflower":
        out = ""
        for dx, dy in ((-0.45, -0.2), (0.4, -0.45), (0.0, 0.25)):
            x, y = cx + dx * r, cy + dy * r
            out += (f'<path d="M{x - r * 0.28} {y + r * 0.25} Q{x - r * 0.22} {y - r * 0.3} {x} {y - r * 0.3} '
                    f'Q{x + r * 0.22} {y - r * 0.3} {x + r * 0.28} {y + r * 0.25} L{x + r * 0.14} {y + r * 0.15} '
                    f'L{x} {y + r * 0.28} L{x - r * 0.14} {y + r * 0.15} Z" fill="#8e7be6" {_o(1.6)}/>')
        return out
    if kind == "rose":
        return (f'<circle cx="{cx}" cy="{cy}" r="{r * 0.48}" fill="#e83f6f" {_o(1.8)}/>'
                f'<path d="M{cx - r * 0.25} {cy} A{r * 0.25} {r * 0.25} 0 1 1 {cx + r * 0.2} {cy + r * 0.1} '
                f'M{cx - r * 0.05} {cy - r * 0.1} A{r * 0.1} {r * 0.1} 0 1 1 {cx + r * 0.05} {cy + r * 0.05}" '
                f'fill="none" stroke="#a8224a" stroke-width="2"/>')
    if kind == "camomile":
        petals = "".join(
            f'<ellipse cx="{cx}" cy="{cy - r * 0.6}" rx="{r * 0.13}" ry="{r * 0.36}" '
            f'transform="rotate({a} {cx} {cy})" fill="#ffffff" {_o(1.4)}/>' for a in range(0, 360, 18))
        return (petals + f'<circle cx="{cx}" cy="{cy}" r="{r * 0.36}" fill="#f5a623" {_o(1.8)}/>'
                f'<circle cx="{cx - r * 0.1}" cy="{cy - r * 0.1}" r="{r * 0.14}" fill="#ffd25a"/>')
    if kind == "cornflower":
        # ragged blue florets round a dark heart
        petals = "".join(
            f'<path d="M{cx} {cy} L{cx - r * 0.16} {cy - r * 0.7} L{cx - r * 0.05} {cy - r * 0.58} '
            f'L{cx} {cy - r * 0.78} L{cx + r * 0.05} {cy - r * 0.58} L{cx + r * 0.16} {cy - r * 0.7} Z" '
            f'transform="rotate({a} {cx} {cy})" fill="#4a7fe0" {_o(1.4)}/>' for a in range(0, 360, 36))
        return petals + f'<circle cx="{cx}" cy="{cy}" r="{r * 0.2}" fill="#2a3a8a" {_o(1.6)}/>'
    if kind == "poppy":
        petals = "".join(
            f'<ellipse cx="{cx}" cy="{cy - r * 0.38}" rx="{r * 0.42}" ry="{r * 0.36}" '
            f'transform="rotate({a} {cx} {cy})" fill="#e8332a" {_o(1.6)}/>' for a in range(0, 360, 90))
        return (petals + f'<circle cx="{cx}" cy="{cy}" r="{r * 0.2}" fill="#2b1a1a" {_o(1.4)}/>'
                f'<circle cx="{cx}" cy="{cy}" r="{r * 0.07}" fill="#8a9a3a"/>')
    if kind == "lily":
        petals = "".join(
            f'<path d="M{cx} {cy} Q{cx - r * 0.3} {cy - r * 0.45} {cx} {cy - r * 0.85} '
            f'Q{cx + r * 0.3} {cy - r * 0.45} {cx} {cy} Z" transform="rotate({a} {cx} {cy})" '
            f'fill="#fff0f6" {_o(1.5)}/>' for a in range(0, 360, 60))
        stripes = "".join(
            f'<path d="M{cx} {cy - r * 0.12} L{cx} {cy - r * 0.55}" transform="rotate({a} {cx} {cy})" '
            f'stroke="#f07ab0" stroke-width="{max(r * 0.06, 1):.1f}" stroke-linecap="round"/>'
            for a in range(0, 360, 60))
        stamens = "".join(
            f'<circle cx="{cx + r * 0.22 * math.cos(math.radians(a)):.1f}" '
            f'cy="{cy + r * 0.22 * math.sin(math.radians(a)):.1f}" r="{r * 0.06}" fill="#c8501e"/>'
            for a in range(30, 360, 60))
        return petals + stripes + stamens
    # chamomile-like small bloom
    return f'<circle cx="{cx}" cy="{cy}" r="{r * 0.4}" fill="#ff9ad5" {_o(1.6)}/>'


def _leaf(x, y, length, angle, colour=None):
    colour = colour or PALETTE["leaf"]
    return (f'<path transform="translate({x},{y}) rotate({angle})" d="M0 0 C{length * 0.3} {-length * 0.35} '
            f'{length * 0.75} {-length * 0.3} {length} 0 C{length * 0.7} {length * 0.25} {length * 0.3} '
            f'{length * 0.22} 0 0 Z" fill="{colour}" {_o(1.8)}/>')


def plant(w, h, arg):
    """A plant of kind "kind,stage": stage 0 a seed in a mound, 1 a sprout, 2 a young plant,
    3 a bud, 4 in bloom, 5 withered."""
    kind, _, stage = (arg or "daisy,4").partition(",")
    stage = int(stage or 4)
    W, H = 100, 120
    body = f'<ellipse cx="50" cy="108" rx="42" ry="10" fill="{PALETTE["soil_dark"]}" {_o(2.5)}/>'
    body += f'<ellipse cx="50" cy="105" rx="34" ry="6" fill="{PALETTE["soil_light"]}" opacity="0.7"/>'
    if stage == 0:
        body += f'<ellipse cx="50" cy="102" rx="6" ry="4" fill="#f0dca0" {_o(1.8)}/>'
        return _svg(w, h, body, f"0 0 {W} {H}")
    heights = {1: 28, 2: 55, 3: 72, 4: 80, 5: 62}
    top = 104 - heights.get(stage, 80)
    stem = PALETTE["stem"] if stage != 5 else "#9a8a3a"
    leaf = PALETTE["leaf"] if stage != 5 else "#b5a24a"
    bend = 0 if stage != 5 else 14
    body += (f'<path d="M50 104 Q{50 + bend} {(top + 104) / 2} {50 + bend * 1.6} {top}" fill="none" '
             f'stroke="{OUTLINE}" stroke-width="7" stroke-linecap="round"/>'
             f'<path d="M50 104 Q{50 + bend} {(top + 104) / 2} {50 + bend * 1.6} {top}" fill="none" '
             f'stroke="{stem}" stroke-width="4" stroke-linecap="round"/>')
    if stage == 1:
        body += _leaf(50, 84, 20, -150, leaf) + _leaf(50, 84, 20, -30, leaf)
        return _svg(w, h, body, f"0 0 {W} {H}")
    body += _leaf(50, 92, 26, -160, leaf) + _leaf(50, 86, 26, -20, leaf)
    if stage >= 3:
        body += _leaf(50, 70, 22, -150, leaf) + _leaf(50, 66, 22, -30, leaf)
    tx, ty = 50 + bend * 1.6, top
    if stage == 3:
        colour = {"daisy": "#ffffff", "sunflower": PALETTE["gold"], "tulip": PALETTE["red"],
                  "bellflower": "#8e7be6", "rose": "#e83f6f"}.get(kind, "#ff9ad5")
        body += (f'<path d="M{tx - 8} {ty + 6} Q{tx - 9} {ty - 10} {tx} {ty - 16} Q{tx + 9} {ty - 10} '
                 f'{tx + 8} {ty + 6} Z" fill="{colour}" {_o(1.8)}/>')
        body += _leaf(tx, ty + 6, 10, -120) + _leaf(tx, ty + 6, 10, -60)
    elif stage == 4:
        r = 26 if kind != "sunflower" else 30
        body += _flower_head(tx, ty - r * 0.3, r, kind)
    elif stage == 5:
        body += f'<circle cx="{tx}" cy="{ty}" r="9" fill="#9a7a4a" {_o(1.8)}/>'
    return _svg(w, h, body, f"0 0 {W} {H}")


BUSH_TIPS = [(50, 26), (30, 40), (70, 44)]  # where the blooms grow, in the 100 x 120 view


def bush(w, h, arg):
    """A growing plant on the field: "kind,stems" with 1 to 3 stems, each ending in a green
    calyx where the game puts the bloom (the plant's product)."""
    kind, _, stems = (arg or "daisy,3").partition(",")
    stems = max(1, min(3, int(stems or 3)))
    leaf = PALETTE["leaf_dark"] if kind in ("tulip", "bellflower") else PALETTE["leaf"]
    body = f'<ellipse cx="50" cy="108" rx="42" ry="10" fill="{PALETTE["soil_dark"]}" {_o(2.5)}/>'
    body += f'<ellipse cx="50" cy="105" rx="34" ry="6" fill="{PALETTE["soil_light"]}" opacity="0.7"/>'
    for x, y in BUSH_TIPS[:stems]:
        d = f"M50 104 Q{(50 + x) / 2} {(y + 104) / 2 + 6} {x} {y}"
        body += (f'<path d="{d}" fill="none" stroke="{OUTLINE}" stroke-width="7" stroke-linecap="round"/>'
                 f'<path d="{d}" fill="none" stroke="{PALETTE["stem"]}" stroke-width="4" stroke-linecap="round"/>')
    body += _leaf(50, 96, 26, -160, leaf) + _leaf(50, 92, 26, -20, leaf)
    if stems >= 2:
        body += _leaf(44, 76, 22, -150, leaf) + _leaf(56, 72, 22, -30, leaf)
    if stems >= 3:
        body += _leaf(48, 58, 18, -140, leaf) + _leaf(52, 56, 18, -40, leaf)
    for x, y in BUSH_TIPS[:stems]:
        body += (f'<path d="M{x - 7} {y + 2} Q{x} {y - 10} {x + 7} {y + 2} Q{x} {y + 8} {x - 7} {y + 2} Z" '
                 f'fill="{PALETTE["leaf"]}" {_o(1.8)}/>')
    return _svg(w, h, body, "0 0 100 120")


# Each kind's look while it grows: bloom colour, leaf colour, leaf length and width factor.
KINDS = {
    "daisy": ("#ffffff", PALETTE["leaf"], 20, 0.9),
    "tulip": (PALETTE["red"], "#5b9e6e", 30, 0.55),
    "bellflower": ("#8e7be6", PALETTE["leaf_dark"], 22, 0.6),
    "sunflower": (PALETTE["gold"], "#3f8f2a", 30, 1.3),
    "rose": ("#e83f6f", "#2e6b2a", 18, 1.0),
}
# Where the blooms grow at stages 2, 3 and 4, in the 100 x 120 view: the plant grows taller
# and branches (the data's node offsets are these, scaled to the 80 x 96 picture).
GROWTH_TIPS = {2: [(50, 50)], 3: [(50, 37.5), (32.5, 52.5)], 4: [(50, 26), (30, 40), (70, 44)]}
DAISY_SEEDLING_TIP = (50, 37.5)  # the daisy bears from its first stage on


def _kind_leaf(x, y, kind, angle, scale=1.0):
    _, colour, length, width = KINDS.get(kind, KINDS["daisy"])
    length *= scale
    if kind == "rose":
        # small toothed leaves in threes
        out = ""
        for da, dl in ((0, 1.0), (-35, 0.7), (35, 0.7)):
            out += (f'<path transform="translate({x},{y}) rotate({angle + da})" d="M0 0 L{length * 0.3 * dl} '
                    f'{-length * 0.22 * dl} L{length * 0.55 * dl} {-length * 0.2 * dl} L{length * 0.8 * dl} '
                    f'{-length * 0.12 * dl} L{length * dl} 0 L{length * 0.6 * dl} {length * 0.2 * dl} '
                    f'L{length * 0.3 * dl} {length * 0.16 * dl} Z" fill="{colour}" {_o(1.4)}/>')
        return out
    return (f'<path transform="translate({x},{y}) rotate({angle})" d="M0 0 C{length * 0.3} '
            f'{-length * 0.35 * width} {length * 0.75} {-length * 0.3 * width} {length} 0 C{length * 0.7} '
            f'{length * 0.25 * width} {length * 0.3} {length * 0.22 * width} 0 0 Z" fill="{colour}" {_o(1.6)}/>')


def _bed_mound():
    return (f'<ellipse cx="50" cy="108" rx="42" ry="10" fill="{PALETTE["soil_dark"]}" {_o(2.5)}/>'
            f'<ellipse cx="50" cy="105" rx="34" ry="6" fill="{PALETTE["soil_light"]}" opacity="0.7"/>')


def _stem(x0, y0, x1, y1, kind, width=4):
    d = f"M{x0} {y0} Q{(x0 + x1) / 2 + (x1 - x0) * 0.2} {(y0 + y1) / 2 + 6} {x1} {y1}"
    colour = "#6b5a3a" if kind == "rose" else PALETTE["stem"]
    out = (f'<path d="{d}" fill="none" stroke="{OUTLINE}" stroke-width="{width + 3}" stroke-linecap="round"/>'
           f'<path d="{d}" fill="none" stroke="{colour}" stroke-width="{width}" stroke-linecap="round"/>')
    if kind == "rose":
        # thorns along the stem
        for t in (0.3, 0.55, 0.8):
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            out += f'<path d="M{x + 2} {y} L{x + 6} {y - 3} L{x + 2} {y - 4} Z" fill="#6b5a3a" {_o(1)}/>'
    return out


def _calyx(x, y, kind):
    bloom = KINDS.get(kind, KINDS["daisy"])[0]
    return (f'<path d="M{x - 7} {y + 2} Q{x} {y - 10} {x + 7} {y + 2} Q{x} {y + 8} {x - 7} {y + 2} Z" '
            f'fill="{PALETTE["leaf"]}" {_o(1.8)}/><circle cx="{x}" cy="{y - 3}" r="2.6" fill="{bloom}" {_o(1)}/>')


def _seed_packet(x, y, kind, angle=-8):
    """A paper seed packet stuck in the soil, the kind's bloom printed on it."""
    band = {"daisy": "#f2c94c", "tulip": "#e8434f", "bellflower": "#7b6ad6", "sunflower": "#f29a2e",
            "rose": "#d13a68"}.get(kind, "#cccccc")
    body = (f'<g transform="translate({x},{y}) rotate({angle})">'
            f'<rect x="-2" y="28" width="4" height="26" fill="{PALETTE["wood_dark"]}" {_o(1.2)}/>'
            f'<rect x="-17" y="-10" width="34" height="42" rx="3" fill="{PALETTE["paper"]}" {_o(2)}/>'
            f'<rect x="-17" y="20" width="34" height="12" rx="2" fill="{band}" {_o(1.5)}/>')
    if kind == "tulip":
        body += _flower_head(0, 6, 20, kind)
    else:
        body += _flower_head(0, 5, 18 if kind != "bellflower" else 20, kind)
    return body + "</g>"


def growth(w, h, arg):
    """A plant of kind "kind,stage" as it grows in its bed: 0 its seed packet stuck in the fresh
    soil (the daisy with a seedling beside it), 1 a sprout with the kind's leaves and a bud of its
    colour, 2 to 4 taller and branching stems that end in calyxes where the blooms grow."""
    kind, _, stage = (arg or "daisy,0").partition(",")
    stage = int(stage or 0)
    body = _bed_mound()
    if stage == 0:
        body += _seed_packet(34, 52, kind)
        # a row of seeds pressed into the soil
        for i, dx in enumerate((-14, 0, 14)):
            body += f'<ellipse cx="{62 + dx * 0.8}" cy="{103 + (i % 2)}" rx="3" ry="2" fill="#f0dca0" {_o(1.2)}/>'
        if kind == "daisy":
            tx, ty = DAISY_SEEDLING_TIP
            body += _stem(62, 104, tx, ty, kind, 3) + _kind_leaf(60, 84, kind, -150, 0.6)
            body += _kind_leaf(60, 82, kind, -30, 0.6) + _calyx(tx, ty, kind)
        return _svg(w, h, body, "0 0 100 120")
    if stage == 1:
        bloom = KINDS.get(kind, KINDS["daisy"])[0]
        top = {"sunflower": 60, "tulip": 70, "rose": 72}.get(kind, 76)
        body += _stem(50, 104, 50, top, kind, 4)
        if kind == "tulip":
            body += _kind_leaf(50, 102, kind, -105, 1.1) + _kind_leaf(50, 102, kind, -75, 1.1)
        else:
            body += _kind_leaf(50, 96, kind, -155) + _kind_leaf(50, 94, kind, -25)
            if kind in ("sunflower", "rose"):
                body += _kind_leaf(50, 82, kind, -145, 0.8) + _kind_leaf(50, 80, kind, -35, 0.8)
        body += f'<circle cx="50" cy="{top - 3}" r="5" fill="{bloom}" {_o(1.6)}/>'
        return _svg(w, h, body, "0 0 100 120")
    tips = GROWTH_TIPS.get(stage, GROWTH_TIPS[4])
    for x, y in tips:
        body += _stem(50, 104, x, y, kind)
    leaf_rows = {2: [(94, 0.9)], 3: [(96, 1.0), (78, 0.85)], 4: [(96, 1.0), (76, 0.9), (58, 0.75)]}
    for y, scale in leaf_rows.get(stage, leaf_rows[4]):
        body += _kind_leaf(49, y, kind, -155, scale) + _kind_leaf(51, y - 2, kind, -25, scale)
    for x, y in tips:
        body += _calyx(x, y, kind)
    return _svg(w, h, body, "0 0 100 120")


def flower(w, h, arg):
    """A picked flower (product icon): the bloom and a bit of stem."""
    kind = arg or "daisy"
    body = (f'<path d="M50 96 Q48 70 50 50" fill="none" stroke="{OUTLINE}" stroke-width="7" stroke-linecap="round"/>'
            f'<path d="M50 96 Q48 70 50 50" fill="none" stroke="{PALETTE["stem"]}" stroke-width="4" stroke-linecap="round"/>')
    body += _leaf(49, 78, 20, -30)
    body += _flower_head(50, 38, 32 if kind != "sunflower" else 36, kind)
    return _svg(w, h, body, "0 0 100 100")


def bloom(w, h, arg):
    """A bloom without its stem: the product that grows on a plant."""
    kind = arg or "daisy"
    if kind == "tulip":
        body = _leaf(50, 80, 18, -150) + _leaf(50, 80, 18, -30) + _flower_head(50, 50, 52, kind)
    else:
        body = _flower_head(50, 50, 44 if kind != "sunflower" else 40, kind)
    return _svg(w, h, body, "0 0 100 100")


def bouquet(w, h, arg):
    """A bouquet: a paper cone holding blooms of the kinds listed in arg ("daisy+tulip+rose")."""
    kinds = (arg or "daisy+tulip+rose").split("+")
    body = ""
    spots = [(38, 34), (62, 32), (50, 22), (30, 48), (70, 46), (50, 42)]
    for i, (x, y) in enumerate(spots[:max(3, len(kinds) * 2)]):
        body += _leaf(x, y + 10, 18, -90 - (x - 50) * 2)
    for i, (x, y) in enumerate(spots[:max(3, len(kinds) * 2)]):
        body += _flower_head(x, y, 17, kinds[i % len(kinds)])
    body += (f'<path d="M24 52 L76 52 L54 112 L46 112 Z" fill="#f3e3b8" {_o(2.5)}/>'
             f'<path d="M36 66 Q50 74 64 66" fill="none" stroke="{PALETTE["red"]}" stroke-width="5"/>')
    return _svg(w, h, body, "0 0 100 120")


def bouquet_wrap(w, h, arg):
    """The paper cone and ribbon a bouquet's flowers are put into; arg is the paper colour."""
    paper = arg or "#f3e3b8"
    body = (f'<path d="M10 30 L90 30 L58 116 L42 116 Z" fill="{paper}" {_o(2.5)}/>'
            f'<path d="M10 30 L50 44 L90 30" fill="none" stroke="{OUTLINE}" stroke-width="1.5" opacity="0.5"/>'
            f'<path d="M30 70 Q50 80 70 70" fill="none" stroke="{PALETTE["red"]}" stroke-width="6"/>'
            f'<path d="M50 76 L38 96 M50 76 L62 96" stroke="{PALETTE["red"]}" stroke-width="4" stroke-linecap="round"/>')
    return _svg(w, h, body, "0 0 100 120")


def barrel(w, h, arg):
    """A water barrel; arg is its level 1-3 (bigger and with more hoops)."""
    level = int(arg or 1)
    body = (f'<path d="M20 14 Q12 60 20 106 H80 Q88 60 80 14 Z" fill="{PALETTE["wood"]}" {_o()}/>')
    for x in (35, 50, 65):
        body += f'<path d="M{x} 14 Q{x - (50 - x) * 0.15} 60 {x} 106" fill="none" stroke="{PALETTE["wood_dark"]}" stroke-width="2"/>'
    hoops = {1: (30, 90), 2: (28, 60, 92), 3: (24, 46, 74, 96)}[max(1, min(3, level))]
    hoop = PALETTE["metal"] if level < 3 else PALETTE["gold"]
    for y in hoops:
        body += f'<path d="M17 {y} Q50 {y + 5} 83 {y}" fill="none" stroke="{OUTLINE}" stroke-width="8"/>'
        body += f'<path d="M17 {y} Q50 {y + 5} 83 {y}" fill="none" stroke="{hoop}" stroke-width="5"/>'
    body += f'<ellipse cx="50" cy="14" rx="30" ry="8" fill="{PALETTE["water"]}" {_o()}/>'
    return _svg(w, h, body, "0 0 100 116")


def box(w, h, arg):
    """A storage crate; arg is its level 1-3."""
    level = int(arg or 1)
    wood = {1: "#d9a05b", 2: "#c98a4b", 3: "#b97a3b"}[max(1, min(3, level))]
    body = f'<rect x="8" y="20" width="84" height="76" rx="4" fill="{wood}" {_o()}/>'
    body += f'<path d="M8 44 H92 M8 72 H92" {_o(2.5)}/>'
    body += f'<path d="M14 26 L86 90 M86 26 L14 90" stroke="{PALETTE["wood_dark"]}" stroke-width="5"/>'
    if level >= 2:
        for x in (8, 88):
            body += f'<rect x="{x}" y="20" width="4" height="76" fill="{PALETTE["metal"]}" {_o(1.5)}/>'
    if level >= 3:
        body += f'<rect x="40" y="10" width="20" height="14" rx="3" fill="{PALETTE["gold"]}" {_o(2)}/>'
    return _svg(w, h, body, "0 0 100 100")


def well(w, h, arg):
    """A stone well with a little roof; "pail" for the pail alone."""
    if arg == "pail":
        body = (f'<path d="M20 30 H80 L72 92 H28 Z" fill="{PALETTE["metal"]}" {_o()}/>'
                f'<path d="M22 30 C22 0 78 0 78 30" fill="none" {_o(3)}/>'
                f'<ellipse cx="50" cy="30" rx="30" ry="7" fill="{PALETTE["water"]}" {_o(2.5)}/>')
        return _svg(w, h, body, "0 0 100 100")
    body = f'<path d="M20 16 L50 0 L80 16 Z" fill="#c0392b" {_o()}/>'
    body += f'<path d="M26 16 V70 M74 16 V70" stroke="{OUTLINE}" stroke-width="7"/>'
    body += f'<path d="M26 16 V70 M74 16 V70" stroke="{PALETTE["wood"]}" stroke-width="4"/>'
    body += f'<path d="M26 36 H74" {_o(2.5)}/><circle cx="50" cy="36" r="5" fill="{PALETTE["wood_dark"]}" {_o(2)}/>'
    body += f'<path d="M50 36 V54" stroke="{OUTLINE}" stroke-width="1.5"/>'
    body += f'<rect x="14" y="66" width="72" height="48" rx="6" fill="#b8b8b0" {_o()}/>'
    for y in (78, 92, 106):
        for x in range(18 + (y % 2) * 8, 84, 16):
            body += f'<rect x="{x}" y="{y - 10}" width="14" height="10" rx="2" fill="#cfcfc8" stroke="#8a8a84" stroke-width="1.5"/>'
    body += f'<ellipse cx="50" cy="66" rx="36" ry="7" fill="{PALETTE["water"]}" {_o(2.5)}/>'
    return _svg(w, h, body, "0 0 100 116")


def pail_part(w, h, arg):
    """The pieces of a fill indicator: "water" (the fill) and "mask" (where the fill shows)."""
    shape = "M20 30 H80 L72 92 H28 Z"
    if arg == "water":
        body = f'<rect width="100" height="100" fill="{PALETTE["water"]}"/><path d="M0 20 H100" stroke="#9ad6f7" stroke-width="6"/>'
    else:
        body = f'<path d="{shape}" fill="#ffffff"/>'
    return _svg(w, h, body, "0 0 100 100")


def gauge(w, h, arg):
    """A storage's fill gauge: "back" (the glass tube), "mask" (its inside), or the fill
    colour "water" / "flowers"."""
    inner = f'<rect x="4" y="4" width="{w - 8}" height="{h - 8}" rx="{(w - 8) / 2}"'
    if arg == "back":
        body = (f'<rect x="1.5" y="1.5" width="{w - 3}" height="{h - 3}" rx="{(w - 3) / 2}" fill="#ffffff" '
                f'fill-opacity="0.5" {_o(2.5)}/>')
    elif arg == "mask":
        body = inner + ' fill="#ffffff"/>'
    else:
        colour = PALETTE["water"] if arg == "water" else "#f26d9a"
        body = f'<rect width="{w}" height="{h}" fill="{colour}"/>'
        body += f'<rect x="{w * 0.3}" width="{w * 0.15}" height="{h}" fill="#ffffff" opacity="0.35"/>'
    return _svg(w, h, body)


def icon(w, h, arg):
    """Small icons: coin, crystal, water, day, storage, heart, star, lock, check, seed."""
    body = ""
    if arg == "crystal":
        body = _tag_crystal(50, 52, 34)
    elif arg == "coin":
        body = (f'<circle cx="50" cy="50" r="42" fill="{PALETTE["gold"]}" {_o(5)}/>'
                f'<circle cx="50" cy="50" r="30" fill="none" stroke="#d9a51c" stroke-width="4"/>'
                f'<text x="50" y="66" text-anchor="middle" font-family="DejaVu Serif" font-weight="bold" '
                f'font-size="44" fill="#b8860b">$</text>')
    elif arg == "water":
        body = f'<path d="M50 8 C50 8 16 50 16 66 A34 34 0 0 0 84 66 C84 50 50 8 50 8 Z" fill="{PALETTE["water"]}" {_o(5)}/>'
        body += '<ellipse cx="36" cy="64" rx="7" ry="12" fill="#ffffff" opacity="0.6"/>'
    elif arg == "day":
        body = f'<circle cx="50" cy="50" r="24" fill="{PALETTE["gold"]}" {_o(4)}/>'
        for a in range(0, 360, 45):
            body += (f'<path transform="rotate({a} 50 50)" d="M50 8 L50 20" stroke="{OUTLINE}" stroke-width="9" stroke-linecap="round"/>'
                     f'<path transform="rotate({a} 50 50)" d="M50 8 L50 20" stroke="{PALETTE["gold"]}" stroke-width="5" stroke-linecap="round"/>')
    elif arg == "storage":
        return box(w, h, "1")
    elif arg == "heart":
        body = (f'<path d="M50 88 C10 60 8 30 28 20 C40 14 48 22 50 30 C52 22 60 14 72 20 C92 30 90 60 50 88 Z" '
                f'fill="{PALETTE["red"]}" {_o(5)}/>')
    elif arg == "star":
        pts = " ".join(f"{50 + (40 if i % 2 == 0 else 17) * math.sin(i * math.pi / 5):.1f},"
                       f"{54 - (40 if i % 2 == 0 else 17) * math.cos(i * math.pi / 5):.1f}" for i in range(10))
        body = f'<polygon points="{pts}" fill="{PALETTE["gold"]}" {_o(5)}/>'
    elif arg == "lock":
        body = (f'<path d="M32 46 V32 A18 18 0 0 1 68 32 V46" fill="none" {_o(9)}/>'
                f'<rect x="22" y="44" width="56" height="46" rx="8" fill="{PALETTE["gold"]}" {_o(5)}/>')
    elif arg == "check":
        body = f'<path d="M18 52 L40 74 L84 24" fill="none" stroke="{PALETTE["leaf_dark"]}" stroke-width="14" stroke-linecap="round" stroke-linejoin="round"/>'
    elif arg == "medal":
        body = (f'<path d="M30 4 L44 40 L56 40 L44 4 Z" fill="{PALETTE["red"]}" {_o(3)}/>'
                f'<path d="M70 4 L56 40 L44 40 L56 4 Z" fill="#3b7de0" {_o(3)}/>'
                f'<circle cx="50" cy="64" r="30" fill="{PALETTE["gold"]}" {_o(4)}/>')
        pts = " ".join(f"{50 + (18 if i % 2 == 0 else 8) * math.sin(i * math.pi / 5):.1f},"
                       f"{66 - (18 if i % 2 == 0 else 8) * math.cos(i * math.pi / 5):.1f}" for i in range(10))
        body += f'<polygon points="{pts}" fill="#fff3b0" {_o(2)}/>'
    else:
        body = f'<circle cx="50" cy="50" r="40" fill="{PALETTE["leaf"]}" {_o(5)}/>'
    return _svg(w, h, body, "0 0 100 100")


def girl(w, h, arg):
    """The farmer girl's portrait (arg "helper": with her little helper beside her; "highlight"
    adds a golden glow and a bright rim, as when chosen)."""
    args = (arg or "").split(",")
    highlight = "highlight" in args
    body = ""
    if highlight:
        body += ("<defs><radialGradient id='hl'><stop offset='0.6' stop-color='#fff6a0' stop-opacity='1'/>"
                 "<stop offset='1' stop-color='#ffd84a' stop-opacity='0'/></radialGradient></defs>"
                 '<circle cx="50" cy="50" r="50" fill="url(#hl)"/>')
    body += f'<circle cx="50" cy="50" r="{44 if highlight else 47}" fill="{"#fff3b0" if highlight else "#bfe6f7"}" {_o(3)}/>'
    body += f'<path d="M14 96 Q50 64 86 96 Z" fill="#e86f8f" {_o(3)}/>'
    body += f'<path d="M24 48 Q22 14 50 12 Q78 14 76 48 Q78 72 70 78 H30 Q22 72 24 48 Z" fill="#a0522d" {_o(3)}/>'
    body += f'<ellipse cx="50" cy="50" rx="21" ry="24" fill="#ffe0c4" {_o(3)}/>'
    body += f'<path d="M29 40 Q40 20 70 38 Q60 28 50 27 Q36 26 29 40 Z" fill="#a0522d" {_o(2)}/>'
    for x in (42, 58):
        body += f'<ellipse cx="{x}" cy="50" rx="3.5" ry="4.5" fill="#3a2a1e"/><circle cx="{x + 1}" cy="48.5" r="1.2" fill="#fff"/>'
    body += f'<path d="M43 62 Q50 68 57 62" fill="none" {_o(2.2)}/>'
    body += '<circle cx="37" cy="59" r="4" fill="#ff9aa8" opacity="0.6"/><circle cx="63" cy="59" r="4" fill="#ff9aa8" opacity="0.6"/>'
    body += f'<path d="M28 22 Q50 0 72 22 Q50 16 28 22 Z" fill="{PALETTE["gold"]}" {_o(2)}/>'
    if "helper" in args:
        body += f'<circle cx="84" cy="78" r="13" fill="#8fd14f" {_o(2.5)}/>'
        body += '<circle cx="80" cy="76" r="2" fill="#222"/><circle cx="88" cy="76" r="2" fill="#222"/>'
        body += f'<path d="M80 83 Q84 86 88 83" fill="none" {_o(1.5)}/>'
    return _svg(w, h, body, "0 0 100 100")


def person(w, h, arg):
    """A townsperson portrait; arg picks hair, shirt and hat: "name,hair,shirt,hat"."""
    name, hair, shirt, hat = ((arg or "x,#5a3a1e,#3b7de0,none").split(",") + ["none"] * 4)[:4]
    body = f'<rect x="2" y="2" width="96" height="116" rx="12" fill="#f7ecd0" {_o(3)}/>'
    body += f'<path d="M12 118 Q50 74 88 118 Z" fill="{shirt}" {_o(3)}/>'
    body += f'<ellipse cx="50" cy="52" rx="24" ry="27" fill="#ffd8b8" {_o(3)}/>'
    body += f'<path d="M26 48 Q28 20 50 20 Q72 20 74 48 Q64 34 50 34 Q36 34 26 48 Z" fill="{hair}" {_o(2.5)}/>'
    for x in (41, 59):
        body += f'<ellipse cx="{x}" cy="53" rx="3.2" ry="4" fill="#2a1e14"/><circle cx="{x + 1}" cy="51.5" r="1.1" fill="#fff"/>'
    body += f'<path d="M42 66 Q50 72 58 66" fill="none" {_o(2.2)}/>'
    body += f'<ellipse cx="50" cy="60" rx="3" ry="2.5" fill="#f0b090"/>'
    if hat == "straw":
        body += f'<ellipse cx="50" cy="27" rx="38" ry="9" fill="#f0d070" {_o(2.5)}/><path d="M32 27 Q34 6 50 6 Q66 6 68 27 Z" fill="#f0d070" {_o(2.5)}/>'
    elif hat == "cap":
        body += f'<path d="M26 32 Q28 12 50 12 Q72 12 74 32 Z" fill="{PALETTE["red"]}" {_o(2.5)}/><path d="M70 30 L90 34 L72 36 Z" fill="{PALETTE["red"]}" {_o(2)}/>'
    elif hat == "beard":
        body += f'<path d="M28 60 Q30 96 50 96 Q70 96 72 60 Q62 74 50 74 Q38 74 28 60 Z" fill="#e8e8e8" {_o(2.5)}/>'
    elif hat == "bun":
        body += f'<circle cx="50" cy="18" r="10" fill="{hair}" {_o(2.5)}/>'
    return _svg(w, h, body, "0 0 100 120")


def figure(w, h, arg):
    """A townsperson standing, full body, on a transparent ground: "name,hair,shirt,hat"."""
    name, hair, shirt, hat = ((arg or "x,#5a3a1e,#3b7de0,none").split(",") + ["none"] * 4)[:4]
    body = '<ellipse cx="50" cy="192" rx="30" ry="7" fill="#000000" opacity="0.18"/>'
    body += f'<path d="M40 150 V186 M60 150 V186" stroke="{OUTLINE}" stroke-width="11" stroke-linecap="round"/>'
    body += f'<path d="M40 150 V186 M60 150 V186" stroke="#5a4a3a" stroke-width="7" stroke-linecap="round"/>'
    body += f'<ellipse cx="38" cy="188" rx="9" ry="5" fill="#3a2a1e" {_o(2)}/><ellipse cx="62" cy="188" rx="9" ry="5" fill="#3a2a1e" {_o(2)}/>'
    body += f'<path d="M28 84 Q50 74 72 84 L80 156 H20 Z" fill="{shirt}" {_o()}/>'
    body += f'<path d="M28 88 Q16 110 20 132" fill="none" stroke="{OUTLINE}" stroke-width="11" stroke-linecap="round"/>'
    body += f'<path d="M28 88 Q16 110 20 132" fill="none" stroke="{shirt}" stroke-width="7" stroke-linecap="round"/>'
    body += f'<path d="M72 88 Q86 104 80 128" fill="none" stroke="{OUTLINE}" stroke-width="11" stroke-linecap="round"/>'
    body += f'<path d="M72 88 Q86 104 80 128" fill="none" stroke="{shirt}" stroke-width="7" stroke-linecap="round"/>'
    body += f'<circle cx="20" cy="134" r="6" fill="#ffd8b8" {_o(2)}/><circle cx="80" cy="130" r="6" fill="#ffd8b8" {_o(2)}/>'
    body += f'<path d="M30 120 H70" stroke="{OUTLINE}" stroke-width="2" opacity="0.5"/>'
    head = person(100, 120, arg)
    inner = head[head.index(">") + 1:-len("</svg>")]
    # the portrait without its card: drop the first element (the card) and the shoulders
    parts = inner.split("/>", 2)
    inner = parts[2] if len(parts) == 3 else inner
    body += f'<g transform="translate(-5,4) scale(1.1)">{inner}</g>'
    return _svg(w, h, body, "0 0 100 200")


# --- creatures (frame strips: frames side by side) ----------------------------------

def _creature(kind, direction, t, anim):
    """One frame of a creature facing right (or up/down), t in [0, 1)."""
    bob = math.sin(t * 2 * math.pi)
    squash = 1 + 0.06 * bob
    if anim == "hit":
        squash = 1 - 0.12 * math.sin(t * math.pi)
    body = ""
    if kind == "snail":
        body += (f'<path d="M14 54 Q14 44 24 44 L70 44 Q84 44 84 34 Q84 24 90 26 Q94 30 92 44 Q92 56 78 58 L22 58 '
                 f'Q14 58 14 54 Z" fill="#f1c27a" {_o(2.5)} transform="translate({bob * 2},0) scale({squash},1)"/>')
        body += (f'<circle cx="{44 + bob}" cy="34" r="20" fill="#c47a3a" {_o(2.5)}/>'
                 f'<path d="M{44 + bob} 34 m-12 0 a12 12 0 1 1 12 12 a7 7 0 1 1 -7 -7" fill="none" stroke="{OUTLINE}" stroke-width="2.5"/>')
        for dx in (0, 6):
            body += f'<path d="M{86 + dx} 28 L{88 + dx} {14 + bob * 2}" {_o(2)}/><circle cx="{88 + dx}" cy="{13 + bob * 2}" r="3" fill="#222"/>'
    elif kind == "caterpillar":
        for i in range(5):
            x = 20 + i * 14
            y = 44 - abs(math.sin(t * 2 * math.pi + i * 0.9)) * 8
            body += f'<circle cx="{x}" cy="{y}" r="11" fill="{PALETTE["leaf"] if i % 2 else "#8fd14f"}" {_o(2.5)}/>'
            body += f'<path d="M{x - 4} {y + 10} V{y + 15} M{x + 4} {y + 10} V{y + 15}" {_o(2)}/>'
        hy = 38 - abs(bob) * 4
        body += f'<circle cx="92" cy="{hy}" r="13" fill="#8fd14f" {_o(2.5)}/>'
        body += f'<circle cx="96" cy="{hy - 3}" r="3" fill="#222"/><path d="M90 {hy - 12} L86 {hy - 22} M96 {hy - 12} L100 {hy - 22}" {_o(2)}/>'
        body += f'<path d="M92 {hy + 5} Q97 {hy + 8} 101 {hy + 4}" fill="none" {_o(1.8)}/>'
    elif kind == "ladybug":
        leg = 4 * bob
        for x in (42, 54, 66):
            body += f'<path d="M{x} 52 L{x - 4 + leg} 62 M{x} 36 L{x - 4 - leg} 26" {_o(2.5)}/>'
        body += f'<ellipse cx="54" cy="44" rx="26" ry="20" fill="{PALETTE["red"]}" {_o(2.5)}/>'
        body += f'<path d="M30 44 H80" {_o(2)}/>'
        for x, y in ((44, 36), (60, 34), (48, 52), (66, 52)):
            body += f'<circle cx="{x}" cy="{y}" r="4" fill="#222"/>'
        body += f'<circle cx="84" cy="44" r="11" fill="#222" {_o(2)}/><circle cx="88" cy="40" r="2.5" fill="#fff"/>'
    elif kind == "mole":
        rise = {"move": 0, "stand": 0, "eat": 3 * bob, "hit": 8 * math.sin(t * math.pi)}.get(anim, 0)
        body += f'<ellipse cx="50" cy="62" rx="40" ry="10" fill="{PALETTE["soil_dark"]}" {_o(2.5)}/>'
        body += (f'<path d="M22 62 Q20 {22 + rise} 50 {20 + rise} Q80 {22 + rise} 78 62 Z" fill="#6b5a58" {_o(2.5)}/>')
        body += f'<ellipse cx="50" cy="{44 + rise}" rx="8" ry="6" fill="#ff9aa8" {_o(2)}/>'
        body += f'<circle cx="42" cy="{34 + rise}" r="3" fill="#111"/><circle cx="58" cy="{34 + rise}" r="3" fill="#111"/>'
        body += f'<ellipse cx="30" cy="60" rx="9" ry="5" fill="#ffb6c1" {_o(2)}/><ellipse cx="70" cy="60" rx="9" ry="5" fill="#ffb6c1" {_o(2)}/>'
        return body
    elif kind == "helper":
        step = 6 * bob
        body += f'<path d="M44 62 L{40 + step} 76 M56 62 L{60 - step} 76" {_o(4)}/>'
        body += f'<ellipse cx="50" cy="48" rx="18" ry="20" fill="#8fd14f" {_o(2.5)}/>'
        body += f'<circle cx="50" cy="24" r="14" fill="#ffe0c4" {_o(2.5)}/>'
        body += f'<circle cx="54" cy="22" r="2.2" fill="#222"/><circle cx="62" cy="22" r="2.2" fill="#222"/>'
        body += f'<path d="M36 16 Q50 2 64 16 Z" fill="{PALETTE["gold"]}" {_o(2)}/>'
        body += f'<path d="M66 44 L{78 + step} 36" {_o(4)}/>'
        return body
    if anim == "eat":
        body += f'<circle cx="98" cy="50" r="{3 + 2 * abs(bob)}" fill="{PALETTE["leaf"]}" {_o(1.5)}/>'
    if anim.startswith("stoled_"):  # running off with a stolen bloom on its back
        body += _flower_head(54, 20 + bob * 2, 20, anim[len("stoled_"):])
    return body


def creature(w, h, arg):
    """A strip of frames: "kind,anim,direction,frames". Directions right, up, down,
    right_up and right_down; the frames of one move cycle side by side."""
    kind, anim, direction, frames = (arg.split(",") + ["4"])[:4]
    frames = int(frames)
    fw = w // frames
    # a side view, tilted towards where it goes
    rotation = {"right": 0, "up": -28, "down": 28, "right_up": -14, "right_down": 14}[direction]
    if kind in ("mole",):
        rotation = 0
    if kind == "helper":
        rotation = 0
    body = ""
    for i in range(frames):
        t = i / frames
        inner = _creature(kind, direction, t, anim)
        flip = ""
        if kind == "helper" and direction == "up":
            flip = " translate(100,0) scale(-1,1)"
        body += (f'<g transform="translate({i * 100},0) rotate({rotation} 50 50){flip}">{inner}</g>')
    return _svg(w, h, body, f"0 0 {frames * 100} 100")


def weather(w, h, arg):
    """Weather overlays of the farm: "sun" (warm light) or "rain" (streaks)."""
    if arg == "rain":
        body = f'<rect width="{w}" height="{h}" fill="#46607a" opacity="0.22"/>'
        for i in range(160):
            x = (i * 53) % w
            y = (i * 97) % h
            body += f'<path d="M{x} {y} l-6 16" stroke="#dfefff" stroke-width="2" opacity="0.6"/>'
    else:
        body = "<defs><radialGradient id='s' cx='0.9' cy='0' r='1'><stop offset='0' stop-color='#fff3a0' stop-opacity='0.5'/><stop offset='1' stop-color='#fff3a0' stop-opacity='0'/></radialGradient></defs>"
        body += f'<rect width="{w}" height="{h}" fill="url(#s)"/>'
    return _svg(w, h, body)


def dial(w, h, arg):
    """The day dial: "back" (face), "fore" (rim), "pointer", and the weather pictures
    "normal", "sun", "rain"."""
    if arg == "pointer":
        body = (f'<path d="M50 4 L64 70 L50 96 L36 70 Z" fill="{PALETTE["red"]}" {_o(5)}/>'
                f'<circle cx="50" cy="88" r="9" fill="{PALETTE["gold"]}" {_o(4)}/>')
        return _svg(w, h, body, "0 0 100 100")
    if arg in ("back", "small_back"):
        body = "<defs>" + _gradient("d", "#bfe6ff", "#fff3c4") + "</defs>"
        body += f'<circle cx="50" cy="50" r="46" fill="url(#d)" {_o(3)}/>'
        for a in range(0, 360, 30):
            body += f'<path transform="rotate({a} 50 50)" d="M50 8 V16" stroke="{OUTLINE}" stroke-width="3" stroke-linecap="round"/>'
        body += f'<path d="M50 50 L50 4 A46 46 0 0 1 90 73 Z" fill="#2c3e66" opacity="0.25"/>'
        return _svg(w, h, body, "0 0 100 100")
    if arg in ("fore", "small_fore"):
        body = (f'<circle cx="50" cy="50" r="46" fill="none" stroke="{PALETTE["wood"]}" stroke-width="7"/>'
                f'<circle cx="50" cy="50" r="46" fill="none" {_o(2)}/>'
                f'<path d="M22 30 A34 34 0 0 1 50 16" fill="none" stroke="#ffffff" stroke-width="4" opacity="0.6" stroke-linecap="round"/>')
        return _svg(w, h, body, "0 0 100 100")
    cloud = ('<g fill="#ffffff" stroke="#4a3426" stroke-width="3"><ellipse cx="44" cy="62" rx="30" ry="18"/>'
             '<ellipse cx="62" cy="52" rx="22" ry="18"/></g>')
    body = ""
    if arg in ("sun", "normal"):
        inner, _, _ = _inner(icon(100, 100, "day"))
        k = 0.7 if arg == "normal" else 1.0
        body += f'<g transform="translate({8 if arg == "normal" else 0},{0}) scale({k})">{inner}</g>'
    if arg in ("normal", "rain"):
        body += cloud
    if arg == "rain":
        for x in (30, 48, 66):
            body += f'<path d="M{x} 82 l-4 12" stroke="{PALETTE["water"]}" stroke-width="5" stroke-linecap="round"/>'
    return _svg(w, h, body, "0 0 100 100")


def glow(w, h, arg):
    """A soft highlight (selection, hover); "colour,ring" leaves the middle clear, for a frame
    drawn over what it highlights."""
    colour, _, shape = (arg or "#fff6a0").partition(",")
    inner = ("<stop offset='0.62' stop-color='{0}' stop-opacity='0'/><stop offset='0.8' stop-color='{0}' "
             "stop-opacity='0.95'/>".format(colour) if shape == "ring"
             else f"<stop offset='0' stop-color='{colour}' stop-opacity='0.9'/>")
    body = (f"<defs><radialGradient id='g'>{inner}"
            f"<stop offset='1' stop-color='{colour}' stop-opacity='0'/></radialGradient></defs>"
            f'<ellipse cx="{w / 2}" cy="{h / 2}" rx="{w / 2}" ry="{h / 2}" fill="url(#g)"/>')
    return _svg(w, h, body)


def obstacle(w, h, arg):
    """Field obstacles: stone, stump, bush, haystack."""
    if arg == "stump":
        body = (f'<path d="M20 40 V80 Q50 92 80 80 V40 Z" fill="{PALETTE["wood"]}" {_o()}/>'
                f'<ellipse cx="50" cy="40" rx="30" ry="12" fill="#e0b07a" {_o()}/>'
                f'<ellipse cx="50" cy="40" rx="16" ry="6" fill="none" stroke="{PALETTE["wood_dark"]}" stroke-width="2"/>')
    elif arg == "bush":
        body = ""
        for x, y, r in ((30, 60, 22), (70, 60, 22), (50, 42, 26), (50, 66, 24)):
            body += f'<circle cx="{x}" cy="{y}" r="{r}" fill="{PALETTE["leaf"]}" {_o()}/>'
        for x, y in ((38, 50), (62, 56), (50, 70), (44, 34)):
            body += f'<circle cx="{x}" cy="{y}" r="4" fill="{PALETTE["red"]}" {_o(1.5)}/>'
    elif arg == "haystack":
        body = (f'<path d="M10 86 Q14 20 50 14 Q86 20 90 86 Z" fill="#f0d070" {_o()}/>'
                f'<path d="M24 40 Q50 30 76 40 M18 60 Q50 50 82 60" fill="none" stroke="#c9a640" stroke-width="3"/>')
    else:
        body = (f'<path d="M12 80 Q8 44 36 30 Q60 18 82 40 Q96 60 88 80 Z" fill="#a9a9a1" {_o()}/>'
                f'<path d="M30 44 Q44 36 58 40" fill="none" stroke="#ffffff" stroke-width="4" opacity="0.5"/>')
    return _svg(w, h, body, "0 0 100 100")


EMBLEMS = {
    "coin": lambda: icon(100, 100, "coin"),
    "star": lambda: icon(100, 100, "star"),
    "heart": lambda: icon(100, 100, "heart"),
    "water": lambda: icon(100, 100, "water"),
    "check": lambda: icon(100, 100, "check"),
    "flower": lambda: flower(100, 100, "daisy"),
    "tulip": lambda: flower(100, 100, "tulip"),
    "bouquet": lambda: bouquet(100, 100, "tulip+daisy+rose"),
    "sword": lambda: cursor(100, 100, "sword"),
    "bug": lambda: creature(100, 100, "ladybug,stand,right,1"),
    "snail": lambda: creature(100, 100, "snail,stand,right,1"),
    "helper": lambda: creature(100, 100, "helper,stand,right,1"),
    "target": lambda: _svg(100, 100, "".join(
        f'<circle cx="50" cy="50" r="{r}" fill="{c}" {_o(3)}/>'
        for r, c in ((42, "#ffffff"), (30, PALETTE["red"]), (18, "#ffffff"), (7, PALETTE["red"])))),
    "bolt": lambda: _svg(100, 100, f'<path d="M58 6 L24 56 H48 L40 94 L78 40 H54 Z" fill="{PALETTE["gold"]}" {_o(4)}/>'),
    "shield": lambda: _svg(100, 100, f'<path d="M50 8 L86 20 Q86 70 50 94 Q14 70 14 20 Z" fill="#3b7de0" {_o(4)}/>'
                                     f'<path d="M50 22 V80 M28 40 H72" stroke="#ffffff" stroke-width="8"/>'),
}


def _inner(svg):
    """The drawing of an SVG text of ours, with its view box size."""
    head, rest = svg.split(">", 1)
    view = head.split('viewBox="')[1].split('"')[0].split()
    return rest[:-len("</svg>")], float(view[2]), float(view[3])


def _emblem(name, cx, cy, size):
    inner, vw, vh = _inner(EMBLEMS[name]())
    scale = size / max(vw, vh)
    return (f'<g transform="translate({cx - vw * scale / 2},{cy - vh * scale / 2}) scale({scale})">'
            f'{inner}</g>')


MEDAL_METALS = {0: ("#d8d8d0", "#a8a8a0"), 1: ("#e0a36a", "#a8672e"), 2: ("#e6e9ee", "#9aa3ad"), 3: ("#ffd84a", "#d9a51c")}


def medal(w, h, arg):
    """A medal: "emblem,level[,overed]"; bronze, silver and gold for levels 1 to 3."""
    emblem, level, *rest = arg.split(",")
    light, dark = MEDAL_METALS[int(level)]
    body = ""
    if rest and rest[0] == "overed":
        body += ("<defs><radialGradient id='h'><stop offset='0.6' stop-color='#fff6a0' stop-opacity='0.9'/>"
                 "<stop offset='1' stop-color='#fff6a0' stop-opacity='0'/></radialGradient></defs>"
                 '<circle cx="50" cy="64" r="48" fill="url(#h)"/>')
    body += (f'<path d="M30 2 L44 40 L56 40 L42 2 Z" fill="{PALETTE["red"]}" {_o(3)}/>'
             f'<path d="M70 2 L56 40 L44 40 L58 2 Z" fill="#3b7de0" {_o(3)}/>')
    body += "<defs>" + _gradient("m", light, dark) + "</defs>"
    body += f'<circle cx="50" cy="66" r="32" fill="url(#m)" {_o(4)}/>'
    body += f'<circle cx="50" cy="66" r="24" fill="none" stroke="{dark}" stroke-width="2.5"/>'
    body += _emblem(emblem, 50, 66, 34)
    if int(level) == 0:  # not won yet: a faded silhouette
        body += '<circle cx="50" cy="66" r="33" fill="#f4f4ee" opacity="0.6"/>'
    return _svg(w, h, body, "0 0 100 100")


def badge(w, h, arg):
    """A round skill badge: "emblem[,disabled]"."""
    emblem, *rest = arg.split(",")
    disabled = bool(rest) and rest[0] == "disabled"
    top, bottom = ("#d8d8d0", "#a8a8a0") if disabled else ("#fff3c4", "#f0c95a")
    body = "<defs>" + _gradient("b", top, bottom) + "</defs>"
    body += f'<circle cx="50" cy="50" r="44" fill="url(#b)" {_o(4)}/>'
    body += _emblem(emblem, 50, 50, 58)
    if disabled:
        body += '<circle cx="50" cy="50" r="44" fill="#808080" opacity="0.45"/>'
    return _svg(w, h, body, "0 0 100 100")


def prize(w, h, arg):
    """Things that drop on the field: gold, crystal, exp, water."""
    if arg == "crystal":
        body = (f'<path d="M50 8 L80 36 L50 94 L20 36 Z" fill="#8fe3f7" {_o(4)}/>'
                f'<path d="M20 36 H80 M50 8 L38 36 L50 94 L62 36 Z" fill="none" {_o(2)}/>')
        return _svg(w, h, body, "0 0 100 100")
    if arg == "exp":
        inner, _, _ = _inner(icon(100, 100, "star"))
        return _svg(w, h, inner + '<text x="50" y="62" text-anchor="middle" font-family="DejaVu Sans" '
                    'font-weight="bold" font-size="22" fill="#8a5a00">XP</text>', "0 0 100 100")
    return icon(w, h, {"gold": "coin", "water": "water"}.get(arg, "star"))


def particle(w, h, arg):
    """White particle pictures, tinted by the emitter: dot, star, petal."""
    if arg == "star":
        pts = " ".join(f"{50 + (46 if i % 2 == 0 else 12) * math.sin(i * math.pi / 4):.1f},"
                       f"{50 - (46 if i % 2 == 0 else 12) * math.cos(i * math.pi / 4):.1f}" for i in range(8))
        body = f'<polygon points="{pts}" fill="#ffffff"/>'
    elif arg == "petal":
        body = '<ellipse cx="50" cy="50" rx="22" ry="44" fill="#ffffff"/>'
    else:
        body = ("<defs><radialGradient id='d'><stop offset='0' stop-color='#ffffff'/>"
                "<stop offset='1' stop-color='#ffffff' stop-opacity='0'/></radialGradient></defs>"
                '<circle cx="50" cy="50" r="50" fill="url(#d)"/>')
    return _svg(w, h, body, "0 0 100 100")


def _framed(x, y, w, h, svg, cover=True):
    """A picture in a rounded frame: scaled to cover the frame, or to fit it over a light sky."""
    inner, vw, vh = _inner(svg)
    clip = f"c{x}_{y}"
    k = max(w / vw, h / vh) if cover else min(w / vw, h / vh)
    dx, dy = x + (w - vw * k) / 2, y + (h - vh * k) / 2
    backdrop = "" if cover else f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{PALETTE["sky_bottom"]}"/>'
    return (f'<clipPath id="{clip}"><rect x="{x}" y="{y}" width="{w}" height="{h}" rx="10"/></clipPath>'
            f'<g clip-path="url(#{clip})">{backdrop}<g transform="translate({dx},{dy}) scale({k})">'
            f'{inner}</g></g><rect x="{x}" y="{y}" width="{w}" height="{h}" rx="10" fill="none" {_o(5)}/>')


def _letter(x, y, s):
    return (f'<g transform="translate({x},{y}) scale({s})"><rect x="-40" y="-28" width="80" height="56" '
            f'fill="#ffffff" {_o(3)}/><path d="M-40 -28 L0 6 L40 -28" fill="none" {_o(3)}/>'
            f'<circle cx="0" cy="6" r="8" fill="{PALETTE["red"]}" {_o(2)}/></g>')


def _blooming_farm():
    """The farm at the end of the game: every bed in bloom."""
    inner, _, _ = _inner(farm_background(800, 600, ""))
    kinds = ("daisy", "tulip", "rose", "bellflower", "sunflower")
    for row in range(4):
        for col in range(6):
            x = 110 + col * 110 + (row % 2) * 40
            y = 318 + row * 50
            plant_inner, _, _ = _inner(plant(100, 120, kinds[(row * 2 + col) % len(kinds)] + ",4"))
            inner += f'<g transform="translate({x - 45},{y - 100}) scale(0.9)">{plant_inner}</g>'
    return _svg(800, 600, inner)


def comic_page(w, h, arg):
    """A story page of two framed pictures over paper; the game writes the text below them."""
    body = f'<rect width="{w}" height="{h}" fill="{PALETTE["paper"]}"/>'
    if arg == "town":
        left = town_background(800, 600, "")
        right = person(100, 120, "mayor,#7a7a7a,#6a3d9a,beard")
    elif arg == "river":
        left = river_town_background(800, 600, "")
        right = person(100, 120, "innkeeper,#c0392b,#2e86c1,bun")
    elif arg == "orchard":
        left = orchard_town_background(800, 600, "")
        right = person(100, 120, "gardener,#6a4a2a,#8fd14f,straw")
    elif arg == "mountain":
        left = mountain_town_background(800, 600, "")
        right = person(100, 120, "shepherd,#e0c080,#c0392b,straw")
    elif arg == "castle":
        left = castle_town_background(800, 600, "")
        right = person(100, 120, "princess,#f0c040,#ff7ac0,bun")
    elif arg == "win":
        left = _blooming_farm()
        right = bouquet(100, 120, "sunflower+tulip+rose")
    elif arg == "win2":
        left = town_background(800, 600, "")
        right = person(100, 120, "florist,#d4842a,#e86f8f,bun")
    else:
        left = meadow_background(800, 600, "")
        right = girl(100, 100, "")
    body += _framed(30, 30, 440, 400, left)
    body += _framed(490, 30, 280, 400, right, cover=False)
    if arg not in ("town", "win", "win2", "river", "orchard", "mountain", "castle"):
        body += _letter(630, 360, 0.9)
    return _svg(w, h, body)


def difficulty_scene(w, h, arg):
    """A small scene for a difficulty: "casual" (a sunny bed of flowers) or "hardcore"
    (a storm over the field with a snail at the plants)."""
    stormy = arg == "hardcore"
    sky = ("#5d6b8a", "#9aa6bd") if stormy else (PALETTE["sky_top"], PALETTE["sky_bottom"])
    body = "<defs>" + _gradient("ds" + arg, *sky) + "</defs>"
    body += f'<rect width="200" height="140" fill="url(#ds{arg})"/>'
    body += f'<path d="M0 92 Q60 70 120 86 T200 80 V140 H0 Z" fill="{PALETTE["hill"] if not stormy else "#7fae5a"}"/>'
    body += f'<rect y="100" width="200" height="40" fill="{PALETTE["grass"] if not stormy else "#62994a"}"/>'
    body += f'<rect x="20" y="108" width="160" height="18" rx="6" fill="{PALETTE["soil"]}" {_o(2)}/>'
    if stormy:
        body += ('<g fill="#4e5870">' + "".join(
            f'<ellipse cx="{x}" cy="{y}" rx="{rx}" ry="{ry}"/>'
            for x, y, rx, ry in ((60, 30, 40, 20), (100, 22, 34, 22), (140, 32, 40, 18), (100, 40, 70, 14))) + "</g>")
        body += (f'<path d="M104 44 L92 70 L104 70 L94 96 L122 62 L108 62 L118 44 Z" fill="{PALETTE["gold"]}" {_o(2)}/>')
        for i in range(9):
            x = 18 + i * 21
            body += f'<path d="M{x} {52 + (i % 3) * 6} l-6 16" stroke="#d4efff" stroke-width="2.5" stroke-linecap="round"/>'
        for x in (46, 150):
            inner, _, _ = _inner(plant(100, 120, "tulip,1"))
            body += f'<g transform="translate({x - 20},{70}) scale(0.4)">{inner}</g>'
        snail, _, _ = _inner(_svg(110, 70, _creature("snail", "right", 0.25, "move"), "0 0 110 70"))
        body += f'<g transform="translate(70,84) scale(0.5)">{snail}</g>'
    else:
        body += (f'<g transform="translate(160,30)"><g stroke="{PALETTE["gold"]}" stroke-width="4" stroke-linecap="round">'
                 + "".join(f'<path d="M{math.cos(a) * 24:.1f} {math.sin(a) * 24:.1f} L{math.cos(a) * 32:.1f} '
                           f'{math.sin(a) * 32:.1f}"/>' for a in [i * math.pi / 4 for i in range(8)])
                 + f'</g><circle r="18" fill="{PALETTE["gold"]}" {_o(2)}/>'
                 f'<path d="M-7 4 Q0 10 7 4" fill="none" {_o(2)}/><circle cx="-6" cy="-3" r="2" fill="{OUTLINE}"/>'
                 f'<circle cx="6" cy="-3" r="2" fill="{OUTLINE}"/></g>')
        body += _cloud(40, 34, 0.5)
        for x, kind in ((50, "daisy"), (100, "tulip"), (150, "sunflower")):
            inner, _, _ = _inner(plant(100, 120, kind + ",4"))
            body += f'<g transform="translate({x - 22},{62}) scale(0.44)">{inner}</g>'
    return _svg(w, h, body, "0 0 200 140")


def difficulty_screen(w, h, arg):
    """The paper scroll of the difficulty choice with a scene above each button."""
    paper, vw, vh = _inner(scroll(w, h, ""))
    body = f'<g transform="scale({w / vw},{h / vh})">{paper}</g>'
    for x, kind in ((95, "casual"), (315, "hardcore")):
        body += _framed(x, 110, 170, 119, difficulty_scene(200, 140, kind))
    return _svg(w, h, body)


# --- the later locations: Appleton, Stonecliff, Glimmerdale ---------------------------

def _apple_tree(x, y, s=1.0, fruit=PALETTE["red"]):
    body = (f'<path d="M{x} {y} V{y - 34 * s}" stroke="{OUTLINE}" stroke-width="{10 * s}"/>'
            f'<path d="M{x} {y} V{y - 34 * s}" stroke="{PALETTE["wood_dark"]}" stroke-width="{6 * s}"/>')
    for dx, dy, r in ((-18, -46, 20), (18, -46, 20), (0, -62, 24)):
        body += f'<circle cx="{x + dx * s}" cy="{y + dy * s}" r="{r * s}" fill="{PALETTE["leaf"]}" {_o(2.5)}/>'
    for dx, dy in ((-20, -44), (12, -40), (4, -66), (22, -56), (-8, -58)):
        body += f'<circle cx="{x + dx * s}" cy="{y + dy * s}" r="{4.5 * s}" fill="{fruit}" {_o(1.5)}/>'
    return body


def _mountains(horizon, snow=True, colour="#a99f92"):
    body = ""
    for x, top, half in ((90, 70, 150), (330, 40, 190), (580, 80, 160), (760, 60, 140)):
        body += (f'<path d="M{x - half} {horizon} L{x} {top} L{x + half} {horizon} Z" fill="{colour}" '
                 f'{_o(3)}/>')
        if snow:
            k = 0.28
            body += (f'<path d="M{x - half * k} {top + (horizon - top) * k} L{x} {top} L{x + half * k} '
                     f'{top + (horizon - top) * k} L{x + half * k * 0.4} {top + (horizon - top) * k * 0.8} '
                     f'L{x} {top + (horizon - top) * k * 1.1} L{x - half * k * 0.4} '
                     f'{top + (horizon - top) * k * 0.8} Z" fill="#ffffff" {_o(1.5)}/>')
    return body


def _crystal(x, y, s=1.0, colour="#b377e0"):
    body = ""
    for dx, hgt, wd in ((-10, 30, 9), (0, 44, 11), (11, 26, 8)):
        cx = x + dx * s
        body += (f'<path d="M{cx - wd * s} {y} L{cx - wd * s} {y - hgt * s * 0.7} L{cx} {y - hgt * s} '
                 f'L{cx + wd * s} {y - hgt * s * 0.7} L{cx + wd * s} {y} Z" fill="{colour}" {_o(2)}/>'
                 f'<path d="M{cx} {y - hgt * s} V{y}" stroke="#ffffff" stroke-width="{2 * s}" opacity="0.6"/>')
    return body


def _castle(x, y, s=1.0, wall="#d8d0c0", roof="#6a3d9a"):
    body = f'<g transform="translate({x},{y}) scale({s})">'
    body += f'<rect x="-90" y="-80" width="180" height="80" fill="{wall}" {_o()}/>'
    for cx in (-90, 90):
        body += f'<rect x="{cx - 22}" y="-130" width="44" height="130" fill="{wall}" {_o()}/>'
        body += f'<path d="M{cx - 28} -128 L{cx} -182 L{cx + 28} -128 Z" fill="{roof}" {_o()}/>'
        body += f'<path d="M{cx} -182 V-204" {_o(3)}/><path d="M{cx} -204 L{cx + 22} -197 L{cx} -190 Z" fill="{PALETTE["gold"]}" {_o(2)}/>'
        body += f'<rect x="{cx - 7}" y="-104" width="14" height="22" rx="7" fill="#4a3a6a" {_o(2)}/>'
    body += f'<rect x="-30" y="-150" width="60" height="150" fill="{wall}" {_o()}/>'
    body += f'<path d="M-38 -148 L0 -214 L38 -148 Z" fill="{roof}" {_o()}/>'
    for bx in range(-84, 90, 24):
        body += f'<rect x="{bx}" y="-92" width="14" height="14" fill="{wall}" {_o(2)}/>'
    body += f'<path d="M-20 0 V-40 Q0 -64 20 -40 V0 Z" fill="#8a5a30" {_o(2.5)}/>'
    body += f'<circle cx="0" cy="-110" r="13" fill="#cdeaff" {_o(2.5)}/>'
    return body + "</g>"


def _farm_scenery(arg):
    """What a farm shows behind its fence: "orchard", "hills" or "castle" (the pond is drawn
    by the farm itself)."""
    body = ""
    if arg == "orchard":
        for i, x in enumerate(range(60, 800, 120)):
            body += _apple_tree(x + (i % 2) * 20, 196, 0.95 + (i % 3) * 0.08)
    elif arg == "hills":
        body += _mountains(200)
        for x, y, s in ((120, 220, 1.0), (520, 214, 0.8), (700, 222, 1.2)):
            body += f'<ellipse cx="{x}" cy="{y}" rx="{26 * s}" ry="{16 * s}" fill="#b8b0a4" {_o(2.5)}/>'
            body += f'<ellipse cx="{x - 6 * s}" cy="{y - 5 * s}" rx="{10 * s}" ry="{4 * s}" fill="#ffffff" opacity="0.45"/>'
    elif arg == "castle":
        body += _castle(560, 196, 0.7)
        for x, s, c in ((90, 1.0, "#b377e0"), (250, 0.8, "#5ec4e8"), (760, 0.9, "#ff7ac0")):
            body += _crystal(x, 214, s, c)
    return body


def orchard_farm_background(w, h, arg):
    """The third farm, Appleton's: apple trees behind the fence."""
    return farm_background(w, h, "orchard")


def hill_farm_background(w, h, arg):
    """The fourth farm, Stonecliff's: snowy peaks and boulders behind the fence."""
    return farm_background(w, h, "hills").replace(PALETTE["hill"], "#b9cf8a")


def castle_farm_background(w, h, arg):
    """The last farm, in Glimmerdale: the castle and glowing crystals behind the fence."""
    return farm_background(w, h, "castle").replace(PALETTE["sky_top"], "#8f9ff0")


def orchard_town_background(w, h, arg):
    """Appleton: the bakery, the orchard keeper's house and the smithy around a market with an
    apple cart."""
    body = _sky(w, h, 260)
    for x in (250, 720):
        body += _apple_tree(x, 330, 1.2)
    body += _house(20, 140, "#f4d58d", "#c0392b", 160) + _sign(100, 189, "Bakery", 110)
    body += _house(300, 130, "#e6f0d0", "#27ae60", 150) + _sign(375, 179, "Orchard", 120)
    body += _house(540, 150, "#c8c0b8", "#5a5a6a", 150) + _sign(615, 199, "Smithy", 110)
    body += f'<path d="M0 400 H{w} V{h} H0 Z" fill="#d9c7a3"/>'
    for i in range(80):
        x, y = (i * 89) % w, 410 + (i * 37) % (h - 420)
        body += f'<ellipse cx="{x}" cy="{y}" rx="14" ry="7" fill="#c4ae86" stroke="#a8916a" stroke-width="1.5"/>'
    # the apple cart
    body += f'<rect x="330" y="470" width="150" height="50" rx="6" fill="{PALETTE["wood"]}" {_o()}/>'
    for k in range(9):
        body += f'<circle cx="{346 + k * 15}" cy="466" r="9" fill="{(PALETTE["red"], "#8fd14f")[k % 2]}" {_o(2)}/>'
    for cx in (360, 450):
        body += f'<circle cx="{cx}" cy="526" r="18" fill="{PALETTE["wood_dark"]}" {_o(3)}/><circle cx="{cx}" cy="526" r="5" fill="{OUTLINE}"/>'
    for x in (30, 200, 600, 780):
        body += _tuft(x, 404, 1.2)
    return _svg(w, h, body)


def mountain_town_background(w, h, arg):
    """Stonecliff: chalets with snowy roofs below the peaks, the mine's entrance and a
    herbalist's hut."""
    body = _sky(w, h, 280)
    body += _mountains(290)
    body += f'<path d="M640 300 Q700 220 780 300 Z" fill="#7d7468" {_o(3)}/>'
    body += f'<path d="M680 300 V262 Q710 240 740 262 V300 Z" fill="#3a2e26" {_o(2.5)}/>'
    body += f'<path d="M676 262 H744" stroke="{PALETTE["wood_dark"]}" stroke-width="8"/>' + _sign(710, 232, "Mine", 80)
    for x, wall in ((30, "#e9d2a8"), (250, "#d6e6f0"), (460, "#f1c8a8")):
        body += _house(x, 150, wall, "#8e3a2e", 150)
        body += (f'<path d="M{x - 14} {150 + 64} L{x + 75} 150 L{x + 164} {150 + 64} L{x + 150} {150 + 56} '
                 f'L{x + 75} 164 L{x} {150 + 56} Z" fill="#ffffff" {_o(2)}/>')
    body += _sign(105, 199, "Inn", 70) + _sign(325, 199, "Herbs", 90)
    body += f'<path d="M0 400 H{w} V{h} H0 Z" fill="#c9c2b4"/>'
    for i in range(70):
        x, y = (i * 97) % w, 410 + (i * 41) % (h - 420)
        body += f'<ellipse cx="{x}" cy="{y}" rx="16" ry="8" fill="#b3ab9c" stroke="#958d7e" stroke-width="1.5"/>'
    body += f'<rect x="520" y="480" width="90" height="40" rx="4" fill="{PALETTE["wood"]}" {_o()}/>'
    for k in range(4):
        body += f'<ellipse cx="{536 + k * 20}" cy="476" rx="9" ry="7" fill="#8a8478" {_o(2)}/>'
    for x in (40, 220, 760):
        body += _tuft(x, 404, 1.2)
    return _svg(w, h, body)


def castle_town_background(w, h, arg):
    """Glimmerdale: the castle over a square of purple flagstones, crystals by the wall."""
    body = _sky(w, h, 300).replace(PALETTE["sky_top"], "#8f9ff0")
    body += _castle(400, 330, 1.25)
    body += _house(10, 170, "#efe2f7", "#6a3d9a", 130) + _sign(75, 219, "Mage", 80)
    body += _house(660, 170, "#f7ecd0", "#2e86c1", 130)
    body += f'<path d="M0 400 H{w} V{h} H0 Z" fill="#cfc2dc"/>'
    for i in range(80):
        x, y = (i * 89) % w, 410 + (i * 37) % (h - 420)
        body += f'<rect x="{x}" y="{y}" width="30" height="14" rx="3" fill="#bcaed0" stroke="#9e8fb6" stroke-width="1.5"/>'
    for x, s, c in ((190, 1.1, "#b377e0"), (610, 1.0, "#5ec4e8"), (400, 0.8, "#ff7ac0")):
        body += _crystal(x, 420 if x != 400 else 560, s, c)
    return _svg(w, h, body)


def power_up(w, h, arg):
    """The farm's power-ups: "owl", "altar", "neptun" (a trident on a rock), "horn" and "clock";
    ",glow" puts a soft light behind the figure (the owl shows one picture at a time)."""
    arg, _, lit = (arg or "").partition(",")
    halo = ("<defs><radialGradient id='h'><stop offset='0.5' stop-color='#fff6a0' stop-opacity='0.95'/>"
            "<stop offset='1' stop-color='#fff6a0' stop-opacity='0'/></radialGradient></defs>"
            '<circle cx="50" cy="56" r="50" fill="url(#h)"/>') if lit == "glow" else ""
    body = power_up_figure(arg)
    return _svg(w, h, halo + body, "0 0 100 100")


def power_up_figure(arg):
    if arg == "owl":
        body = (f'<path d="M50 96 C18 96 14 60 22 40 L18 14 L36 28 C44 24 56 24 64 28 L82 14 L78 40 C86 60 82 96 50 96 Z" fill="#9c6b3e" {_o()}/>'
                f'<ellipse cx="50" cy="70" rx="18" ry="22" fill="#e6c79a" {_o(2)}/>'
                f'<circle cx="38" cy="44" r="11" fill="#ffffff" {_o(2)}/><circle cx="62" cy="44" r="11" fill="#ffffff" {_o(2)}/>'
                f'<circle cx="40" cy="45" r="5" fill="{OUTLINE}"/><circle cx="60" cy="45" r="5" fill="{OUTLINE}"/>'
                f'<path d="M46 54 L54 54 L50 62 Z" fill="#f0a030" {_o(1.5)}/>')
    elif arg == "altar":
        body = (f'<rect x="14" y="54" width="72" height="40" rx="4" fill="#b8b8b0" {_o()}/>'
                f'<rect x="8" y="46" width="84" height="12" rx="3" fill="#cfcfc8" {_o()}/>'
                f'<path d="M50 8 L66 28 L50 44 L34 28 Z" fill="#9b59b6" {_o()}/>'
                f'<path d="M50 8 L56 28 L50 44" fill="#c39bd3"/>'
                f'<path d="M30 70 H70 M30 82 H70" stroke="#8a8a84" stroke-width="3"/>')
    elif arg == "neptun":
        body = (f'<ellipse cx="50" cy="86" rx="40" ry="12" fill="#8fa3ad" {_o()}/>'
                f'<path d="M50 84 V24" stroke="{OUTLINE}" stroke-width="8"/><path d="M50 84 V24" stroke="#f1c40f" stroke-width="5"/>'
                f'<path d="M26 14 V34 C26 44 74 44 74 34 V14 M50 6 V40" fill="none" stroke="{OUTLINE}" stroke-width="8"/>'
                f'<path d="M26 14 V34 C26 44 74 44 74 34 V14 M50 6 V40" fill="none" stroke="#f1c40f" stroke-width="5"/>'
                f'<path d="M12 86 C24 76 36 96 50 86 C64 76 76 96 88 86" fill="none" stroke="{PALETTE["water"]}" stroke-width="5"/>')
    elif arg == "horn":
        body = (f'<path d="M10 80 C30 80 60 60 70 18 L90 26 C84 70 50 96 14 94 Z" fill="#e0b050" {_o()}/>'
                f'<ellipse cx="80" cy="22" rx="11" ry="6" transform="rotate(20 80 22)" fill="#7a5520" {_o(2)}/>'
                f'<path d="M30 84 C48 78 62 66 70 50" fill="none" stroke="#fff1b0" stroke-width="4"/>'
                f'<rect x="6" y="78" width="14" height="18" rx="3" fill="#9c6532" {_o(2)}/>')
    else:
        body = (f'<circle cx="50" cy="54" r="40" fill="#f7f1de" {_o(4)}/><circle cx="50" cy="54" r="34" fill="none" stroke="#c98a4b" stroke-width="3"/>'
                f'<path d="M50 54 V30 M50 54 L66 62" stroke="{OUTLINE}" stroke-width="5" stroke-linecap="round"/>'
                f'<rect x="42" y="4" width="16" height="10" rx="3" fill="#c0392b" {_o(2)}/>'
                + "".join(f'<circle cx="{50 + 28 * dx}" cy="{54 + 28 * dy}" r="3" fill="{OUTLINE}"/>'
                          for dx, dy in ((0, -1), (1, 0), (0, 1), (-1, 0))))
    return body


def _board(x, y, w, h):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="10" fill="{PALETTE["wood"]}" {_o()}/>'
            f'<rect x="{x + 6}" y="{y + 6}" width="{w - 12}" height="{h - 12}" rx="6" fill="{PALETTE["paper"]}" {_o(1.5)}/>')


def _tag_coin(cx, cy, r):
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{PALETTE["gold"]}" {_o(1.5)}/>'
            f'<circle cx="{cx}" cy="{cy}" r="{r * 0.62}" fill="none" stroke="#d9a51c" stroke-width="1.5"/>')


def _tag_crystal(cx, cy, r):
    return (f'<path d="M{cx} {cy - r * 1.3} L{cx + r} {cy - r * 0.3} L{cx} {cy + r * 1.2} L{cx - r} {cy - r * 0.3} Z" '
            f'fill="#b377e0" {_o(1.5)}/>'
            f'<path d="M{cx - r} {cy - r * 0.3} H{cx + r} M{cx} {cy - r * 1.3} V{cy + r * 1.2}" '
            f'stroke="#ffffff" stroke-width="1" opacity="0.7"/>')


def bouquets_background(w, h, arg):
    """The florist's table: the awning with the shop's sign, the orders' shelf with a price tag
    under each of the four orders, the sell board with nine product cards, the basket the
    player's flowers lie in, and the corner where the bouquet helper's plate hangs; the tags
    and cards show a coin, or with "crystal" a crystal, the money the town pays in."""
    money = _tag_crystal if arg == "crystal" else _tag_coin
    body = f'<rect width="{w}" height="{h}" fill="#f6ead0"/>'
    for x in range(0, w, 40):
        body += f'<rect x="{x}" y="0" width="20" height="{h}" fill="#efdcb4"/>'
    for i, x in enumerate(range(0, w, 80)):
        colour = PALETTE["red"] if i % 2 == 0 else "#ffffff"
        body += (f'<path d="M{x} 0 H{x + 80} V56 Q{x + 60} 76 {x + 40} 56 Q{x + 20} 76 {x} 56 Z" '
                 f'fill="{colour}" {_o(2.5)}/>')
    body += _board(270, 6, 260, 50)
    # the orders' shelf and its price tags (the order places are 65 + 190 i, 250)
    body += _board(330, 68, 140, 34)
    body += f'<rect x="8" y="238" width="{w - 16}" height="24" rx="6" fill="{PALETTE["wood"]}" {_o()}/>'
    body += f'<path d="M14 250 H{w - 14}" stroke="{PALETTE["wood_dark"]}" stroke-width="2"/>'
    for i in range(4):
        x = 65 + 190 * i
        body += (f'<path d="M{x - 10} 240 H{x + 58} L{x + 66} 251 L{x + 58} 262 H{x - 10} Z" '
                 f'fill="{PALETTE["paper"]}" {_o(2)}/>' + money(x + 52, 251, 7))
    # a paper cone and a soft light behind each order place
    for i in range(4):
        x = 65 + 190 * i
        body += f'<ellipse cx="{x + 50}" cy="160" rx="86" ry="74" fill="#fff8e6" opacity="0.7"/>'
        body += (f'<path d="M{x + 14} 144 L{x + 86} 144 L{x + 56} 232 L{x + 44} 232 Z" fill="#f3e3b8" {_o(2)}/>'
                 f'<path d="M{x + 30} 186 Q{x + 50} 194 {x + 70} 186" fill="none" stroke="{PALETTE["red"]}" stroke-width="4"/>')
    # the sell board with its cards (3 x 3, 104 x 70 from 8, 298)
    body += f'<rect x="4" y="266" width="320" height="246" rx="14" fill="{PALETTE["wood"]}" {_o()}/>'
    body += f'<rect x="12" y="272" width="304" height="28" rx="8" fill="{PALETTE["paper"]}" {_o(1.5)}/>'
    for r in range(3):
        for c in range(3):
            x, y = 8 + 104 * c, 302 + 70 * r
            body += f'<rect x="{x + 2}" y="{y + 2}" width="100" height="66" rx="8" fill="{PALETTE["paper"]}" {_o(1.5)}/>'
            body += f'<circle cx="{x + 24}" cy="{y + 26}" r="20" fill="{PALETTE["paper_dark"]}"/>'
            body += money(x + 92, y + 13, 6)
    # the basket (the table where loose flowers lie: 330..580 x 290..475)
    body += _board(340, 262, 230, 30)
    body += (f'<path d="M326 300 Q455 278 584 300 L566 486 Q455 500 344 486 Z" fill="#d9a35c" {_o(3)}/>')
    for i in range(1, 9):
        y = 300 + i * 21
        body += f'<path d="M{330 + i * 2} {y} Q455 {y - 16} {580 - i * 2} {y}" fill="none" stroke="#b07a3a" stroke-width="3"/>'
    for i in range(1, 12):
        x = 330 + i * 21
        body += f'<path d="M{x} 296 L{x + (455 - x) * 0.08} 488" stroke="#c48d4c" stroke-width="2"/>'
    body += (f'<path d="M336 304 Q455 286 574 304 L560 474 Q455 486 350 474 Z" fill="#fbf1d2" opacity="0.85" {_o(1.5)}/>')
    # the helper's corner and a vase
    body += f'<rect x="592" y="266" width="200" height="246" rx="14" fill="{PALETTE["wood"]}" {_o()}/>'
    body += f'<rect x="600" y="274" width="184" height="96" rx="10" fill="{PALETTE["paper"]}" {_o(1.5)}/>'
    body += (f'<path d="M672 420 Q660 470 676 500 H716 Q732 470 720 420 Z" fill="#7fb7d8" {_o(2.5)}/>')
    for dx, kind in ((-16, "tulip"), (0, "daisy"), (16, "rose")):
        body += f'<path d="M{696 + dx} 422 Q{696 + dx * 1.4} 404 {696 + dx * 1.6} 392" fill="none" stroke="{PALETTE["stem"]}" stroke-width="3"/>'
        body += _flower_head(696 + dx * 1.6, 388, 11, kind)
    return _svg(w, h, body)


def auto_bouquet(w, h, arg):
    """The bouquet helper's plate: "level_0", "level_1", "complete" (a badge with a bouquet and
    0, 1 or 2 stars beside the bar's empty slot, or a full bar), the bar's "fill" or its
    "frame" (the glass laid over the bar)."""
    if arg == "fill":
        return progress(w, h, "fill")
    if arg == "frame":
        return progress(w, h, "glass")
    stars = {"level_0": 0, "level_1": 1, "complete": 2}.get(arg, 0)
    body = "<defs>" + _gradient("b", "#fff3c4", "#f0c95a") + _gradient("f", "#9be36a", "#4fa82e") + "</defs>"
    body += f'<circle cx="34" cy="34" r="30" fill="url(#b)" {_o()}/>'
    for kind, (x, y) in zip(("tulip", "daisy", "rose"), ((26, 26), (42, 24), (34, 16))):
        body += _flower_head(x, y, 9, kind)
    body += (f'<path d="M22 32 L46 32 L37 56 L31 56 Z" fill="#f3e3b8" {_o(1.5)}/>'
             f'<path d="M27 40 Q34 44 41 40" fill="none" stroke="{PALETTE["red"]}" stroke-width="3"/>')
    for i in range(2):
        cx, cy = 82 + i * 26, 18
        pts = " ".join(f'{cx + (10 if k % 2 == 0 else 4.2) * math.sin(k * math.pi / 5):.1f},'
                       f'{cy - (10 if k % 2 == 0 else 4.2) * math.cos(k * math.pi / 5):.1f}' for k in range(10))
        fill = PALETTE["gold"] if i < stars else "#e8dcc0"
        body += f'<polygon points="{pts}" fill="{fill}" {_o(1.5)}/>'
    body += f'<rect x="68" y="40" width="{w - 74}" height="20" rx="10" fill="#6b4a30" {_o(2.5)}/>'
    if stars == 2:
        body += f'<rect x="71" y="43" width="{w - 80}" height="14" rx="7" fill="url(#f)"/>'
    return _svg(w, h, body)


GENERATORS = {
    "farm_background": farm_background, "meadow_background": meadow_background,
    "town_background": town_background, "river_town_background": river_town_background,
    "pond_farm_background": pond_farm_background, "orchard_farm_background": orchard_farm_background, "hill_farm_background": hill_farm_background, "castle_farm_background": castle_farm_background, "orchard_town_background": orchard_town_background, "mountain_town_background": mountain_town_background, "castle_town_background": castle_town_background, "shop_background": shop_background, "map_background": map_background, "map_town": map_town, "map_farm": map_farm, "logo": logo, "title_screen": title_screen, "board_screen": board_screen,
    "studio_logo": studio_logo, "panel": panel, "hud_bar": hud_bar, "price_panel": price_panel, "bed_panel": bed_panel, "balloon": balloon, "dark_panel": dark_panel, "scroll": scroll, "button": button,
    "round_button": round_button, "checkbox": checkbox, "slider": slider, "field": field, "scroll_bar": scroll_bar, "progress": progress, "quest_button": quest_button, "progress_strip": progress_strip, "cursor": cursor, "ridge": ridge,
    "fence": fence, "plant": plant, "bush": bush, "growth": growth, "flower": flower, "bloom": bloom, "bouquet": bouquet, "bouquet_wrap": bouquet_wrap, "barrel": barrel,
    "box": box, "well": well, "pail_part": pail_part, "gauge": gauge, "icon": icon, "girl": girl, "person": person, "figure": figure,
    "creature": creature, "weather": weather, "medal": medal, "badge": badge, "prize": prize, "particle": particle, "comic_page": comic_page, "difficulty_scene": difficulty_scene, "difficulty_screen": difficulty_screen, "glow": glow, "dial": dial, "obstacle": obstacle,
    "power_up": power_up, "bouquets_background": bouquets_background, "auto_bouquet": auto_bouquet,
}


def make(name, arg, width, height):
    return GENERATORS[name](width, height, arg)
