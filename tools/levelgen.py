#!/usr/bin/env python3
"""Writes the ladder levels 04..20 and the mega-ramp levels 03..10 of content/levels.

Each level is a list of sections laid end to end along +Z; the generator keeps the running
position, so a section only says how long it is and what stands on it. Loops move the track
sideways by their exit offset. Run from the repository root: tools/levelgen.py
Then check: build/<dir>/check_content (or ctest -R content).
"""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "levels")


def r2(v):
    return round(v, 2)


class Level:
    def __init__(self, name, reward, objective=None):
        self.name, self.reward, self.objective = name, reward, objective
        self.x, self.z, self.y = 0.0, 0.0, 0.0
        self.width = 12.0
        self.pieces = []
        self.length = 0.0  # metres of track, for the time limit
        self.extra = 0.0   # seconds a player loses at loops and jumps
        self.start = None

    def add(self, **p):
        self.pieces.append(p)

    def road(self, length, width=None, name=None, kind="road"):
        w = width or self.width
        p = {"type": kind, "position": [r2(self.x), r2(self.y), r2(self.z + length / 2)], "size": [w, 1, length]}
        if name:
            p["name"] = name
        self.pieces.append(p)
        self.z += length
        self.length += length
        return self

    # Things standing on the road already laid, at dz behind the current end.
    def at(self, dz):
        return r2(self.z - dz)

    def checkpoint(self, dz=8):
        self.add(type="checkpoint", position=[r2(self.x), r2(self.y), self.at(dz)], width=self.width + 1)

    def nos(self, dz, length=24):
        self.add(type="nos", position=[r2(self.x), r2(self.y), self.at(dz)], size=[self.width - 2, 3, length])

    def mirror(self, dz, rows=2, cols=5):
        self.add(type="mirror", position=[r2(self.x), r2(self.y), self.at(dz)], width=self.width - 2,
                 height=4, columns=cols, rows=rows)

    def slider(self, dz, side, amount=4.0, time=2.0):
        """A block sliding across one half of the road: `side` -1 left, 1 right."""
        half = self.width / 2
        x0 = self.x + side * (half - 1.25)
        self.add(type="hurdle", name="Slider", position=[r2(x0), r2(self.y + 1.2), self.at(dz)], size=[2.5, 2.4, 1],
                 mover={"class": "MoveHurdleScript", "direction": "x", "directionAmount": -side * amount,
                        "time": time, "delay": 0.3})

    def spinner(self, dz, side, speed=90):
        """A bar spinning flat over one half of the road."""
        half = self.width / 2
        length = half - 0.6
        x0 = self.x + side * (half - length / 2)
        self.add(type="hurdle", name="Spinner", position=[r2(x0), r2(self.y + 1.0), self.at(dz)],
                 size=[length, 0.8, 0.8], mover={"class": "HurdleRotation", "speed": speed})

    def windmill(self, dz, side, time=3.0):
        """A blade turning upright, like a windmill, over one half of the road."""
        half = self.width / 2
        length = half - 0.6
        x0 = self.x + side * (half - length / 2)
        self.add(type="hurdle", name="Windmill", position=[r2(x0), r2(self.y + length / 2 + 0.3), self.at(dz)],
                 size=[length, 0.8, 0.8],
                 mover={"class": "Rotate", "angle": "z", "rotationSpeed": 1, "tim": time, "ease": "linear",
                        "lop": "loop"})

    def pendulum(self, dz, side, speed=2.0):
        """A post swinging to and fro over one half of the road."""
        half = self.width / 2
        x0 = self.x + side * (half / 2)
        self.add(type="hurdle", name="Pendulum", position=[r2(x0), r2(self.y + 1.2), self.at(dz)],
                 size=[0.8, half - 1.2, 0.8], mover={"class": "JhulaScript", "speed": speed, "maxRotation": 35})

    def ramp_jump(self, height, length, gap, landing, width=None):
        """A kicker on the end of the road, a gap, and a landing platform."""
        w = width or self.width
        self.add(type="ramp", position=[r2(self.x), r2(self.y), r2(self.z - length)], width=w - 2, length=length,
                 height=height)
        self.z += gap
        self.extra += 1.5
        self.road(landing, width=max(w, 14), name="Landing", kind="platform")

    def loop(self, radius=20, width=10, offset=12):
        self.add(type="loop", position=[r2(self.x), r2(self.y), r2(self.z)], radius=radius, width=width,
                 offset=offset)
        k = offset / (2 * math.pi)
        n = math.sqrt(k * k + radius * radius)
        self.x += offset * radius / n
        self.z += offset * k / n
        self.length += 2 * math.pi * radius
        self.extra += 2.0

    def bridge(self, length, width):
        saved = self.width
        self.road(length, width=width, name="Bridge", kind="platform")
        self.width = saved

    def shift(self, dx):
        """The next road starts moved sideways (a chicane); the roads overlap by half a road."""
        self.x += dx

    def finish(self):
        self.road(30)
        self.add(type="finish", position=[r2(self.x), r2(self.y), self.at(20)], width=self.width + 2, height=8)

    def time_limit(self):
        # A player at an average 15 units/s plus the loops and jumps, with half as much again to spare.
        seconds = (self.length / 15.0 + self.extra) * 1.5 + 15
        return int(math.ceil(seconds / 5.0) * 5)

    def write(self, path, start=(0, 0, 0), spawn_lift=1.2, time_limit=None):
        sx, sy, sz = start
        data = {"name": self.name, "reward": self.reward, "timeLimit": time_limit or self.time_limit()}
        if self.objective:
            data["objective"] = self.objective
        data["start"] = {"position": [sx, sy, sz], "heading": 0}
        data["spawn"] = {"position": [sx, r2(sy + spawn_lift), sz], "heading": 0}
        data["pieces"] = self.pieces
        with open(path, "w") as f:
            f.write("{\n")
            keys = list(data.keys())
            for i, k in enumerate(keys):
                if k == "pieces":
                    f.write('  "pieces": [\n')
                    f.write(",\n".join("    " + json.dumps(p) for p in self.pieces))
                    f.write("\n  ]")
                else:
                    f.write("  %s: %s" % (json.dumps(k), json.dumps(data[k])))
                f.write(",\n" if i + 1 < len(keys) else "\n")
            f.write("}\n")


def ladder_reward(n):
    # Rises with the level: 500 for level 1, then a little more each level.
    return 500 + (n - 1) * 250 + (n - 1) * (n - 1) * 25


def ladder():
    out = {}

    def level(n):
        lv = Level("Level %d" % n, ladder_reward(n))
        lv.road(40)  # start straight, the vehicle stands at z 0
        lv.pieces[-1]["position"][2] = 10
        lv.pieces[-1]["size"][2] = 40
        lv.z = 30
        lv.length = 30
        out[n] = lv
        return lv

    # 4: two sliding blocks, one each side, then a jump.
    lv = level(4)
    lv.road(120); lv.slider(70, -1); lv.slider(20, 1)
    lv.checkpoint(6)
    lv.road(60); lv.nos(40)
    lv.ramp_jump(3, 14, 18, 110)
    lv.mirror(40)
    lv.finish()

    # 5: a narrow bridge, a spinner and a breakable wall.
    lv = level(5)
    lv.road(70); lv.spinner(30, -1)
    lv.checkpoint(6)
    lv.bridge(90, 7)
    lv.road(80); lv.spinner(50, 1); lv.mirror(15)
    lv.finish()

    # 6: the first loop, between two jumps.
    lv = level(6)
    lv.road(80); lv.ramp_jump(2.5, 12, 14, 100)
    lv.checkpoint(10)
    lv.road(50); lv.nos(40)
    lv.loop()
    lv.road(110); lv.checkpoint(100); lv.slider(50, -1)
    lv.finish()

    # 7: nitro zone into a long jump, then a windmill and a loop.
    lv = level(7)
    lv.road(100); lv.nos(60, 40)
    lv.ramp_jump(3.5, 16, 24, 120)
    lv.checkpoint(20)
    lv.windmill(45, -1)
    lv.road(60); lv.nos(40)
    lv.loop()
    lv.road(60); lv.mirror(30)
    lv.finish()

    # 8: a chicane of narrow bridges with a slider between.
    lv = level(8)
    lv.road(60); lv.checkpoint(6)
    lv.bridge(60, 7)
    lv.road(100); lv.slider(60, 1)
    lv.bridge(60, 6)
    lv.road(100); lv.checkpoint(90)
    lv.ramp_jump(3, 14, 20, 110); lv.spinner(35, -1)
    lv.finish()

    # 9: loop, spinner, jump, windmill.
    lv = level(9)
    lv.road(70); lv.nos(40)
    lv.loop()
    lv.road(90); lv.spinner(60, 1); lv.checkpoint(10)
    lv.road(90); lv.ramp_jump(3.5, 16, 24, 120); lv.windmill(50, 1)
    lv.checkpoint(10)
    lv.road(40); lv.mirror(20)
    lv.finish()

    # 10: two loops, a bridge and a jump.
    lv = level(10)
    lv.road(70); lv.nos(40)
    lv.loop()
    lv.road(60); lv.checkpoint(10)
    lv.bridge(80, 7)
    lv.road(60); lv.nos(40)
    lv.loop(radius=20)
    lv.road(80); lv.checkpoint(70); lv.pendulum(30, -1)
    lv.road(30); lv.ramp_jump(3, 14, 20, 110)
    lv.finish()

    # 11..20: longer mixes; gaps widen, bridges narrow, obstacles come closer together.
    for n in range(11, 21):
        lv = level(n)
        step = n - 11
        gap = 18 + step
        bridge = 7 - 0.2 * step
        side = 1 if n % 2 else -1
        # Obstacles on alternate sides stand 110 m apart: over 3 s at racing speed to change lanes.
        lv.road(170); lv.slider(140, side, time=2.0 - 0.05 * step); lv.spinner(30, -side, speed=90 + 8 * step)
        lv.checkpoint(6)
        lv.road(70); lv.nos(30)
        lv.ramp_jump(3 + 0.1 * step, 15, gap, 120)
        lv.checkpoint(15)
        lv.windmill(45, side, time=3.0 - 0.1 * step)
        lv.road(50); lv.nos(40)
        lv.loop(radius=20)
        # The pendulum stands well before the bridge so there is road to get back to the middle.
        lv.road(120); lv.checkpoint(110); lv.pendulum(70, -side, speed=2.0 + 0.1 * step)
        lv.bridge(60 + 5 * step, bridge)
        lv.road(60); lv.mirror(40); lv.checkpoint(10)
        if n >= 14:
            # A run-up from the checkpoint to the kicker, and the spinner on the road past the landing.
            lv.road(90)
            lv.ramp_jump(3.5, 16, gap + 4, 120)
            lv.road(80); lv.spinner(40, side, speed=120)
            lv.checkpoint(10)
        if n >= 16:
            lv.road(60); lv.nos(40)
            lv.loop(radius=20)
            # Room after the loop's exit to come straight and change lanes before the slider.
            lv.road(180); lv.slider(60, -side); lv.checkpoint(10)
        if n >= 18:
            lv.bridge(80, bridge - 0.5)
            lv.road(150); lv.windmill(110, -side, time=2.5); lv.checkpoint(90)
            lv.ramp_jump(4, 18, gap + 6, 130)
        lv.road(110); lv.slider(20, side)
        lv.finish()
    return out


def megaramp():
    out = {}
    # (height, drop length, kicker angle, gap to the landing, landing length, extras)
    plans = {
        3: (34, 64, 20, 30, 170, []),
        4: (36, 70, 22, 34, 170, ["loop"]),
        5: (40, 72, 20, 36, 180, ["loop", "mirror"]),
        6: (42, 76, 22, 40, 180, ["jump"]),
        7: (45, 80, 20, 42, 190, ["loop", "jump"]),
        8: (48, 84, 22, 46, 190, ["jump", "loop"]),
        9: (52, 88, 20, 48, 200, ["loop", "jump", "loop"]),
        10: (56, 92, 22, 50, 210, ["jump", "loop", "jump", "loop"]),
    }
    for n, (h, drop, kick, gap, landing, extras) in plans.items():
        lv = Level("Mega Ramp %d" % n, 1500 + (n - 1) * 500,
                   "Race down the mega ramp, fly the gap and reach the finish." if not extras else
                   "Down the mega ramp, over the gap, then the stunts to the finish.")
        top, bottom, radius = 14, 12, 26
        lv.add(type="megaramp", name="MegaRamp", position=[0, 0, 0], width=12, height=h, length=drop, top=top,
               bottom=bottom, kicker=kick, kickerRadius=radius)
        lip = top + drop + bottom + radius * math.sin(math.radians(kick))
        lv.z = lip + gap
        lv.length = lip + gap
        lv.extra = 6
        lv.width = 16
        lv.road(landing, name="Landing", kind="platform")
        lv.checkpoint(landing - 50)
        lv.width = 12
        for e in extras:
            if e == "loop":
                lv.road(50); lv.nos(40)
                lv.loop(radius=20)
                lv.road(40); lv.checkpoint(20)
            elif e == "jump":
                lv.road(60); lv.nos(50, 30)
                lv.ramp_jump(4, 18, 26, 130)
                lv.checkpoint(20)
            elif e == "mirror":
                lv.road(40); lv.mirror(20, rows=3, cols=6)
        lv.finish()
        out[n] = (lv, h)
    return out


def check(name, lv):
    ramps = [p for p in lv.pieces if p["type"] == "ramp"]
    for c in (p for p in lv.pieces if p["type"] == "checkpoint"):
        for r in ramps:
            foot, lip = r["position"][2], r["position"][2] + r["length"]
            if abs(c["position"][0] - r["position"][0]) < 3 and foot - 50 < c["position"][2] < lip:
                raise SystemExit("%s: checkpoint at z %g has no run-up to the kicker at %g" % (name, c["position"][2], foot))
    for land in (p for p in lv.pieces if p.get("name") == "Landing"):
        z0 = land["position"][2] - land["size"][2] / 2
        for h in (p for p in lv.pieces if p["type"] == "hurdle"):
            if abs(h["position"][0] - land["position"][0]) < 8 and z0 <= h["position"][2] < z0 + 70:
                raise SystemExit("%s: %s stands where the jump lands (z %g)" % (name, h["name"], h["position"][2]))


def main():
    for n, lv in ladder().items():
        check("ladder %d" % n, lv)
        lv.write(os.path.join(ROOT, "ladder", "%02d.json" % n))
    for n, (lv, h) in megaramp().items():
        lv.write(os.path.join(ROOT, "megaramp", "%02d.json" % n), start=(0, h, 6))


if __name__ == "__main__":
    main()
