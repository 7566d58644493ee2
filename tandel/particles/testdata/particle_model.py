#!/usr/bin/env python3
"""An independent model of the particle emitter, written from the formulas.

Writes "sparks.psi" (a 128-byte description) and "particle_golden.txt" (the
live particles after a seeded run, as float bits). Every float operation is
rounded to single precision after it is done in double, which gives the exact
single-precision result for +, -, *, /. cos, sin and atan2 are taken in double
and rounded once, as the emitter does.
"""
import math
import os
import struct
import sys


def f(x):
    try:
        return struct.unpack('<f', struct.pack('<f', x))[0]
    except OverflowError:  # rounds beyond the largest float
        return math.copysign(math.inf, x)


def bits(x):
    return struct.unpack('<I', struct.pack('<f', x))[0]


class Random:
    def __init__(self, seed):
        self.state = seed

    def rand(self, a, b):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        unit = f(float(self.state >> 16) * f(1.0 / 65535.0))
        return f(a + f(unit * f(b - a)))


def normalize(x, y):
    s = f(f(x * x) + f(y * y))
    i = struct.unpack('<i', struct.pack('<f', s))[0]
    y0 = struct.unpack('<f', struct.pack('<I', (0x5F3759DF - (i >> 1)) & 0xFFFFFFFF))[0]
    k = f(y0 * f(1.5 - f(f(f(y0 * y0) * s) * f(0.4999))))
    return f(x * k), f(y * k)


HALF_PI = f(1.5707964)
STEP = f(0.01)

# name, offset, file value
FIELDS = [
    ('flags', 0, 0x20000), ('emission', 4, 250), ('lifetime', 8, 0.45),
    ('life_min', 12, 0.15), ('life_max', 16, 0.5), ('direction', 20, 0.3),
    ('spread', 24, 1.2), ('relative', 28, 1),
    ('speed_min', 32, 60.0), ('speed_max', 36, 180.0),
    ('gravity_min', 40, 40.0), ('gravity_max', 44, 90.0),
    ('radial_min', 48, -30.0), ('radial_max', 52, 25.0),
    ('tangential_min', 56, -15.0), ('tangential_max', 60, 35.0),
    ('size_start', 64, 0.5), ('size_end', 68, 2.0), ('size_var', 72, 0.4),
    ('spin_start', 76, 1.0), ('spin_end', 80, -3.0), ('spin_var', 84, 0.6),
    ('r0', 88, 1.0), ('g0', 92, 0.8), ('b0', 96, 0.2), ('a0', 100, 1.0),
    ('r1', 104, 0.6), ('g1', 108, 0.1), ('b1', 112, 0.0), ('a1', 116, 0.0),
    ('color_var', 120, 0.5), ('alpha_var', 124, 0.3),
]
INTS = {'flags', 'emission', 'relative'}
PER_STEP = {'speed_min', 'speed_max', 'gravity_min', 'gravity_max', 'radial_min',
            'radial_max', 'tangential_min', 'tangential_max'}


def description_bytes():
    out = bytearray(128)
    for name, off, value in FIELDS:
        if name in INTS:
            struct.pack_into('<I', out, off, value)
        else:
            struct.pack_into('<f', out, off, value)
    return bytes(out)


def parse(data):
    d = {}
    for name, off, _ in FIELDS:
        if name in INTS:
            d[name] = struct.unpack_from('<i', data, off)[0]
        else:
            v = struct.unpack_from('<f', data, off)[0]
            d[name] = f(v / 100.0) if name in PER_STEP else v
    d['relative'] = data[28] != 0
    return d


class Emitter:
    def __init__(self, d, rng, x, y):
        self.d, self.rng = d, rng
        self.parts = []
        self.remainder = 0.0
        # fire_at: stopped, so the previous position jumps with the position
        self.age = -2.0
        self.prev = (f(x), f(y))
        self.pos = (f(x), f(y))
        self.age = -1.0 if d['lifetime'] == -1.0 else 0.0

    def move_to(self, x, y):
        self.prev = (f(x), f(y)) if self.age == -2.0 else self.pos
        self.pos = (f(x), f(y))

    def birth(self):
        d, r = self.d, self.rng.rand
        p = {'age': 0.0}
        p['life'] = r(d['life_min'], d['life_max'])
        along = r(0.0, 1.0)
        p['x'] = f(self.prev[0] + f(f(self.pos[0] - self.prev[0]) * along))
        p['y'] = f(self.prev[1] + f(f(self.pos[1] - self.prev[1]) * along))
        p['x'] = f(p['x'] + r(-2.0, 2.0))
        p['y'] = f(p['y'] + r(-2.0, 2.0))
        angle = f(f(f(d['direction'] - HALF_PI) + r(0.0, d['spread'])) - f(d['spread'] / 2.0))
        if d['relative']:
            heading = f(math.atan2(f(self.prev[1] - self.pos[1]), f(self.prev[0] - self.pos[0])))
            angle = f(angle + f(heading + HALF_PI))
        speed = r(d['speed_min'], d['speed_max'])
        p['vx'] = f(f(math.cos(angle)) * speed)
        p['vy'] = f(f(math.sin(angle)) * speed)
        p['gravity'] = r(d['gravity_min'], d['gravity_max'])
        p['radial'] = r(d['radial_min'], d['radial_max'])
        p['tangential'] = r(d['tangential_min'], d['tangential_max'])

        def vary(start, end, var):
            value = r(start, f(start + f(f(end - start) * var)))
            return value, f(f(end - value) / p['life'])

        p['size'], p['size_change'] = vary(d['size_start'], d['size_end'], d['size_var'])
        p['spin'], p['spin_change'] = vary(d['spin_start'], d['spin_end'], d['spin_var'])
        p['color'], p['color_change'] = [], []
        for c, var in (('r', 'color_var'), ('g', 'color_var'), ('b', 'color_var'),
                       ('a', 'alpha_var')):
            v, ch = vary(d[c + '0'], d[c + '1'], d[var])
            p['color'].append(v)
            p['color_change'].append(ch)
        return p

    def update(self, dt):
        if self.age >= 0.0:
            self.age = f(self.age + dt)
            if self.age >= self.d['lifetime']:
                self.age = -2.0
        i = 0
        while i < len(self.parts):
            p = self.parts[i]
            p['age'] = f(p['age'] + dt)
            if p['age'] >= p['life']:
                self.parts[i] = self.parts[-1]
                self.parts.pop()
                continue
            rx, ry = normalize(f(p['x'] - self.pos[0]), f(p['y'] - self.pos[1]))
            tx, ty = -ry, rx
            p['vx'] = f(p['vx'] + f(f(f(rx * p['radial']) + f(tx * p['tangential'])) * dt))
            p['vy'] = f(p['vy'] + f(f(f(ry * p['radial']) + f(ty * p['tangential'])) * dt))
            p['vy'] = f(p['vy'] + f(p['gravity'] * dt))
            p['x'] = f(p['x'] + p['vx'])
            p['y'] = f(p['y'] + p['vy'])
            p['spin'] = f(p['spin'] + f(p['spin_change'] * dt))
            p['size'] = f(p['size'] + f(p['size_change'] * dt))
            for c in range(4):
                p['color'][c] = f(p['color'][c] + f(p['color_change'][c] * dt))
            i += 1
        if self.age != -2.0:
            needed = f(f(float(self.d['emission']) * dt) + self.remainder)
            n = int(needed)
            self.remainder = f(needed - float(n))
            k = 0
            while k < n and len(self.parts) < 500:
                self.parts.append(self.birth())
                k += 1
        self.prev = self.pos


class Manager:
    def __init__(self):
        self.remainder = 0.0
        self.emitters = []

    def update(self, dt):
        self.remainder = f(self.remainder + dt)
        if self.remainder > 1.0:
            self.remainder = 1.0
        while self.remainder >= STEP:
            self.remainder = f(self.remainder - STEP)
            i = 0
            while i < len(self.emitters):
                e = self.emitters[i]
                e.update(STEP)
                if e.age == -2.0 and not e.parts:
                    self.emitters[i] = self.emitters[-1]
                    self.emitters.pop()
                    continue
                i += 1


SEED = 20261212
STEPS = 40


def run():
    d = parse(description_bytes())
    rng = Random(SEED)
    manager = Manager()
    e = Emitter(d, rng, 100.0, 80.0)
    manager.emitters.append(e)
    for step in range(STEPS):
        if step % 5 == 4:
            e.move_to(100.0 + 3 * step, 80.0 - 2 * step)
        manager.update(STEP)
    return rng, e


def golden_text():
    rng, e = run()
    lines = ['# seed steps state age remainder live', '%d %d %08x %08x %08x %d' % (
        SEED, STEPS, rng.state, bits(e.age), bits(e.remainder), len(e.parts))]
    lines.append('# x y vx vy gravity radial tangential spin spin_change size size_change '
                 'r g b a r_change g_change b_change a_change age life')
    for p in e.parts:
        values = [p['x'], p['y'], p['vx'], p['vy'], p['gravity'], p['radial'], p['tangential'],
                  p['spin'], p['spin_change'], p['size'], p['size_change']] + p['color'] + \
            p['color_change'] + [p['age'], p['life']]
        lines.append(' '.join('%08x' % bits(v) for v in values))
    return '\n'.join(lines) + '\n'


def main():
    """Writes the fixtures; with --check, only compares them with a fresh run."""
    here = os.path.dirname(os.path.abspath(__file__))
    psi, golden = os.path.join(here, 'sparks.psi'), os.path.join(here, 'particle_golden.txt')
    if '--check' in sys.argv:
        with open(psi, 'rb') as a, open(golden) as b:
            same = a.read() == description_bytes() and b.read() == golden_text()
        print('fixtures match the model' if same else 'fixtures differ from the model')
        sys.exit(0 if same else 1)
    with open(psi, 'wb') as out:
        out.write(description_bytes())
    with open(golden, 'w') as out:
        out.write(golden_text())


if __name__ == '__main__':
    main()
