"""Writes four-channel tracker modules from a small song text.

A song text:
    title: Morning Meadow
    bpm: 125
    seed: 7                  # the melody's choices when a section gives none
    lead: marimba            # marimba, flute or bell
    order: A A B A
    section A
    chords: C Am F G         # one chord per bar, four bars per section
    melody: e5 . g5 . c6 . . . | a5 . . . c6 . a5 . | ...   (optional)
Melody tokens: a note (c5, f#4, bb4), "." to let it ring, "-" to stop it.
Bass, chords and drums follow the chords. Every sample is synthesised here, so the
module is the same bytes on every machine.
"""
import math
import random
import re
import struct

ROWS_PER_BAR = 16
BARS_PER_SECTION = 4

# Periods of octaves 1 to 3, C to B.
PERIODS = [
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
]
NOTE_INDEX = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}
CHORD_SHAPES = {"": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "maj7": (0, 4, 7, 11),
                "m7": (0, 3, 7, 10), "sus4": (0, 5, 7), "6": (0, 4, 7, 9)}
MAJOR = (0, 2, 4, 5, 7, 9, 11)


class SongError(Exception):
    pass


def _wave(cycle, harmonics, length, decay, loop=False):
    """Signed 8-bit samples of exactly periodic partials with an exponential decay."""
    out = bytearray()
    total = sum(a for _, a in harmonics)
    for i in range(length):
        v = sum(a * math.sin(2 * math.pi * h * i / cycle) for h, a in harmonics) / total
        env = 1.0 if loop else math.exp(-decay * i / length)
        if i < 16:
            env *= i / 16.0
        out.append(int(round(max(-1.0, min(1.0, v * env)) * 110)) & 0xFF)
    return bytes(out)


def _noise(length, decay, seed, smooth):
    rnd = random.Random(seed)
    out = bytearray()
    last = 0.0
    for i in range(length):
        x = rnd.uniform(-1, 1)
        last = last * smooth + x * (1 - smooth)
        v = (x - last) if smooth > 0 else x
        out.append(int(round(max(-1.0, min(1.0, v * math.exp(-decay * i / length))) * 100)) & 0xFF)
    return bytes(out)


def _kick(length):
    out = bytearray()
    phase = 0.0
    for i in range(length):
        f = 140.0 * math.exp(-5.0 * i / length) + 40.0
        phase += 2 * math.pi * f / 16574.0
        out.append(int(round(math.sin(phase) * math.exp(-4.0 * i / length) * 120)) & 0xFF)
    return bytes(out)


# name -> (data, cycle length in samples (0: unpitched), loop, volume)
def _samples():
    return [
        ("marimba", _wave(32, [(1, 1.0), (4, 0.25), (10, 0.05)], 7000, 6.0), 32, False, 56),
        ("flute", _wave(32, [(1, 1.0), (2, 0.2), (3, 0.08)], 64 * 32, 0, loop=True), 32, True, 44),
        ("bell", _wave(32, [(1, 1.0), (2, 0.5), (3, 0.3), (5, 0.15)], 9000, 5.0), 32, False, 50),
        ("bass", _wave(128, [(1, 1.0), (2, 0.4), (3, 0.15)], 12000, 3.5), 128, False, 60),
        ("pluck", _wave(64, [(1, 1.0), (2, 0.35), (3, 0.2)], 5000, 7.0), 64, False, 34),
        ("kick", _kick(2600), 0, False, 54),
        ("snare", _noise(3000, 6.0, 11, 0.0), 0, False, 28),
        ("hat", _noise(900, 9.0, 23, 0.6), 0, False, 20),
    ]


# Musical octave of PT octave 1 for each cycle length.
OCTAVE_SHIFT = {32: 3, 64: 2, 128: 1}


def _parse_note(token):
    m = re.fullmatch(r"([a-g])([#b]?)(\d)", token)
    if not m:
        raise SongError(f"bad note '{token}'")
    n = NOTE_INDEX[m.group(1)] + (1 if m.group(2) == "#" else -1 if m.group(2) == "b" else 0)
    return int(m.group(3)) * 12 + n  # semitones from C0


def _period(semitone, cycle):
    index = semitone - OCTAVE_SHIFT[cycle] * 12
    while index < 0:
        index += 12
    while index >= len(PERIODS):
        index -= 12
    return PERIODS[index]


def _parse_chord(name):
    m = re.fullmatch(r"([A-G])([#b]?)(.*)", name)
    if not m or m.group(3) not in CHORD_SHAPES:
        raise SongError(f"bad chord '{name}'")
    root = NOTE_INDEX[m.group(1).lower()] + (1 if m.group(2) == "#" else -1 if m.group(2) == "b" else 0)
    return root % 12, CHORD_SHAPES[m.group(3)]


def parse_song(text):
    song = {"title": "song", "bpm": 125, "seed": 1, "lead": "marimba", "order": [], "sections": {}}
    current = None
    for raw in text.splitlines():
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("section "):
            current = {"chords": [], "melody": None}
            song["sections"][line.split()[1]] = current
            continue
        key, sep, value = line.partition(":")
        if not sep:
            raise SongError(f"bad line '{raw}'")
        key, value = key.strip(), value.strip()
        if current is None:
            if key == "order":
                song["order"] = value.split()
            elif key in ("bpm", "seed"):
                song[key] = int(value)
            else:
                song[key] = value
        elif key == "chords":
            current["chords"] = [_parse_chord(c) for c in value.split()]
        elif key == "melody":
            current["melody"] = [t for t in value.replace("|", " ").split()]
        else:
            raise SongError(f"unknown key '{key}'")
    if not song["order"]:
        raise SongError("no order")
    for name in song["order"]:
        section = song["sections"].get(name)
        if section is None:
            raise SongError(f"no section '{name}'")
        if len(section["chords"]) != BARS_PER_SECTION:
            raise SongError(f"section '{name}' needs {BARS_PER_SECTION} chords")
        if section["melody"] is not None and len(section["melody"]) != BARS_PER_SECTION * ROWS_PER_BAR:
            raise SongError(f"section '{name}' melody needs {BARS_PER_SECTION * ROWS_PER_BAR} steps")
    return song


def _make_melody(chords, rnd, key):
    """A melody over the chords in the major key given: chord tones on the beats
    (one of the two nearest, so it moves), scale steps between."""
    rhythms = [
        [1, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0],
        [1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0],
        [1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0],
        [1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0],
    ]
    scale = sorted({o * 12 + (key + s) % 12 for o in (4, 5) for s in MAJOR} | {72 + key % 12})
    scale = [n for n in scale if 60 <= n <= 81]
    tokens = []
    pos = len(scale) // 2
    for bar, (root, shape) in enumerate(chords):
        rhythm = rnd.choice(rhythms) if bar % 2 == 0 else rhythms[bar % len(rhythms)]
        tones = {(root + s) % 12 for s in shape}
        for row, hit in enumerate(rhythm):
            if not hit:
                tokens.append(".")
                continue
            if row % 4 == 0:
                candidates = sorted((i for i, n in enumerate(scale) if n % 12 in tones),
                                    key=lambda i: abs(i - pos))
                pos = rnd.choice(candidates[:2]) if len(candidates) > 1 else candidates[0]
            else:
                pos = max(0, min(len(scale) - 1, pos + rnd.choice((-1, 1, 1, -2, 2))))
            tokens.append(scale[pos])
        if bar == len(chords) - 1:
            tokens[-4:] = ["-", ".", ".", "."]
    return tokens


def song_to_mod(text, name="song"):
    try:
        song = parse_song(text)
    except SongError as e:
        raise SongError(f"{name}: {e}")
    samples = _samples()
    index = {s[0]: i + 1 for i, s in enumerate(samples)}
    if song["lead"] not in ("marimba", "flute", "bell"):
        raise SongError(f"{name}: unknown lead '{song['lead']}'")
    rnd = random.Random(song["seed"])
    # the song's key: the first chord's root, or its relative major when that chord is minor
    first_root, first_shape = song["sections"][song["order"][0]]["chords"][0]
    key = (first_root + (3 if first_shape[1] == 3 else 0)) % 12
    lead = index[song["lead"]]
    lead_cycle = samples[lead - 1][2]

    patterns = []
    section_pattern = {}
    for section_name in song["order"]:
        if section_name in section_pattern:
            continue
        section = song["sections"][section_name]
        melody = section["melody"] or _make_melody(section["chords"], rnd, key)
        rows = [[(0, 0, 0, 0)] * 4 for _ in range(64)]

        def put(r, ch, sample, period, effect=0, param=0):
            rows[r][ch] = (sample, period, effect, param)

        for r, tok in enumerate(melody):
            if tok == ".":
                continue
            if tok == "-":
                put(r, 0, 0, 0, 0xC, 0)
                continue
            semitone = tok if isinstance(tok, int) else _parse_note(tok)
            put(r, 0, lead, _period(semitone, lead_cycle))
        for bar, (root, shape) in enumerate(section["chords"]):
            base = bar * ROWS_PER_BAR
            bass_root = 24 + root  # octave 2
            put(base, 1, index["bass"], _period(bass_root, 128))
            put(base + 6, 1, index["bass"], _period(bass_root + 7, 128), 0xC, 40)
            put(base + 8, 1, index["bass"], _period(bass_root + 12 if root < 5 else bass_root, 128))
            put(base + 12, 1, index["bass"], _period(bass_root + 7, 128), 0xC, 44)
            tones = [36 + root + s for s in shape[:3]]
            for k in range(2, ROWS_PER_BAR, 4):
                put(base + k, 2, index["pluck"], _period(tones[(k // 4) % 3] + 12, 64))
            for k in range(0, ROWS_PER_BAR, 2):
                if k % 8 == 0:
                    put(base + k, 3, index["kick"], PERIODS[12])
                elif k % 8 == 4:
                    put(base + k, 3, index["snare"], PERIODS[12])
                else:
                    put(base + k, 3, index["hat"], PERIODS[24])
        if not patterns:
            # speed 6 and the song's tempo, on the drum and arp channels of the first row
            s, p, _, _ = rows[0][2]
            rows[0][2] = (s, p, 0xF, 6)
        section_pattern[section_name] = len(patterns)
        patterns.append(rows)
    # tempo on the first row of every pattern's silent slot is not needed: set once
    first = patterns[0]
    for ch in (1, 3):
        s, p, e, _ = first[0][ch]
        if e == 0:
            first[0][ch] = (s, p, 0xF, max(32, min(255, song["bpm"])))
            break

    out = bytearray()
    out += song["title"].encode("ascii", "replace")[:20].ljust(20, b"\0")
    for i in range(31):
        if i < len(samples):
            sname, data, cycle, loop, volume = samples[i][0], samples[i][1], samples[i][2], samples[i][3], samples[i][4]
            data = data + (b"\0" if len(data) % 2 else b"")
            loop_start, loop_len = (0, len(data) // 2) if loop else (0, 1)
            out += sname.encode()[:22].ljust(22, b"\0")
            out += struct.pack(">HBBHH", len(data) // 2, 0, volume, loop_start, loop_len)
        else:
            out += b"\0" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    order = [section_pattern[s] for s in song["order"]]
    out += bytes([len(order), 127]) + bytes(order).ljust(128, b"\0")
    out += b"M.K."
    for rows in patterns:
        for row in rows:
            for sample, period, effect, param in row:
                out += bytes([(sample & 0xF0) | ((period >> 8) & 0x0F), period & 0xFF,
                              ((sample & 0x0F) << 4) | (effect & 0x0F), param & 0xFF])
    for s in samples:
        data = s[1] + (b"\0" if len(s[1]) % 2 else b"")
        out += data
    return bytes(out)
