"""The player's three robots with their tank and bird, the enemies, and the rigs the scenes and the
transformation clips share.

A rig is a dict part name -> pivot (where the scene object that draws the part stands, relative to the
form's ground point); each part's mesh is built around its pivot. The scenes place those objects and
the transformation clips move them, so both read the pivots from here.
"""
import math

from glb import Mesh, Model
from parts import barrel, mirror, pair, palette

PALETTE = palette(
    # Robot 1, the brawler: red and gold. Robot 2, the striker: blue and white. Robot 3, the bulwark:
    # olive and orange.
    r1_paint={"color": (0.80, 0.14, 0.10), "rough": 0.5, "metal": 0.2},
    r1_accent={"color": (0.98, 0.72, 0.12), "rough": 0.45, "metal": 0.3},
    r2_paint={"color": (0.10, 0.34, 0.85), "rough": 0.45, "metal": 0.2},
    r2_accent={"color": (0.90, 0.92, 0.95), "rough": 0.5},
    r3_paint={"color": (0.33, 0.48, 0.16), "rough": 0.6, "metal": 0.1},
    r3_accent={"color": (0.95, 0.45, 0.08), "rough": 0.5},
    enemy_paint={"color": (0.24, 0.20, 0.28), "rough": 0.55, "metal": 0.3},
    enemy_accent={"color": (0.55, 0.08, 0.08), "rough": 0.5},
    enemy_plate={"color": (0.36, 0.34, 0.30), "rough": 0.7, "metal": 0.2},
)

ROBOT_RIGS = {
    1: {"Hips": (0, 0.95, 0), "Torso": (0, 1.05, 0), "Head": (0, 1.86, 0), "ArmLeft": (-0.66, 1.66, 0),
        "ArmRight": (0.66, 1.66, 0), "LegLeft": (-0.24, 0.95, 0), "LegRight": (0.24, 0.95, 0)},
    2: {"Hips": (0, 1.05, 0), "Torso": (0, 1.12, 0), "Head": (0, 1.98, 0), "ArmLeft": (-0.52, 1.78, 0),
        "ArmRight": (0.52, 1.78, 0), "LegLeft": (-0.19, 1.05, 0), "LegRight": (0.19, 1.05, 0)},
    3: {"Hips": (0, 0.8, 0), "Torso": (0, 0.86, 0), "Head": (0, 1.72, 0), "ArmLeft": (-0.8, 1.48, 0),
        "ArmRight": (0.8, 1.48, 0), "LegLeft": (-0.3, 0.8, 0), "LegRight": (0.3, 0.8, 0)},
}
ROBOT_PARTS = ["Hips", "Torso", "Head", "ArmLeft", "ArmRight", "LegLeft", "LegRight"]

TANK_RIG = {"Hull": (0, 0, 0), "TrackLeft": (-1.15, 0, 0), "TrackRight": (1.15, 0, 0), "Turret": (0, 0.85, -0.35)}
TANK_PARTS = ["Hull", "TrackLeft", "TrackRight", "Turret"]
BIRD_RIG = {"Body": (0, 0, 0), "WingLeft": (-0.32, 0.05, 0), "WingRight": (0.32, 0.05, 0)}
BIRD_PARTS = ["Body", "WingLeft", "WingRight"]


def robot1():
    p, a = "r1_paint", "r1_accent"
    parts = {}
    m = Mesh()
    m.box((0, 0, 0), (0.72, 0.26, 0.44), "metal_dark")
    m.box((0, -0.02, 0.2), (0.3, 0.2, 0.08), a)
    parts["Hips"] = m
    m = Mesh()
    m.box((0, 0.04, 0), (0.7, 0.24, 0.46), "metal_dark")
    m.box((0, 0.46, 0), (0.98, 0.68, 0.6), p, taper=(1.12, 1.0))
    m.box((0, 0.52, 0.31), (0.56, 0.34, 0.06), a, taper=(1.1, 1))
    pair(m, 0.17, 0.3, 0.31, (0.12, 0.1, 0.05), "glow_amber")
    m.box((0, 0.5, -0.38), (0.62, 0.52, 0.2), "metal_dark")
    m.prism((-0.2, 0.86, -0.38), 0.07, 0.2, 6, "metal")
    m.prism((0.2, 0.86, -0.38), 0.07, 0.2, 6, "metal")
    parts["Torso"] = m
    m = Mesh()
    m.prism((0, 0.05, 0), 0.13, 0.14, 6, "metal_dark")
    m.box((0, 0.27, 0), (0.46, 0.36, 0.46), p, taper=(0.9, 0.85))
    m.box((0, 0.29, 0.22), (0.36, 0.09, 0.04), "glow_cyan")
    m.box((0, 0.47, -0.02), (0.08, 0.08, 0.34), a)
    pair(m, 0.25, 0.26, 0, (0.06, 0.16, 0.16), "metal_dark")
    parts["Head"] = m
    arm = Mesh()
    arm.box((-0.05, 0.02, 0), (0.44, 0.3, 0.52), a, taper=(0.85, 0.85))
    arm.box((0, -0.3, 0), (0.24, 0.36, 0.26), "metal_dark")
    arm.box((0, -0.62, 0.02), (0.3, 0.36, 0.32), p, taper=(1.1, 1.1))
    arm.box((0, -0.86, 0.03), (0.26, 0.16, 0.28), "metal_dark")
    parts["ArmLeft"] = arm
    parts["ArmRight"] = mirror(arm)
    leg = Mesh()
    leg.box((0, -0.24, 0), (0.28, 0.46, 0.34), p)
    leg.box((0, -0.5, 0.04), (0.31, 0.14, 0.38), "metal_dark")
    leg.box((0, -0.7, 0), (0.34, 0.3, 0.38), p, taper=(0.9, 0.9))
    leg.box((0, -0.89, 0.08), (0.38, 0.12, 0.58), "metal_dark", taper=(0.9, 0.85))
    parts["LegLeft"] = leg
    parts["LegRight"] = mirror(leg)
    return parts


def robot2():
    p, a = "r2_paint", "r2_accent"
    parts = {}
    m = Mesh()
    m.box((0, 0, 0), (0.5, 0.2, 0.3), "metal_dark")
    parts["Hips"] = m
    m = Mesh()
    m.box((0, 0.1, 0), (0.36, 0.24, 0.28), "metal_dark")
    m.box((0, 0.5, 0), (0.5, 0.56, 0.4), p, taper=(1.75, 1.1))
    m.box((0, 0.82, 0), (0.86, 0.08, 0.44), a, taper=(0.9, 0.9))
    m.prism((0, 0.52, 0.22), 0.09, 0.05, 8, "glow_cyan", rot=(90, 0, 0))
    m.wedge((-0.3, 0.62, -0.34), (0.08, 0.5, 0.4), a, rot=(0, 20, 0))
    m.wedge((0.3, 0.62, -0.34), (0.08, 0.5, 0.4), a, rot=(0, -20, 0))
    m.prism((-0.12, 0.4, -0.26), 0.06, 0.3, 6, "metal")
    m.prism((0.12, 0.4, -0.26), 0.06, 0.3, 6, "metal")
    parts["Torso"] = m
    m = Mesh()
    m.prism((0, 0.04, 0), 0.08, 0.1, 6, "metal_dark")
    m.box((0, 0.2, 0.02), (0.3, 0.26, 0.36), a, taper=(0.75, 0.7))
    m.box((0, 0.21, 0.19), (0.26, 0.06, 0.03), "glow_cyan")
    m.box((0, 0.38, -0.03), (0.05, 0.14, 0.34), p, taper=(1, 0.5))
    m.prism((-0.15, 0.4, -0.06), 0.015, 0.3, 4, "metal", rot=(-20, 0, 15))
    m.prism((0.15, 0.4, -0.06), 0.015, 0.3, 4, "metal", rot=(-20, 0, -15))
    parts["Head"] = m
    arm = Mesh()
    arm.sphere((0, 0, 0), 0.16, p, rings=3, sides=6)
    arm.box((0, -0.28, 0), (0.16, 0.4, 0.18), a)
    arm.box((0, -0.6, 0.02), (0.2, 0.32, 0.22), p, taper=(0.85, 0.85))
    arm.wedge((-0.1, -0.58, 0.02), (0.04, 0.3, 0.3), a, rot=(90, 0, 0))
    arm.box((0, -0.82, 0.02), (0.15, 0.12, 0.17), "metal_dark")
    parts["ArmLeft"] = arm
    parts["ArmRight"] = mirror(arm)
    leg = Mesh()
    leg.box((0, -0.27, 0), (0.2, 0.52, 0.24), a, taper=(0.85, 0.85))
    leg.box((0, -0.55, 0.05), (0.2, 0.14, 0.26), p)
    leg.box((0, -0.78, 0), (0.17, 0.42, 0.2), p, taper=(1.3, 1.3))
    leg.box((0, -0.99, 0.1), (0.22, 0.12, 0.5), "metal_dark", taper=(0.8, 0.8))
    parts["LegLeft"] = leg
    parts["LegRight"] = mirror(leg)
    return parts


def robot3():
    p, a = "r3_paint", "r3_accent"
    parts = {}
    m = Mesh()
    m.box((0, 0, 0), (0.9, 0.24, 0.5), "metal_dark")
    parts["Hips"] = m
    m = Mesh()
    def ring(r, y, n=8):
        return [(r * math.cos(2 * math.pi * i / n + math.pi / n), y, -r * 0.8 * math.sin(2 * math.pi * i / n + math.pi / n))
                for i in range(n)]
    m.solid([ring(0.42, 0.0), ring(0.62, 0.35), ring(0.58, 0.78), ring(0.4, 0.9)], p,
            mats=[p, p, a])
    m.box((0, 0.42, 0.46), (0.5, 0.22, 0.08), "glow_amber")
    m.box((0, 0.42, 0.5), (0.56, 0.04, 0.04), "metal_dark")
    m.prism((-0.26, 0.75, -0.45), 0.09, 0.5, 6, "metal")
    m.prism((0.26, 0.75, -0.45), 0.09, 0.5, 6, "metal")
    m.prism((-0.26, 1.02, -0.45), 0.11, 0.06, 6, "char")
    m.prism((0.26, 1.02, -0.45), 0.11, 0.06, 6, "char")
    parts["Torso"] = m
    m = Mesh()
    m.sphere((0, 0.12, 0), 0.32, a, rings=4, sides=8, scale=(1, 0.75, 1))
    m.prism((0, 0.14, 0.28), 0.1, 0.06, 8, "glow_amber", rot=(90, 0, 0))
    m.box((0, 0.0, 0), (0.5, 0.06, 0.5), "metal_dark")
    parts["Head"] = m
    arm = Mesh()
    arm.sphere((0, 0.02, 0), 0.3, p, rings=3, sides=8)
    arm.box((-0.06, 0.2, 0), (0.36, 0.08, 0.4), a)
    arm.prism((0, -0.32, 0), 0.13, 0.36, 6, "metal_dark")
    arm.box((0, -0.62, 0.05), (0.38, 0.42, 0.42), p, taper=(1.1, 1.1))
    arm.box((0, -0.86, 0.1), (0.32, 0.14, 0.32), "metal_dark")
    arm.box((0, -0.95, 0.2), (0.3, 0.1, 0.1), a)
    parts["ArmLeft"] = arm
    parts["ArmRight"] = mirror(arm)
    leg = Mesh()
    leg.prism((0, -0.18, 0), 0.18, 0.36, 8, "metal_dark")
    leg.box((0, -0.52, 0.02), (0.42, 0.38, 0.46), p, taper=(0.85, 0.85), mats=None)
    leg.box((0, -0.55, 0.26), (0.3, 0.2, 0.04), a)
    leg.box((0, -0.74, 0.08), (0.52, 0.12, 0.68), "metal_dark")
    parts["LegLeft"] = leg
    parts["LegRight"] = mirror(leg)
    return parts


def tank(n):
    p, a = "r%d_paint" % n, "r%d_accent" % n
    parts = {}
    m = Mesh()
    m.box((0, 0.42, 0), (1.9, 0.3, 3.3), "metal_dark")
    m.box((0, 0.72, 0.05), (2.1, 0.3, 3.4), p, taper=(0.92, 0.86))
    m.wedge((0, 0.72, 1.9), (1.7, 0.3, 0.5), p)
    pair(m, 1.02, 0.76, 0, (0.06, 0.1, 3.2), a)
    pair(m, 0.6, 0.9, 1.35, (0.22, 0.08, 0.1), "glow_amber")
    m.box((0, 0.92, -1.45), (1.2, 0.12, 0.3), "metal")
    parts["Hull"] = m
    tr = Mesh()
    tr.box((0, 0.36, 0), (0.48, 0.5, 3.3), "rubber")
    tr.prism((0, 0.36, 1.65), 0.25, 0.48, 6, "rubber", rot=(0, 0, 90))
    tr.prism((0, 0.36, -1.65), 0.25, 0.48, 6, "rubber", rot=(0, 0, 90))
    for z in (-1.0, 0.0, 1.0):
        tr.prism((-0.02, 0.34, z), 0.2, 0.5, 6, "metal", rot=(0, 0, 90))
    tr.box((0, 0.66, 0), (0.52, 0.08, 3.5), p)
    parts["TrackLeft"] = tr
    parts["TrackRight"] = mirror(tr)
    m = Mesh()
    m.box((0, 0.36, 0), (1.45, 0.72, 1.8), p, taper=(0.72, 0.7))
    m.box((0, 0.62, 0.85), (0.46, 0.34, 0.34), "metal_dark")
    m.prism((-0.3, 0.78, -0.3), 0.22, 0.1, 8, a)
    m.box((0.42, 0.6, -0.55), (0.3, 0.16, 0.5), "metal_dark")
    m.prism((0.45, 0.95, -0.7), 0.015, 0.9, 4, "metal")
    m.box((0, 0.3, -0.95), (1.0, 0.4, 0.2), "metal_dark")
    parts["Turret"] = m
    return parts


def bird(n):
    p, a = "r%d_paint" % n, "r%d_accent" % n
    parts = {}
    m = Mesh()
    m.sphere((0, 0, -0.05), 1.0, p, rings=5, sides=8, scale=(0.38, 0.28, 0.95))
    m.sphere((0, 0.16, 0.35), 0.3, "glow_cyan", rings=3, sides=6, scale=(0.7, 0.5, 1.3))
    m.prism((0, -0.02, 1.0), 0.13, 0.36, 6, a, rot=(90, 0, 0), top_radius=0.0)
    m.wedge((0, 0.3, -0.75), (0.06, 0.5, 0.6), a)
    m.box((0, 0.02, -0.9), (0.9, 0.05, 0.35), p, taper=(0.6, 0.6), shift=(0, -0.08))
    m.prism((-0.16, -0.05, -0.95), 0.08, 0.16, 6, "glow_amber", rot=(90, 0, 0))
    m.prism((0.16, -0.05, -0.95), 0.08, 0.16, 6, "glow_amber", rot=(90, 0, 0))
    parts["Body"] = m
    w = Mesh()
    # Planform swept back from the root (x 0) to the tip (x -1.6); thin, with a painted tip.
    root_f, root_b, tip_f, tip_b = 0.3, -0.45, -0.28, -0.62
    lo = [(0, -0.04, root_f), (-1.2, -0.03, -0.05), (-1.2, -0.03, -0.55), (0, -0.04, root_b)]
    hi = [(x, y + 0.08, z) for x, y, z in lo]
    w.solid([lo, hi], p)
    lo2 = [(-1.2, -0.03, -0.05), (-1.65, -0.02, tip_f), (-1.65, -0.02, tip_b), (-1.2, -0.03, -0.55)]
    hi2 = [(x, y + 0.06, z) for x, y, z in lo2]
    w.solid([lo2, hi2], a)
    w.box((-0.55, -0.1, 0.0), (0.16, 0.12, 0.5), "metal_dark")
    parts["WingLeft"] = w
    parts["WingRight"] = mirror(w)
    return parts


def enemy_robot():
    p, a, pl = "enemy_paint", "enemy_accent", "enemy_plate"
    parts = {}
    leg = Mesh()
    leg.box((0, -0.22, 0), (0.26, 0.44, 0.3), pl)
    leg.box((0, -0.62, 0.02), (0.3, 0.4, 0.34), p, taper=(0.85, 0.85))
    leg.box((0, -0.85, 0.08), (0.34, 0.1, 0.5), "metal_dark")
    parts["LegLeft"] = leg
    parts["LegRight"] = mirror(leg)
    m = Mesh()
    m.box((0, -0.38, 0), (0.6, 0.2, 0.38), "metal_dark")
    m.box((0, 0.0, 0), (0.9, 0.62, 0.55), p, taper=(1.1, 1.0))
    m.box((0, 0.05, 0.28), (0.5, 0.3, 0.04), pl)
    m.box((0, 0.05, 0.3), (0.18, 0.06, 0.03), "glow_red")
    m.box((0, 0.05, -0.33), (0.55, 0.45, 0.14), "metal_dark")
    parts["Torso"] = m
    m = Mesh()
    m.box((0, 0.0, 0), (0.44, 0.36, 0.44), pl, taper=(0.8, 0.8))
    pair(m, 0.1, 0.03, 0.2, (0.1, 0.06, 0.05), "glow_red")
    m.wedge((0, 0.24, -0.05), (0.06, 0.14, 0.3), a)
    parts["Head"] = m
    arm = Mesh()
    arm.box((-0.03, 0.03, 0), (0.32, 0.24, 0.38), a)
    arm.box((0, -0.28, 0), (0.2, 0.36, 0.22), "metal_dark")
    arm.box((0, -0.58, 0.02), (0.24, 0.3, 0.26), p)
    parts["ArmLeft"] = arm
    parts["ArmRight"] = mirror(arm)
    return parts


ENEMY_RIG = {"LegLeft": (-0.22, 0.9, 0), "LegRight": (0.22, 0.9, 0), "Torso": (0, 1.35, 0), "Head": (0, 1.95, 0),
             "ArmLeft": (-0.58, 1.62, 0), "ArmRight": (0.58, 1.62, 0)}


def enemy_vehicle():
    p, a, pl = "enemy_paint", "enemy_accent", "enemy_plate"
    m = Mesh()
    m.box((0, 0.55, 0), (1.9, 0.5, 3.0), p, taper=(0.95, 0.9))
    m.wedge((0, 0.55, 1.72), (1.7, 0.5, 0.45), p)
    m.box((0, 0.35, 1.62), (1.8, 0.24, 0.24), "metal_dark")
    m.box((0, 1.08, -0.35), (1.4, 0.56, 1.5), pl, taper=(0.85, 0.8))
    m.box((0, 1.12, 0.36), (1.1, 0.3, 0.05), "glow_red")
    pair(m, 0.7, 0.66, 1.5, (0.2, 0.1, 0.06), "glow_red")
    m.box((0, 0.84, -1.35), (1.6, 0.08, 0.3), a)
    pair(m, 0.98, 0.62, 0, (0.08, 0.3, 2.4), "metal_dark")
    axle = Mesh()
    for x in (-0.95, 0.95):
        axle.prism((x, 0, 0), 0.3, 0.32, 8, "rubber", rot=(0, 0, 90))
        axle.prism((x * 1.02, 0, 0), 0.16, 0.34, 6, "metal", rot=(0, 0, 90))
    axle.prism((0, 0, 0), 0.06, 1.6, 6, "metal_dark", rot=(0, 0, 90))
    return {"Body": m, "Axle": axle}


def build(out):
    sizes = {}
    rigs = {1: robot1(), 2: robot2(), 3: robot3()}
    for n in (1, 2, 3):
        model = Model(PALETTE)
        for name in ROBOT_PARTS:
            model.node(name, rigs[n][name])
        model.node("Barrel", barrel())
        sizes["robot%d.glb" % n] = model.write(out + "/robot%d.glb" % n)
    # One file for the three robots' tanks and one for their birds: the shapes are the same, only the
    # paint differs, so each shape is stored once (nodes "Hull1" ... "Hull3").
    model = Model(PALETTE)
    for n in (1, 2, 3):
        for name, mesh in tank(n).items():
            model.node(name + str(n), mesh)
    model.node("Barrel", barrel(length=1.5, radius=0.1, back=0.75))
    sizes["tank.glb"] = model.write(out + "/tank.glb")
    model = Model(PALETTE)
    for n in (1, 2, 3):
        for name, mesh in bird(n).items():
            model.node(name + str(n), mesh)
    model.node("Barrel", barrel(length=0.7, radius=0.05, back=0.3))
    sizes["bird.glb"] = model.write(out + "/bird.glb")
    model = Model(PALETTE)
    for name, mesh in enemy_robot().items():
        model.node(name, mesh)
    model.node("Barrel", barrel(length=1.0, radius=0.08, back=0.35))
    sizes["enemy_robot.glb"] = model.write(out + "/enemy_robot.glb")
    model = Model(PALETTE)
    for name, mesh in enemy_vehicle().items():
        model.node(name, mesh)
    model.node("Barrel", barrel(length=1.2, radius=0.09, back=0.45))
    turret = Mesh()
    turret.box((0, 0, -0.1), (0.6, 0.34, 0.7), "metal_dark", taper=(0.8, 0.8))
    model.node("GunMount", turret)
    sizes["enemy_vehicle.glb"] = model.write(out + "/enemy_vehicle.glb")
    return sizes
