"""Part tracks of the clips: the four transformations (in the mission and in the menu's showcase),
the bird's wing beat and the enemy robot's walk.

Each transformation model holds one variant per robot ("Robot1" ... "Robot3", one shown at a time)
with the parts of both forms at their pivots; its clip folds the robot's parts into the vehicle's
place while the vehicle's parts grow out of them, and ends exactly in the vehicle's pose as the form
object draws it, so the hand-over shows no jump. The change back plays the same keys in reverse.
Every part stays above the ground all the way.
"""
import json
import os

import jsonfmt
from characters import BIRD_RIG, ROBOT_PARTS, ROBOT_RIGS, TANK_RIG

TINY = 0.01  # a hidden part is shrunk, not zeroed: a zero scale has no inverse for lighting
BIRD_LIFT = 0.2  # the bird's visuals ride this far above its object's centre, clear of the ground
TANK_BARREL = (0, 1.5, 0.65)  # where the tank's gun barrel stands (its Gun/Barrel0/Mesh object)


def add(v, d):
    return (v[0] + d[0], v[1] + d[1], v[2] + d[2])


def track(path, position=None, rotation=None, scale=None):
    t = {"path": path}
    for name, keys in (("position", position), ("rotation", rotation), ("scale", scale)):
        if keys:
            t[name] = [[round(k[0], 3)] + [round(x, 4) for x in k[1]] for k in keys]
    return t


def robot_to_tank(n, prefix):
    rig = ROBOT_RIGS[n]
    out = []
    one, tiny = (1, 1, 1), (TINY, TINY, TINY)
    hip = rig["Hips"][1]
    drop = hip - 0.62  # the robot crouches until its hips sit at the hull's height
    for part in ROBOT_PARTS:
        p = rig[part]
        low = (p[0], p[1] - drop, p[2])
        if part.startswith("Leg"):
            # Legs swing back first, then the hips come down: the feet never dip below the ground.
            rot = [(0, (0, 0, 0)), (0.4, (60, 0, 0)), (0.8, (90, 0, 0))]
            pos = [(0, p), (0.4, p), (0.8, add(low, (0, 0, 0.2)))]
        elif part.startswith("Arm"):
            rot = [(0, (0, 0, 0)), (0.5, (-70, 0, 0)), (0.8, (-90, 0, 0))]
            pos = [(0, p), (0.5, add(p, (0, -drop * 0.5, 0.1))), (0.8, add(low, (0, 0, 0.3)))]
        elif part == "Head":
            rot = [(0, (0, 0, 0)), (0.8, (70, 0, 0))]
            pos = [(0, p), (0.8, add(low, (0, -0.5, 0.9)))]
        elif part == "Torso":
            rot = [(0, (0, 0, 0)), (0.8, (80, 0, 0))]
            pos = [(0, p), (0.8, add(low, (0, -0.1, -0.6)))]
        else:
            rot = [(0, (0, 0, 0)), (0.8, (0, 0, 0))]
            pos = [(0, p), (0.8, low)]
        scale = [(0, one), (0.8, one), (1.15, tiny)]
        out.append(track(prefix + part, pos, rot, scale))
    hull = TANK_RIG["Hull"]
    out.append(track(prefix + "Hull", [(0, add(hull, (0, 0.1, 0))), (1.2, hull)], None,
                     [(0, tiny), (0.6, tiny), (1.1, (0.9, 0.8, 0.9)), (1.3, one)]))
    for side, sign in (("TrackLeft", -1), ("TrackRight", 1)):
        p = TANK_RIG[side]
        out.append(track(prefix + side, [(0, (sign * 0.4, 0, 0)), (0.7, (sign * 0.4, 0, 0)), (1.25, p)], None,
                         [(0, tiny), (0.7, (0.6, 0.6, 0.3)), (1.25, one)]))
    t = TANK_RIG["Turret"]
    out.append(track(prefix + "Turret", [(0, add(t, (0, -0.4, 0))), (0.9, add(t, (0, -0.4, 0))), (1.3, t)],
                     [(0, (0, 180, 0)), (1.0, (0, 180, 0)), (1.4, (0, 0, 0))],
                     [(0, tiny), (0.9, tiny), (1.3, one)]))
    out.append(track(prefix + "Barrel", [(0, TANK_BARREL)], None,
                     [(0, tiny), (1.15, tiny), (1.4, one)]))
    return out


def robot_to_bird(n, prefix):
    rig = ROBOT_RIGS[n]
    out = []
    one, tiny = (1, 1, 1), (TINY, TINY, TINY)
    hip = rig["Hips"][1]
    lift = 0.9 - hip  # the robot's hips end where the bird's body rides
    for part in ROBOT_PARTS:
        p = rig[part]
        up = (p[0], p[1] + lift, p[2])
        if part == "ArmLeft" or part == "ArmRight":
            sign = -1 if part == "ArmLeft" else 1
            rot = [(0, (0, 0, 0)), (0.7, (0, 0, sign * 90))]
            pos = [(0, p), (0.7, p), (1.2, (p[0], 0.6, -0.1))]
        elif part.startswith("Leg"):
            rot = [(0, (0, 0, 0)), (0.5, (50, 0, 0)), (1.0, (95, 0, 0))]
            pos = [(0, p), (1.0, add(up, (0, 0, -0.3)))]
        elif part == "Head":
            rot = [(0, (0, 0, 0)), (1.0, (80, 0, 0))]
            pos = [(0, p), (1.0, (0, 0.6, 0.8))]
        elif part == "Torso":
            rot = [(0, (0, 0, 0)), (1.0, (88, 0, 0))]
            pos = [(0, p), (1.0, (0, 0.6, -0.55))]
        else:
            rot = [(0, (0, 0, 0)), (1.0, (0, 0, 0))]
            pos = [(0, p), (1.0, up)]
        scale = [(0, one), (1.0, one), (1.5, tiny)]
        out.append(track(prefix + part, pos, rot, scale))
    body = add(BIRD_RIG["Body"], (0, BIRD_LIFT, 0))
    out.append(track(prefix + "Body", [(0, (0, 0.6, 0)), (1.1, (0, 0.6, 0)), (1.9, body)], None,
                     [(0, tiny), (0.9, tiny), (1.5, one)]))
    for side in ("WingLeft", "WingRight"):
        sign = -1 if side == "WingLeft" else 1
        p = add(BIRD_RIG[side], (0, BIRD_LIFT, 0))
        out.append(track(prefix + side, [(0, (p[0], 0.65, p[2])), (1.1, (p[0], 0.65, p[2])), (1.9, p)],
                         [(0, (0, 0, 0)), (1.3, (0, 0, sign * -30)), (1.65, (0, 0, sign * 15)), (1.9, (0, 0, 0))],
                         [(0, tiny), (0.8, tiny), (1.3, (1, 1, 1))]))
    return out


SETTLE = 0.1  # a clip reaches its end pose this long before the hand-over event


def reverse(tracks, length):
    """The same change played backwards, squeezed so it too settles SETTLE seconds before the end."""
    span = length - SETTLE
    out = []
    for t in tracks:
        r = {"path": t["path"]}
        for ch in ("position", "rotation", "scale"):
            if ch in t:
                r[ch] = sorted([[round((length - k[0]) * span / length, 3)] + k[1:] for k in t[ch]],
                               key=lambda k: k[0])
        out.append(r)
    return out


def variants(make, length, backwards=False):
    out = []
    for n in (1, 2, 3):
        t = make(n, "Robot%d/" % n)
        out.extend(reverse(t, length) if backwards else t)
    return out


def flap():
    out = []
    for n in (1, 2, 3):
        for side, sign in (("WingLeft", -1), ("WingRight", 1)):
            out.append(track("Wings/Robot%d/%s" % (n, side), None,
                             [(0, (0, 0, 0)), (0.125, (0, 0, -sign * 22)), (0.375, (0, 0, sign * 16)),
                              (0.5, (0, 0, 0))]))
    return out


def walk(amplitude, length):
    q = length / 4
    legs = lambda s: [(0, (0, 0, 0)), (q, (s * amplitude, 0, 0)), (3 * q, (-s * amplitude, 0, 0)), (length, (0, 0, 0))]
    return [track("Legs/Left", None, legs(1)), track("Legs/Right", None, legs(-1)),
            track("Upper/ArmLeft", None, [(k[0], (k[1][0] * 0.6, 0, 0)) for k in legs(-1)]),
            track("Upper/ArmRight", None, [(k[0], (k[1][0] * 0.6, 0, 0)) for k in legs(1)])]


def still():
    return [track(p, None, [(0, (0, 0, 0))]) for p in ("Legs/Left", "Legs/Right", "Upper/ArmLeft", "Upper/ArmRight")]


def write(path, doc):
    if os.path.exists(path):
        with open(path) as f:
            text = f.read()
        out = jsonfmt.rewrite(text, doc)
    else:
        out = jsonfmt.fresh(doc, 0) + "\n"
    with open(path, "w") as f:
        f.write(out)


def write_animators(folder):
    clips = {
        "RobotToTank": (1.5, "TankMaking", lambda: variants(robot_to_tank, 1.5)),
        "TankToRobot": (1.5, "TankThirdPersonMaking", lambda: variants(robot_to_tank, 1.5, backwards=True)),
        "RobotToBird": (2.0, "BirdMaking", lambda: variants(robot_to_bird, 2.0)),
        "BirdToRobot": (2.0, "BirdThirdPersonMaking", lambda: variants(robot_to_bird, 2.0, backwards=True)),
    }
    for name, (length, event, make) in clips.items():
        tracks = make()
        write(os.path.join(folder, name + ".json"),
              {"states": [{"name": "Morph", "length": length, "events": [{"time": length, "operation": event}],
                           "tracks": tracks}]})
        # The menu's showcase plays the same change without handing over to a form.
        write(os.path.join(folder, "Showcase" + name + ".json"),
              {"states": [{"name": "Morph", "length": length, "tracks": tracks}]})
    write(os.path.join(folder, "BirdFlap.json"), {
        "parameters": [{"name": "isDeath", "type": "bool", "default": False}],
        "states": [{"name": "Flap", "length": 0.5, "loop": True, "tracks": flap()},
                   {"name": "Fall", "length": 1}],
        "transitions": [{"from": "Flap", "to": "Fall", "conditions": [{"parameter": "isDeath", "equals": True}]}]})
    with open(os.path.join(folder, "EnemyRobot.json")) as f:
        enemy = json.load(f)
    for st in enemy["states"]:
        if st["name"] == "Walk":
            st["tracks"] = walk(25, st["length"])
        elif st["name"] == "Run":
            st["tracks"] = walk(40, st["length"])
        elif st["name"] == "Idle":
            st["tracks"] = still()
    write(os.path.join(folder, "EnemyRobot.json"), enemy)
