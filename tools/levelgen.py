#!/usr/bin/env python3
"""Writes every level of content/levels: ladder 01..20, mega ramp 01..10 and free mode.

A level is laid like a turtle drawing: the generator keeps the running position and heading, a
section says how long it is, how it turns and what stands on it, and the next one starts where it
ends. Bends are curved roads; loops move the track sideways by their exit offset; jumps leave a
gap.

Run from the repository root: tools/levelgen.py
Then drive the medal times and time limits of the levels that changed: tools/medals.py. The
content check (ctest -R content) and the difficulty runs (ctest -R difficulty) say what is off.
"""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "levels")


def r2(v):
    return round(v, 2)


def fwd(h):
    return math.sin(math.radians(h)), math.cos(math.radians(h))


def right(h):
    return math.cos(math.radians(h)), -math.sin(math.radians(h))


class Level:
    def __init__(self, name, reward, objective=None):
        self.name, self.reward, self.objective = name, reward, objective
        self.x, self.y, self.z, self.h = 0.0, 0.0, 0.0, 0.0
        self.width = 12.0
        self.pieces = []
        self.length = 0.0   # metres of track, for the first guess of the time limit
        self.extra = 0.0    # seconds a player loses at loops and jumps
        self.line = []      # (x, z, metres along) of the middle, to keep the track off itself
        self.named = 0
        self.drawn = 0.0    # metres laid on the ground (a loop goes up, not along)

    def add(self, **p):
        self.pieces.append(p)
        return p

    def unique(self, base):
        self.named += 1
        return "%s%d" % (base, self.named)

    def mark(self):
        self.line.append((self.x, self.z, self.drawn))

    def turned(self, p):
        if abs(self.h) > 1e-6:
            p["heading"] = r2(self.h)
        return p

    # A point dz behind the current end along the heading, moved `lat` to the right.
    def at(self, dz, lat=0.0, y=0.0):
        fx, fz = fwd(self.h)
        rx, rz = right(self.h)
        return [r2(self.x - fx * dz + rx * lat), r2(self.y + y), r2(self.z - fz * dz + rz * lat)]

    def road(self, length, width=None, name=None, kind="road"):
        w = width or self.width
        fx, fz = fwd(self.h)
        p = {"type": kind, "position": [r2(self.x + fx * length / 2), r2(self.y), r2(self.z + fz * length / 2)],
             "size": [w, 1, length]}
        if name:
            p["name"] = name
        self.pieces.append(self.turned(p))
        steps = max(1, int(length // 5))
        for i in range(steps):
            self.x += fx * length / steps
            self.z += fz * length / steps
            self.length += length / steps
            self.drawn += length / steps
            self.mark()
        return self

    def bend(self, angle, radius=50.0):
        """A curved road of `angle` degrees (positive to the right) on a circle of `radius`."""
        self.add(**self.turned({"type": "curve", "position": [r2(self.x), r2(self.y), r2(self.z)],
                                "radius": radius, "angle": abs(angle), "width": self.width,
                                "turn": "right" if angle > 0 else "left"}))
        a = math.radians(abs(angle))
        lx, lz = (1 if angle > 0 else -1) * radius * (1 - math.cos(a)), radius * math.sin(a)
        fx, fz = fwd(self.h)
        rx, rz = right(self.h)
        # The line for the self-crossing check, every few metres round the arc.
        n = max(2, int(radius * a / 5))
        for i in range(1, n + 1):
            t = a * i / n
            px, pz = (1 if angle > 0 else -1) * radius * (1 - math.cos(t)), radius * math.sin(t)
            self.line.append((self.x + rx * px + fx * pz, self.z + rz * px + fz * pz, self.drawn + radius * t))
        self.x += rx * lx + fx * lz
        self.z += rz * lx + fz * lz
        self.h = round(self.h + angle, 6)
        self.length += radius * a
        self.drawn += radius * a
        return self

    def checkpoint(self, dz=8):
        self.add(**self.turned({"type": "checkpoint", "position": self.at(dz), "width": self.width + 1}))

    def nos(self, dz, length=24):
        self.add(**self.turned({"type": "nos", "position": self.at(dz), "size": [self.width - 2, 3, length]}))

    def mirror(self, dz, rows=2, cols=5):
        self.add(**self.turned({"type": "mirror", "position": self.at(dz), "width": self.width - 2, "height": 4,
                                "columns": cols, "rows": rows}))

    def slider(self, dz, side, amount=4.0, time=2.0):
        """A block sliding across one half of the road: `side` -1 left, 1 right."""
        half = self.width / 2
        self.add(**self.turned({"type": "hurdle", "name": "Slider", "position": self.at(dz, side * (half - 1.25), 1.2),
                                "size": [2.5, 2.4, 1],
                                "mover": {"class": "MoveHurdleScript", "direction": "x",
                                          "directionAmount": -side * amount, "time": time, "delay": 0.3}}))

    def spinner(self, dz, side, speed=90):
        """A bar spinning flat over one half of the road."""
        half = self.width / 2
        length = half - 0.6
        self.add(**self.turned({"type": "hurdle", "name": "Spinner",
                                "position": self.at(dz, side * (half - length / 2), 1.0),
                                "size": [length, 0.8, 0.8], "mover": {"class": "HurdleRotation", "speed": speed}}))

    def windmill(self, dz, side, time=3.0):
        """A blade turning upright, like a windmill, over one half of the road."""
        half = self.width / 2
        length = half - 0.6
        self.add(**self.turned({"type": "hurdle", "name": "Windmill",
                                "position": self.at(dz, side * (half - length / 2), length / 2 + 0.3),
                                "size": [length, 0.8, 0.8],
                                "mover": {"class": "Rotate", "angle": "z", "rotationSpeed": 1, "tim": time,
                                          "ease": "linear", "lop": "loop"}}))

    def pendulum(self, dz, side, speed=2.0):
        """A post swinging to and fro over one half of the road."""
        half = self.width / 2
        self.add(**self.turned({"type": "hurdle", "name": "Pendulum", "position": self.at(dz, side * half / 2, 1.2),
                                "size": [0.8, half - 1.2, 0.8],
                                "mover": {"class": "JhulaScript", "speed": speed, "maxRotation": 35}}))

    def ramp_jump(self, height, length, gap, landing, width=None):
        """A kicker on the end of the road, a gap, and a landing platform."""
        w = width or self.width
        self.add(**self.turned({"type": "ramp", "position": self.at(length), "width": w - 2, "length": length,
                                "height": height}))
        fx, fz = fwd(self.h)
        self.x += fx * gap
        self.z += fz * gap
        self.length += gap
        self.drawn += gap
        self.extra += 1.5
        self.road(landing, width=max(w, 14), name="Landing", kind="platform")

    def loop(self, radius=20, width=10, offset=12):
        self.add(**self.turned({"type": "loop", "position": [r2(self.x), r2(self.y), r2(self.z)], "radius": radius,
                                "width": width, "offset": offset}))
        k = offset / (2 * math.pi)
        n = math.sqrt(k * k + radius * radius)
        ex, ez = offset * radius / n, offset * k / n
        fx, fz = fwd(self.h)
        rx, rz = right(self.h)
        self.x += rx * ex + fx * ez
        self.z += rz * ex + fz * ez
        self.length += 2 * math.pi * radius
        self.extra += 2.0

    def bridge(self, length, width):
        saved = self.width
        self.road(length, width=width, name="Bridge", kind="platform")
        self.width = saved

    def shift(self, dx):
        """The next road starts moved sideways (a chicane); the roads overlap by half a road."""
        rx, rz = right(self.h)
        self.x += rx * dx
        self.z += rz * dx

    def finish(self):
        self.road(30)
        self.add(**self.turned({"type": "finish", "position": self.at(20), "width": self.width + 2, "height": 8}))

    def time_limit(self):
        # A first guess, generous so the autopilot is not timed out: tools/medals.py sets the
        # limit to 1.5 times the autopilot's time once it has driven the level.
        seconds = (self.length / 12.0 + self.extra) * 1.5 + 20
        return int(math.ceil(seconds / 5.0) * 5)

    def write(self, path, start=(0, 0, 0), spawn_lift=1.2, time_limit=None):
        sx, sy, sz = start
        data = {"name": self.name, "reward": self.reward,
                "timeLimit": time_limit if time_limit is not None else self.time_limit()}
        if self.objective:
            data["objective"] = self.objective
        data["start"] = {"position": [sx, sy, sz], "heading": 0}
        data["spawn"] = {"position": [sx, r2(sy + spawn_lift), sz], "heading": 0}
        data["pieces"] = self.pieces
        # The medal times and the time limit driven on this track stay while the track is the
        # same; the content check tells when the track under them changed.
        medals, old = "", None
        if os.path.exists(path):
            with open(path) as f:
                text = f.read()
            medals = "".join(l + "\n" for l in text.splitlines() if l.lstrip().startswith('"medals":'))
            old = json.loads(text)
        if old and old.get("pieces") == json.loads(json.dumps(self.pieces)) and time_limit is None:
            data["timeLimit"] = old["timeLimit"]
        with open(path, "w") as f:
            f.write("{\n" + medals)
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
    # Rises with the level: the first three as they always paid, then a little more each level.
    return {1: 500, 2: 750, 3: 1000}.get(n, 500 + (n - 1) * 250 + (n - 1) * (n - 1) * 25)


class Plan:
    """Picks the way a bend turns so the track winds on without folding back over itself."""

    def __init__(self, lv):
        self.lv, self.flip = lv, 1

    def bend(self, angle, radius):
        h = self.lv.h
        side = -1 if h > 20 else 1 if h < -20 else self.flip
        self.flip = -self.flip
        self.lv.bend(side * angle, radius)


def straight_start(lv, length=40):
    lv.z = -10.0  # the vehicle stands 10 m in on the first road
    lv.road(length)
    lv.length = length - 10


def section(lv, plan, kind, n, side):
    """One stretch of track of the given kind; n is the level, side the obstacles' side."""
    step = max(0, n - 4)
    if kind == "sliders":
        lv.road(140); lv.slider(110, side, time=2.0 - 0.03 * step); lv.slider(40, -side, time=2.0 - 0.03 * step)
    elif kind == "spinner":
        lv.road(90); lv.spinner(50, side, speed=90 + 5 * step)
    elif kind == "windmill":
        lv.road(90); lv.windmill(50, side, time=3.0 - 0.05 * step)
    elif kind == "pendulum":
        lv.road(90); lv.pendulum(50, side, speed=2.0 + 0.05 * step)
    elif kind == "bend":
        lv.road(30); plan.bend(60 + 2 * step, max(58.0, 80.0 - step))
    elif kind == "wide bend":
        lv.road(30); plan.bend(50, 90)
    elif kind == "hairpin":
        lv.road(40); plan.bend(100, 60)
    elif kind == "esses":
        lv.road(30); plan.bend(40, 75); lv.road(30); plan.bend(40, 75)
    elif kind == "jump":
        lv.road(90); lv.nos(50, 30)
        lv.ramp_jump(3 + 0.05 * step, 15, 18 + 0.5 * step, 110)
    elif kind == "loop":
        lv.road(70); lv.nos(40)
        lv.loop(radius=20)
        lv.road(110)  # room to come down from the loop's speed before what follows
    elif kind == "bridge":
        lv.road(60)
        lv.bridge(70 + 2 * step, max(5.6, 7.0 - 0.08 * step))
        lv.road(40)
    elif kind == "chicane":
        lv.road(70); lv.shift(-side * 4); lv.road(70); lv.shift(side * 4); lv.road(60)
    elif kind == "mirror":
        lv.road(60); lv.mirror(30)


def ladder():
    out = {}

    def level(n):
        lv = Level("Level %d" % n, ladder_reward(n))
        straight_start(lv)
        out[n] = lv
        return lv, Plan(lv)

    # 1: a bump, a breakable wall, a nitro strip and one sliding bar, then two long sweeping bends.
    lv, plan = level(1)
    lv.road(100); lv.add(type="ramp", position=lv.at(80), width=10, length=14, height=2)
    lv.mirror(50)
    lv.checkpoint(30)
    lv.road(120); lv.nos(100, 20); lv.slider(50, -1, amount=2)
    lv.checkpoint(10)
    lv.road(60)
    section(lv, plan, "wide bend", 1, 1)
    lv.road(120); lv.checkpoint(100)
    section(lv, plan, "wide bend", 1, 1)
    lv.road(60); lv.checkpoint(50)
    lv.finish()

    # 2: the first loop, then a bend and a spinner.
    lv, plan = level(2)
    lv.road(70); lv.checkpoint(60); lv.nos(30)
    lv.loop(radius=8, width=8, offset=14)  # small and tight, as the first loop always was
    lv.road(80); lv.checkpoint(60)
    section(lv, plan, "wide bend", 2, 1)
    lv.road(110); lv.spinner(60, 1)
    section(lv, plan, "wide bend", 2, 1)
    lv.road(40); lv.checkpoint(20)
    lv.road(60); lv.add(type="ramp", position=lv.at(30), width=9, length=12, height=1.5)
    lv.finish()

    # 3: a swinging bar, a kicker over a gap, a sliding gate and a wall.
    lv, plan = level(3)
    lv.road(90); lv.spinner(60, -1, speed=-120); lv.checkpoint(20)
    lv.road(70); lv.nos(50, 30)
    lv.ramp_jump(4, 18, 20, 110)
    lv.checkpoint(45)  # past where the jump comes down: a car flies over the landing's first half
    lv.slider(25, 1, amount=4.5, time=1.5)
    section(lv, plan, "wide bend", 3, 1)
    lv.road(100); lv.mirror(40, rows=3, cols=6); lv.checkpoint(10)
    section(lv, plan, "wide bend", 3, 1)
    lv.road(50)
    lv.finish()

    # 4 on: each level brings one new thing, then mixes it with what came before. The list
    # grows with the level, so the driving time grows from about half a minute to two.
    intro = {4: ["bend"], 5: ["bridge", "bend"], 6: ["loop", "bend"], 7: ["jump", "hairpin"],
             8: ["chicane", "esses"], 9: ["windmill", "hairpin", "loop"], 10: ["loop", "bridge", "loop"],
             11: ["pendulum", "esses", "jump"], 12: ["hairpin", "chicane", "loop"],
             13: ["bridge", "hairpin", "jump"], 14: ["esses", "windmill", "loop"],
             15: ["jump", "hairpin", "bridge"], 16: ["loop", "esses", "jump"],
             17: ["chicane", "hairpin", "loop"], 18: ["bridge", "esses", "jump"],
             19: ["loop", "hairpin", "windmill"], 20: ["jump", "esses", "loop"]}
    pool = ["sliders", "bend", "spinner", "esses", "jump", "windmill", "hairpin", "loop", "pendulum", "bridge",
            "chicane", "bend", "mirror"]
    for n in range(4, 21):
        lv, plan = level(n)
        count = 4 + int(round((n - 4) * 0.5))
        kinds = list(intro[n])
        i = n * 3
        while len(kinds) < count:
            k = pool[i % len(pool)]
            i += 1
            # Two bends or two jumps in a row read as one; mix.
            if kinds and k == kinds[-1]:
                continue
            kinds.append(k)
        lv.road(30)
        for j, k in enumerate(kinds):
            side = 1 if (n + j) % 2 else -1
            section(lv, plan, k, n, side)
            if j % 2 == 1 and k not in ("jump",):
                lv.road(30); lv.checkpoint(15)
            elif k == "jump":
                lv.checkpoint(lv_landing_room(lv))
        lv.road(60); lv.slider(30, 1 if n % 2 else -1)
        lv.finish()
    return out


def lv_landing_room(lv):
    # A checkpoint on the landing, far enough on that nothing stands where the jump comes down.
    return 20


def megaramp():
    out = {}
    # (height, drop length, kicker angle, gap to the landing, landing length, sections after it)
    plans = {
        1: (30, 60, 22, 44, 150, ["wide bend"]),
        2: (40, 70, 20, 36, 120, ["loop", "wide bend"]),
        3: (34, 64, 20, 30, 170, ["bend", "spinner"]),
        4: (36, 70, 22, 34, 170, ["loop", "bend"]),
        5: (40, 72, 20, 36, 180, ["loop", "mirror", "esses"]),
        6: (42, 76, 22, 40, 180, ["bend", "jump", "bend"]),
        7: (45, 80, 20, 42, 190, ["loop", "hairpin", "jump"]),
        8: (48, 84, 22, 46, 190, ["jump", "esses", "loop", "bend"]),
        9: (52, 88, 20, 48, 200, ["loop", "hairpin", "jump", "esses", "loop"]),
        10: (56, 92, 22, 50, 210, ["jump", "hairpin", "loop", "esses", "jump", "loop"]),
    }
    objectives = {1: "Race down the mega ramp, fly over the gap, then take the bend to the finish.",
                  2: "Jump the gap, then make it round the loop."}
    for n, (h, drop, kick, gap, landing, extras) in plans.items():
        lv = Level("Mega Ramp %d" % n, 1500 + (n - 1) * 500,
                   objectives.get(n, "Down the mega ramp, over the gap, then the stunts to the finish."))
        top, bottom, radius = 14, 12, 26
        lv.add(type="megaramp", name="MegaRamp", position=[0, 0, 0], width=12, height=h, length=drop, top=top,
               bottom=bottom, kicker=kick, kickerRadius=radius)
        lip = top + drop + bottom + radius * math.sin(math.radians(kick))
        lv.z = lip + gap
        lv.length = lip + gap
        lv.extra = 6
        lv.width = 16
        lv.road(landing, name="Landing", kind="platform")
        # Near the landing's far end: the jump comes down well past its first half.
        lv.checkpoint(30)
        lv.width = 12
        plan = Plan(lv)
        for j, e in enumerate(extras):
            section(lv, plan, e, 4 + n, 1 if j % 2 else -1)
            lv.road(30); lv.checkpoint(15)
        lv.road(40)
        lv.finish()
        out[n] = (lv, h)
    return out


def free():
    """An open ground with ramps and loops to play on; the way on to the finish leaves its far side
    and winds up to it past more of them."""
    lv = Level("Free Drive", 0)
    lv.add(type="platform", name="Ground", position=[0, 0, 60], size=[220, 1, 260], color=[0.3, 0.45, 0.3])
    lv.add(type="ramp", name="SmallRamp", position=[0, 0, 30], width=10, length=12, height=2)
    lv.add(type="ramp", name="BigRamp", position=[-40, 0, 40], width=12, length=20, height=5)
    lv.add(type="ramp", name="SideRamp", position=[40, 0, 60], width=10, length=16, height=3, heading=90)
    lv.add(type="ramp", name="BackRamp", position=[-70, 0, 150], width=12, length=18, height=4, heading=-90)
    lv.add(type="nos", position=[20, 0, -20], size=[10, 3, 30])
    lv.add(type="loop", name="Loop", position=[20, 0, 30], radius=20, width=10, offset=12)
    lv.add(type="nos", position=[-60, 0, 60], size=[10, 3, 30], heading=180)
    lv.add(type="loop", name="FarLoop", position=[-60, 0, 20], radius=16, width=10, offset=12, heading=180)
    lv.add(type="hurdle", name="Windmill", position=[-40, 2, 110], size=[14, 1, 1],
           mover={"class": "HurdleRotation", "speed": 60})
    lv.add(type="checkpoint", position=[-40, 0, 90])
    lv.add(type="mirror", position=[0, 0, 120], width=12, height=5, columns=6, rows=3)
    # The way to the finish: off the far side of the ground, round and over a gap.
    lv.x, lv.z = 0.0, 190.0
    lv.length = 190.0
    plan = Plan(lv)
    lv.road(60); lv.checkpoint(40)
    lv.bend(90, 40)
    lv.road(80); lv.nos(50, 30)
    lv.ramp_jump(3.5, 16, 20, 90)
    lv.road(40)  # room to brake after landing at speed, before the bend
    lv.bend(-90, 40)
    lv.road(60); lv.checkpoint(40)
    lv.bend(-90, 40)
    lv.road(60)
    lv.finish()
    del plan
    return lv


def check(name, lv):
    ramps = [p for p in lv.pieces if p["type"] == "ramp"]
    for c in (p for p in lv.pieces if p["type"] == "checkpoint"):
        for r in ramps:
            fx, fz = fwd(r.get("heading", 0))
            dx, dz = c["position"][0] - r["position"][0], c["position"][2] - r["position"][2]
            along, across = dx * fx + dz * fz, abs(dx * fz - dz * fx)
            if across < 3 and -50 < along < r["length"]:
                raise SystemExit("%s: checkpoint at %s has no run-up to the kicker at %s" % (
                    name, c["position"], r["position"]))
    for land in (p for p in lv.pieces if p.get("name") == "Landing"):
        hl = land.get("heading", 0)
        fx, fz = fwd(hl)
        for hd in (p for p in lv.pieces if p["type"] == "hurdle"):
            dx, dz = hd["position"][0] - land["position"][0], hd["position"][2] - land["position"][2]
            along, across = dx * fx + dz * fz + land["size"][2] / 2, abs(dx * fz - dz * fx)
            if across < 8 and 0 <= along < 70:
                raise SystemExit("%s: %s stands where the jump lands (%s)" % (name, hd["name"], hd["position"]))
    # The track never comes back over itself (nothing drawn would be driven through).
    pts = lv.line
    for i, (x, z, s) in enumerate(pts):
        for (x2, z2, s2) in pts[:i]:
            if s - s2 > 80 and math.hypot(x - x2, z - z2) < 30:
                raise SystemExit("%s: the track passes within 30 m of itself at (%.0f, %.0f)" % (name, x, z))


def main():
    for n, lv in ladder().items():
        check("ladder %d" % n, lv)
        lv.write(os.path.join(ROOT, "ladder", "%02d.json" % n))
    for n, (lv, h) in megaramp().items():
        check("mega ramp %d" % n, lv)
        lv.write(os.path.join(ROOT, "megaramp", "%02d.json" % n), start=(0, h, 6))
    lv = free()
    lv.write(os.path.join(ROOT, "free.json"), time_limit=0)


if __name__ == "__main__":
    main()
