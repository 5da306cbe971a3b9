"""Scenery of the ten missions, one model per mission (missions 1 and 2 share the scene's own ground).

Each mission has a theme: a palette, a wall style and a backdrop of props standing outside the
arena's rim, so that none of them stands where the fight is and none needs a collider. The sizes of
the ground, walls, cliffs, finish zones and ponds are read from the scene and template files, so a
wall's model always covers its collider: node "Wall_12x3x1" is the wall whose box is 12 x 3 x 1 m,
drawn around the box's centre.
"""
import json
import math
import random

import parts
from glb import Mesh, Model
from parts import boulder

BASE = parts.palette(check_light={"color": (0.95, 0.95, 0.95), "rough": 0.6},
                     check_dark={"color": (0.1, 0.1, 0.12), "rough": 0.6})

# ground, patch (ground detail), wall, cap, rock, rock_top, leaf, trunk, build (list), window, accent
THEMES = {
    "park": dict(ground=(0.33, 0.58, 0.24), patch=(0.42, 0.66, 0.28), wall=(0.72, 0.68, 0.6),
                 cap=(0.55, 0.5, 0.44), rock=(0.5, 0.48, 0.45), rock_top=(0.36, 0.6, 0.25),
                 leaf=(0.22, 0.5, 0.2), trunk=(0.42, 0.28, 0.16),
                 build=[(0.92, 0.88, 0.78), (0.85, 0.55, 0.4), (0.7, 0.8, 0.9)], roof=(0.65, 0.2, 0.15),
                 window=(0.55, 0.75, 0.9), accent=(0.95, 0.75, 0.2), wall_style="blocks", backdrop="park",
                 night=False),
    "desert": dict(ground=(0.86, 0.7, 0.46), patch=(0.8, 0.62, 0.4), wall=(0.8, 0.58, 0.38),
                   cap=(0.7, 0.48, 0.3), rock=(0.72, 0.4, 0.24), rock_top=(0.85, 0.6, 0.38),
                   leaf=(0.35, 0.55, 0.3), trunk=(0.5, 0.38, 0.24), build=[(0.85, 0.72, 0.55)],
                   roof=(0.7, 0.5, 0.32), window=(0.3, 0.25, 0.2), accent=(0.2, 0.55, 0.6),
                   wall_style="blocks", backdrop="desert", night=False),
    "city": dict(ground=(0.38, 0.39, 0.42), patch=(0.3, 0.31, 0.34), wall=(0.66, 0.66, 0.64),
                 cap=(0.95, 0.72, 0.1), rock=(0.55, 0.55, 0.55), rock_top=(0.45, 0.45, 0.47),
                 leaf=(0.3, 0.55, 0.25), trunk=(0.35, 0.25, 0.15),
                 build=[(0.62, 0.66, 0.72), (0.8, 0.76, 0.68), (0.45, 0.5, 0.58), (0.72, 0.55, 0.45)],
                 roof=(0.3, 0.3, 0.33), window=(0.35, 0.5, 0.65), accent=(0.95, 0.95, 0.95),
                 wall_style="blocks", backdrop="city", night=False),
    "snow": dict(ground=(0.88, 0.91, 0.95), patch=(0.78, 0.84, 0.92), wall=(0.7, 0.85, 0.95),
                 cap=(0.95, 0.97, 1.0), rock=(0.45, 0.5, 0.58), rock_top=(0.95, 0.97, 1.0),
                 leaf=(0.16, 0.36, 0.3), trunk=(0.35, 0.25, 0.18), build=[(0.55, 0.35, 0.25)],
                 roof=(0.95, 0.97, 1.0), window=(1.0, 0.8, 0.4), accent=(0.85, 0.2, 0.15),
                 wall_style="blocks", backdrop="snow", night=False),
    "docks": dict(ground=(0.5, 0.5, 0.48), patch=(0.42, 0.42, 0.4), wall=(0.75, 0.35, 0.15),
                  cap=(0.2, 0.45, 0.7), rock=(0.4, 0.4, 0.42), rock_top=(0.5, 0.5, 0.5),
                  leaf=(0.3, 0.45, 0.25), trunk=(0.3, 0.2, 0.1),
                  build=[(0.75, 0.35, 0.15), (0.2, 0.45, 0.7), (0.25, 0.55, 0.3), (0.85, 0.7, 0.2)],
                  roof=(0.5, 0.52, 0.55), window=(1.0, 0.75, 0.4), accent=(0.95, 0.75, 0.1),
                  wall_style="containers", backdrop="docks", night=False),
    "forest": dict(ground=(0.2, 0.32, 0.15), patch=(0.36, 0.28, 0.15), wall=(0.45, 0.32, 0.2),
                   cap=(0.35, 0.24, 0.15), rock=(0.42, 0.44, 0.4), rock_top=(0.25, 0.45, 0.2),
                   leaf=(0.14, 0.38, 0.16), trunk=(0.36, 0.24, 0.14), build=[(0.5, 0.38, 0.25)],
                   roof=(0.3, 0.22, 0.15), window=(1.0, 0.8, 0.45), accent=(0.8, 0.6, 0.2),
                   wall_style="logs", backdrop="forest", night=False),
    "volcano": dict(ground=(0.2, 0.17, 0.16), patch=(0.3, 0.14, 0.1), wall=(0.28, 0.25, 0.25),
                    cap=(0.5, 0.2, 0.1), rock=(0.22, 0.19, 0.19), rock_top=(0.35, 0.16, 0.1),
                    leaf=(0.2, 0.2, 0.18), trunk=(0.15, 0.12, 0.1), build=[(0.3, 0.28, 0.28)],
                    roof=(0.2, 0.2, 0.2), window=(1.0, 0.4, 0.1), accent=(1.0, 0.35, 0.05),
                    wall_style="blocks", backdrop="volcano", night=True, lava=True),
    "beach": dict(ground=(0.93, 0.84, 0.62), patch=(0.86, 0.76, 0.55), wall=(0.88, 0.82, 0.7),
                  cap=(0.2, 0.6, 0.75), rock=(0.6, 0.55, 0.5), rock_top=(0.7, 0.66, 0.58),
                  leaf=(0.25, 0.62, 0.25), trunk=(0.55, 0.42, 0.26), build=[(0.95, 0.92, 0.85)],
                  roof=(0.2, 0.55, 0.75), window=(0.3, 0.55, 0.7), accent=(0.95, 0.4, 0.3),
                  wall_style="blocks", backdrop="beach", night=False),
    "neon": dict(ground=(0.2, 0.2, 0.26), patch=(0.26, 0.25, 0.33), wall=(0.3, 0.3, 0.38),
                 cap=(1.0, 0.2, 0.75), rock=(0.34, 0.32, 0.4), rock_top=(0.3, 0.28, 0.36),
                 leaf=(0.2, 0.3, 0.3), trunk=(0.2, 0.2, 0.2),
                 build=[(0.16, 0.17, 0.22), (0.22, 0.2, 0.28), (0.12, 0.14, 0.2)],
                 roof=(0.1, 0.1, 0.12), window=(0.3, 0.9, 1.0), accent=(1.0, 0.25, 0.8),
                 wall_style="neon", backdrop="city", night=True),
}

MISSION_THEMES = {1: "park", 3: "desert", 4: "city", 5: "snow", 6: "docks", 7: "forest", 8: "volcano", 9: "beach",
                  10: "neon"}


def palette(theme):
    t = THEMES[theme]
    p = dict(BASE)
    for key in ("ground", "patch", "wall", "cap", "rock", "rock_top", "leaf", "trunk", "roof", "accent"):
        p[key] = {"color": t[key], "rough": 0.85 if key not in ("accent", "cap") else 0.6}
    for i, c in enumerate(t["build"]):
        p["build%d" % i] = {"color": c, "rough": 0.75}
    if t["night"]:
        p["window"] = {"color": t["window"], "emissive": t["window"]}
        p["cap"] = {"color": t["cap"], "emissive": tuple(0.8 * c for c in t["cap"])}
    else:
        p["window"] = {"color": t["window"], "rough": 0.2, "metal": 0.4}
    if t.get("lava"):
        p["lava"] = {"color": (1.0, 0.42, 0.08), "emissive": (1.0, 0.35, 0.05)}
    return p


def fmt(v):
    return ("%g" % v).replace("-", "m")


def size_name(prefix, size):
    return prefix + "_" + "x".join(fmt(v) for v in size)


def ground(size, rng, theme):
    """The ground box (the object sits 0.5 m below the surface); flat patches give it some life."""
    m = Mesh(floor=-0.5)
    sx, sz = size[0], size[2]
    m.box((0, 0, 0), (sx, 1.0, sz), "ground")
    for _ in range(int(sx * sz / 500)):
        x, z = rng.uniform(-sx / 2 + 6, sx / 2 - 6), rng.uniform(-sz / 2 + 6, sz / 2 - 6)
        m.disc((x, 0.51, z), rng.uniform(2.5, 6.0), rng.choice((5, 6, 7)), "patch", phase=rng.random())
    if THEMES[theme]["backdrop"] == "city":
        for x in (-sx / 4, sx / 4):
            m.quad_face((x, 0.515, 0), (4, 0, 0), (0, 0, sz / 2 - 1), "patch")
            for k in range(int(sz / 10)):
                m.quad_face((x, 0.53, -sz / 2 + 5 + k * 10), (0.15, 0, 0), (0, 0, 1.5), "accent")
    if THEMES[theme].get("lava"):
        for _ in range(8):
            x, z = rng.uniform(-sx / 2 + 8, sx / 2 - 8), rng.uniform(-sz / 2 + 8, sz / 2 - 8)
            m.disc((x, 0.515, z), rng.uniform(1.0, 2.5), 5, "lava", phase=rng.random())
    # Land beyond the arena, under the backdrop, a little below the arena's surface.
    m.quad_face((0, 0.45, 0), (300, 0, 0), (0, 0, 300), "patch")
    return m


def wall(size, style, rng):
    """A wall filling a box of `size` around its centre, segmented along its long side."""
    sx, sy, sz = size
    along_x = sx >= sz
    length, depth = (sx, sz) if along_x else (sz, sx)
    m = Mesh(floor=-sy / 2)

    def put(c, s, mat, taper=(1.0, 1.0)):
        if along_x:
            m.box(c, s, mat, taper=taper)
        else:
            m.box((c[2], c[1], c[0]), (s[2], s[1], s[0]), mat, taper=(taper[1], taper[0]))
    if length > 40:
        # The arena's rim: one long wall with a cap and posts, cheap for its size.
        put((0, -0.1, 0), (length, sy - 0.2, depth), "wall", taper=(1.0, 0.9))
        put((0, sy / 2 - 0.1, 0), (length + 0.1, 0.2, depth + 0.14), "cap")
        n = int(length / 12)
        for i in range(n + 1):
            u = -length / 2 + length * i / n
            put((u, 0.1, 0), (0.6, sy + 0.2, depth + 0.3), "roof" if style == "containers" else "cap")
        if style == "neon":
            put((0, 0.1, 0), (length, 0.12, depth + 0.04), "window")
        return m
    seg_len = 6.0 if style == "containers" else 3.0
    n = max(1, round(length / seg_len))
    seg = length / n
    for i in range(n):
        u = -length / 2 + seg * (i + 0.5)
        if style == "containers":
            mat = "build%d" % (i % 4) if "build3" in _current else "wall"
            put((u, 0, 0), (seg - 0.12, sy, depth), mat)
            for r in (-0.3, 0.0, 0.3):
                put((u + r * seg, 0, 0), (0.12, sy - 0.1, depth + 0.06), "cap" if i % 2 else "roof")
        elif style == "logs" and length <= 20:
            k = max(2, int(seg / 0.75))
            for j in range(k):
                uu = u - seg / 2 + seg * (j + 0.5) / k
                c = (uu, -0.05 * (j % 2), 0) if along_x else (0, -0.05 * (j % 2), uu)
                m.prism(c, min(depth, seg / k) * 0.6, sy - 0.1 * (j % 2), 4, "wall", phase=rng.random())
            put((u, sy / 2 - 0.6, 0), (seg, 0.2, depth + 0.1), "cap")
        else:
            put((u, -0.1, 0), (seg - 0.1, sy - 0.2, depth), "wall", taper=(0.98, 0.9))
            put((u, sy / 2 - 0.1, 0), (seg - 0.05, 0.2, depth + 0.12), "cap")
            if style == "neon":
                put((u, 0.1, 0), (seg - 0.3, 0.12, depth + 0.04), "window")
    return m


_current = {}


def rock(size, rng):
    """A faceted mesa inside a box of `size` around its centre: rings narrowing upward, a capped top."""
    sx, sy, sz = size
    m = Mesh(floor=-sy / 2)
    k = 8
    levels = [(0.0, 0.5), (0.55, 0.46), (0.9, 0.4), (1.0, 0.33)]
    rings = []
    jit = [rng.uniform(0.85, 1.0) for _ in range(k)]
    for frac, r in levels:
        y = -sy / 2 + sy * frac
        rings.append([(math.cos(2 * math.pi * i / k) * sx * r * jit[i], y,
                       -math.sin(2 * math.pi * i / k) * sz * r * jit[(i + 2) % k]) for i in range(k)])
    m.solid(rings[:3], "rock")
    m.solid(rings[2:], "rock_top", cap_bottom=False)
    for _ in range(3):
        a = rng.uniform(0, 2 * math.pi)
        boulder(m, (math.cos(a) * sx * 0.5, -sy / 2 + 0.6, -math.sin(a) * sz * 0.5), (2.0, 1.2, 1.6), rng)
    return m


def gate(size, centre_y):
    """Finish arch for a zone of `size` whose centre is `centre_y` above the ground: two pylons from the
    ground and a checkered beam over the top, framing the opening."""
    sx, sy, sz = size
    bottom, top = -centre_y, sy / 2
    m = Mesh(floor=bottom)
    x = sx / 2 + 0.8
    for side in (-1, 1):
        m.box((side * x, (bottom + top) / 2, 0), (1.4, top - bottom, 1.4), "accent", taper=(0.7, 0.7))
        m.box((side * x, bottom + 0.3, 0), (2.4, 0.6, 2.4), "cap")
        m.prism((side * x, top + 1.6, 0), 0.5, 0.6, 6, "glow_white")
    m.box((0, top + 0.8, 0), (2 * x, 1.6, 0.4), "check_dark")
    n = max(6, int(sx / 3))
    w = (2 * x) / n
    for i in range(n):
        for row in (0, 1):
            if (i + row) % 2 == 0:
                for f in (1, -1):
                    m.quad_face((-x + w * (i + 0.5), top + 0.4 + row * 0.8, f * 0.21), (w / 2, 0, 0),
                                (0, 0.4, 0), "check_light", facing=(0, 0, f))
    return m


def deck(size, centre_y):
    sx, sy, sz = size
    m = Mesh(floor=-centre_y)
    m.box((0, 0, 0), (sx, sy, sz), "wall")
    n = int(sx / 3)
    for i in range(n):
        for z in (sz / 2 - 0.3, -sz / 2 + 0.3):
            m.quad_face((-sx / 2 + (i + 0.5) * sx / n, sy / 2 + 0.01, z), (sx / n * 0.25, 0, 0), (0, 0, 0.25), "accent")
    for x in (-sx / 2 + 1.5, 0, sx / 2 - 1.5):
        for z in (-sz / 2 + 1, sz / 2 - 1):
            m.prism((x, -centre_y / 2, z), 0.3, centre_y - sy / 2, 6, "cap")
    return m


def shore(size, rng):
    """A stone rim round a pond of `size` (a water box standing on the ground, its centre half its
    height up), rising to three tenths of the height above the box's centre."""
    sx, sy, sz = size
    m = Mesh(floor=-sy / 2)
    t = 1.0
    for (cx, cz, lx, lz) in ((0, sz / 2 + t / 2, sx + 2 * t, t), (0, -sz / 2 - t / 2, sx + 2 * t, t),
                             (sx / 2 + t / 2, 0, t, sz), (-sx / 2 - t / 2, 0, t, sz)):
        m.box((cx, -0.1 * sy, cz), (lx, 0.8 * sy, lz), "water_edge", taper=(0.92, 0.8) if lx > lz else (0.8, 0.92))
    for _ in range(int((sx + sz) / 10)):
        side = rng.randrange(4)
        u = rng.uniform(-0.5, 0.5)
        if side < 2:
            c = (u * sx, 0.25 * sy, (sz / 2 + t * 0.6) * (1 if side == 0 else -1))
        else:
            c = ((sx / 2 + t * 0.6) * (1 if side == 2 else -1), 0.25 * sy, u * sz)
        boulder(m, c, (rng.uniform(0.8, 1.6), rng.uniform(0.4, 0.8), rng.uniform(0.8, 1.4)), rng)
    return m


# The tree each landscape grows (see parts.tree).
TREES = {"snow": "snowy", "forest": "pine", "beach": "palm", "desert": "cactus"}


def tree(m, x, z, rng, theme):
    parts.tree(m, x, z, rng, TREES.get(THEMES[theme]["backdrop"], "leafy"))


def building(m, x, z, rng, theme, face_yaw):
    t = THEMES[theme]
    nb = len(t["build"])
    mat = "build%d" % rng.randrange(nb)
    if t["backdrop"] == "city":
        w, d, h = rng.uniform(8, 16), rng.uniform(8, 14), rng.uniform(12, 42)
    elif t["backdrop"] == "docks":
        w, d, h = rng.uniform(12, 22), rng.uniform(10, 16), rng.uniform(7, 12)
    else:
        w, d, h = rng.uniform(6, 9), rng.uniform(6, 8), rng.uniform(4, 6.5)
    m.box((x, h / 2, z), (w, h, d), mat, rot=(0, face_yaw, 0))
    if t["backdrop"] in ("city", "docks"):
        floors = int(h / 3.5)
        for f in range(1, min(floors, 10), 2 if t["backdrop"] == "city" else 99):
            band(m, (x, f * 3.5, z), (w + 0.1, 1.1, d + 0.1), face_yaw)
        m.box((x, h + 0.6, z), (w * 0.4, 1.2, d * 0.4), "roof", rot=(0, face_yaw, 0))
    else:
        m.box((x, h + 1.1, z), (w + 0.6, 2.2, d + 0.6), "roof", rot=(0, face_yaw, 0), taper=(0.05, 1.0))
        band(m, (x, h * 0.45, z), (w + 0.05, 1.2, d * 0.4), face_yaw)


def band(m, c, size, yaw):
    """Window band: the four sides of a box, no top or bottom."""
    import glb
    r = glb.rot_matrix((0, yaw, 0))
    hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
    for right, up, off in (((hx, 0, 0), (0, hy, 0), (0, 0, -hz)), ((-hx, 0, 0), (0, hy, 0), (0, 0, hz)),
                           ((0, 0, hz), (0, hy, 0), (-hx, 0, 0)), ((0, 0, -hz), (0, hy, 0), (hx, 0, 0))):
        m.quad_face(glb.v_add(c, glb.m_apply(r, off)), glb.m_apply(r, right), glb.m_apply(r, up), "window",
                    facing=glb.m_apply(r, off))


def crane(m, x, z, yaw):
    m.box((x, 12, z), (1.2, 24, 1.2), "accent")
    m.box((x, 24.5, z), (1.0, 1.0, 26), "accent", rot=(0, yaw, 0))
    m.box((x, 22, z), (3, 3, 3), "roof")


def mountain(m, x, z, rng, r, h, top_mat="rock_top"):
    m.prism((x, h * 0.35, z), r, h * 0.7, 6, "rock", top_radius=r * 0.35, phase=rng.random())
    m.prism((x, h * 0.85, z), r * 0.35, h * 0.3, 6, top_mat, top_radius=0.0, phase=rng.random())


def backdrop(theme, half, rng):
    """Props round the outside of an arena whose rim is `half` metres from its centre."""
    t = THEMES[theme]
    kind = t["backdrop"]
    m = Mesh(floor=0.0)
    spots = []
    step = 16 if kind in ("city", "docks") else 12
    for ring in (0, 1):
        d = half + 8 + ring * 16
        u = -d
        while u < d:
            for side in range(4):
                jitter = rng.uniform(-3, 3)
                if side == 0:
                    spots.append((u + jitter, d + rng.uniform(-2, 4), 180))
                elif side == 1:
                    spots.append((-u + jitter, -d - rng.uniform(-2, 4), 0))
                elif side == 2:
                    spots.append((d + rng.uniform(-2, 4), -u + jitter, 270))
                else:
                    spots.append((-d - rng.uniform(-2, 4), u + jitter, 90))
            u += step + ring * 6
    rng.shuffle(spots)
    if kind == "city" or kind == "docks":
        for (x, z, yaw) in spots[:26]:
            building(m, x, z, rng, theme, yaw + rng.choice((0, 90)))
        if kind == "docks":
            for k in range(4):
                crane(m, -half - 20 + k * 0.0, -half + 25 + k * 30, rng.uniform(0, 180))
            m.quad_face((half + 70, 0.02, 0), (45, 0, 0), (0, 0, 200), "sea")
            m.box((half + 24, 0.4, 0), (2, 0.8, 200), "cap")
    elif kind == "park":
        for i, (x, z, yaw) in enumerate(spots[:30]):
            if i % 4 == 0:
                building(m, x, z, rng, theme, yaw)
            else:
                tree(m, x, z, rng, theme)
    elif kind == "desert":
        for i, (x, z, yaw) in enumerate(spots[:30]):
            if i % 3 == 0:
                tree(m, x, z, rng, theme)
            else:
                boulder(m, (x, 0.6, z), (rng.uniform(1.5, 3.5), 1.4, rng.uniform(1.5, 3)), rng)
        for k in range(14):
            a = 2 * math.pi * k / 14 + rng.uniform(-0.1, 0.1)
            d = half + 60 + rng.uniform(0, 30)
            w, h = rng.uniform(18, 34), rng.uniform(14, 30)
            x, z = math.cos(a) * d, math.sin(a) * d
            m.box((x, h * 0.35, z), (w, h * 0.7, w * 0.8), "rock", rot=(0, rng.uniform(0, 90), 0), taper=(0.85, 0.85))
            m.box((x, h * 0.78, z), (w * 0.85, h * 0.16, w * 0.68), "rock_top", rot=(0, rng.uniform(0, 90), 0))
    elif kind in ("snow", "forest"):
        for i, (x, z, yaw) in enumerate(spots[:34]):
            if kind == "forest" and i % 9 == 0:
                boulder(m, (x, 0.5, z), (2.5, 1.2, 2), rng)
            else:
                tree(m, x, z, rng, theme)
        for k in range(10):
            a = 2 * math.pi * k / 10 + rng.uniform(-0.15, 0.15)
            d = half + 90 + rng.uniform(0, 40)
            mountain(m, math.cos(a) * d, math.sin(a) * d, rng, rng.uniform(30, 50), rng.uniform(40, 70),
                     "rock_top" if kind == "snow" else "leaf")
    elif kind == "volcano":
        for (x, z, yaw) in spots[:30]:
            h = rng.uniform(3, 9)
            m.prism((x, h / 2, z), rng.uniform(1.5, 3), h, 5, "rock", top_radius=0.2, phase=rng.random())
        for k in range(6):
            a = 2 * math.pi * k / 6 + rng.uniform(-0.2, 0.2)
            d = half + 80
            mountain(m, math.cos(a) * d, math.sin(a) * d, rng, rng.uniform(30, 40), rng.uniform(35, 50), "rock")
        m.prism((0, 30, half + 140), 70, 60, 9, "rock", top_radius=16)
        m.prism((0, 60.5, half + 140), 15, 1.5, 9, "lava")
        for _ in range(10):
            x, z = rng.uniform(-half - 30, half + 30), rng.choice((-1, 1)) * rng.uniform(half + 6, half + 30)
            m.prism((x, 0.05, z), rng.uniform(3, 7), 0.1, 6, "lava", phase=rng.random())
    elif kind == "beach":
        for i, (x, z, yaw) in enumerate(spots[:30]):
            if i % 5 == 0:
                building(m, x, z, rng, theme, yaw)
            elif i % 5 == 1:
                boulder(m, (x, 0.5, z), (2.5, 1.2, 2), rng)
            else:
                tree(m, x, z, rng, theme)
        m.quad_face((0, 0.03, half + 130), (300, 0, 0), (0, 0, 80), "sea")
    return m


def load(path):
    with open(path) as f:
        return json.load(f)


def marker_size(marker):
    """A zone marker's box: its scale, or once it draws its model (and lost the scale), the size its
    node's name records."""
    for c in marker.get("components", []):
        node = c.get("node", "")
        if c["type"] == "MeshRenderer" and "_" in node:
            return tuple(float(v.replace("m", "-")) for v in node.split("_", 1)[1].split("x"))[:3]
    return tuple(marker.get("scale", [1, 1, 1]))


def collect(obj, out, offset_y=0.0):
    """Walks a layout and records the boxes that get models: (kind, size, centre y)."""
    name = obj.get("name", "")
    tag = obj.get("tag", "")
    pos = obj.get("position", [0, 0, 0])
    sc = obj.get("scale", [1, 1, 1])
    comps = {c["type"]: c for c in obj.get("components", [])}
    kids = obj.get("children", [])
    if name == "Ground" or name == "Floor":
        out.append(("Ground", tuple(sc), pos[1]))
    elif name.startswith("Rim") or name.startswith("Wall"):
        if "BoxCollider" in comps:
            out.append(("Wall", tuple(sc), pos[1]))
    elif name.startswith("Water"):
        out.append(("Shore", tuple(sc), pos[1]))
    elif kids and kids[0].get("name") == "Marker":
        kind = "Rock" if (tag == "Fail" or name.startswith("Cliff")) else \
            "Gate" if (tag == "Finish" or name == "Finish") else "Deck" if name == "LandingPad" else None
        if kind:
            out.append((kind, marker_size(kids[0]), pos[1]))
    for k in kids:
        collect(k, out)


def mission_boxes(assets, n):
    out = []
    if n == 1:
        scene = load(assets + "/scenes/Gameplay.json")
        for o in scene["objects"]:
            if o["name"] in ("Environment", "Zones"):
                collect(o, out)
    else:
        collect(load(assets + "/templates/Mission%d.json" % n), out)
        scene = load(assets + "/scenes/Gameplay.json")
        for o in scene["objects"]:
            if o["name"] == "Missions":
                for inst in o["children"]:
                    if inst.get("template") == "Mission%d" % n:
                        for c in inst.get("children", []):
                            collect(c, out)
    return out


def node_name(kind, size, centre_y):
    if kind == "Gate" or kind == "Deck":
        return size_name(kind, tuple(size) + (centre_y,))
    return size_name(kind, size)


def build(out, assets):
    sizes = {}
    for n, theme in MISSION_THEMES.items():
        rng = random.Random(1000 + n)
        model = Model(palette(theme))
        _current.clear()
        _current.update(model.palette)
        done = set()
        half = 70
        for kind, size, cy in mission_boxes(assets, n):
            name = node_name(kind, size, cy)
            if name in done:
                continue
            done.add(name)
            if kind == "Ground":
                half = size[0] / 2
                model.node(name, ground(size, rng, theme))
            elif kind == "Wall":
                model.node(name, wall(size, THEMES[theme]["wall_style"], rng))
            elif kind == "Rock":
                model.node(name, rock(size, rng))
            elif kind == "Gate":
                model.node(name, gate(size, cy))
            elif kind == "Deck":
                model.node(name, deck(size, cy))
            elif kind == "Shore":
                model.node(name, shore(size, rng))
        model.node("Backdrop", backdrop(theme, half + 1, rng))
        sizes["mission%d.glb" % n] = model.write(out + "/mission%d.glb" % n)
    return sizes
