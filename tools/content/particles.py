"""Writes the 128-byte particle description files from one line of settings each."""
import math
import struct

DEFAULTS = {
    "normal": 0, "emission": 30, "lifetime": -1.0, "life": (0.5, 1.0), "direction": 0.0,
    "spread": 360.0, "relative": 0, "speed": (20.0, 60.0), "gravity": (0.0, 0.0),
    "radial": (0.0, 0.0), "tangential": (0.0, 0.0), "size": (1.0, 1.0), "size_variation": 0.0,
    "spin": (0.0, 0.0), "spin_variation": 0.0, "colour_start": (1.0, 1.0, 1.0, 1.0),
    "colour_end": (1.0, 1.0, 1.0, 0.0), "colour_variation": 0.0, "alpha_variation": 0.0,
}
NORMAL_DRAW = 0x20000


class ParticleError(Exception):
    pass


def parse(settings):
    values = dict(DEFAULTS)
    for item in settings.split():
        key, sep, text = item.partition("=")
        if not sep or key not in DEFAULTS:
            raise ParticleError(f"unknown setting '{item}'")
        numbers = [float(t) for t in text.split(",")]
        wanted = len(DEFAULTS[key]) if isinstance(DEFAULTS[key], tuple) else 1
        if len(numbers) != wanted:
            raise ParticleError(f"'{key}' takes {wanted} numbers")
        values[key] = tuple(numbers) if wanted > 1 else numbers[0]
    return values


def description(settings):
    v = parse(settings)
    out = struct.pack("<Iif", NORMAL_DRAW if v["normal"] else 0, int(v["emission"]), v["lifetime"])
    out += struct.pack("<2f", *v["life"])
    out += struct.pack("<2f", math.radians(v["direction"]), math.radians(v["spread"]))
    out += struct.pack("<I", 1 if v["relative"] else 0)
    for key in ("speed", "gravity", "radial", "tangential"):
        out += struct.pack("<2f", *v[key])
    out += struct.pack("<3f", *v["size"], v["size_variation"])
    out += struct.pack("<3f", *v["spin"], v["spin_variation"])
    out += struct.pack("<4f", *v["colour_start"]) + struct.pack("<4f", *v["colour_end"])
    out += struct.pack("<2f", v["colour_variation"], v["alpha_variation"])
    assert len(out) == 128
    return out
