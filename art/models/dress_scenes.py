#!/usr/bin/env python3
"""Puts the models into the scene and template files (and the look of each mission), in place of the
primitive shapes:

    python3 art/models/dress_scenes.py

Safe to run again: a renderer that already draws a model is left as it is and added objects are
found by name. The structure the game's components address is kept: no object is removed, renamed
or moved in its parent's list; added objects go at the end of a list; colliders are not touched. An
object whose box collider takes its size from the object's scale keeps that scale, and its model is
drawn by an added child that undoes the scale.
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import jsonfmt  # noqa: E402
from animations import BIRD_LIFT, TANK_BARREL  # noqa: E402
from characters import BIRD_PARTS, BIRD_RIG, ENEMY_RIG, ROBOT_PARTS, ROBOT_RIGS, TANK_PARTS, TANK_RIG  # noqa: E402
from missions import marker_size, node_name, size_name  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.dirname(HERE)), "assets")
SCALE_BOUND = ("BoxCollider", "SphereCollider", "CapsuleCollider")

# The look of each mission: sun, sky, ambient, fog. Missions 1 and 2 share their ground but not the hour.
ENVIRONMENTS = {
    1: dict(sunDirection=[0.5, -0.55, 0.65], sunColor=[1, 0.93, 0.8, 1], sunIntensity=1.1,
            skyTop=[0.35, 0.6, 0.92, 1], skyHorizon=[0.8, 0.88, 0.95, 1], groundColor=[0.35, 0.45, 0.25, 1],
            ambientIntensity=0.55, fogStart=70, fogEnd=380),
    2: dict(sunDirection=[-0.8, -0.3, 0.5], sunColor=[1, 0.7, 0.45, 1], sunIntensity=1.0,
            skyTop=[0.3, 0.35, 0.65, 1], skyHorizon=[0.98, 0.68, 0.45, 1], groundColor=[0.35, 0.3, 0.25, 1],
            ambientIntensity=0.45, fogStart=60, fogEnd=340),
    3: dict(sunDirection=[0.2, -0.95, 0.25], sunColor=[1, 0.97, 0.88, 1], sunIntensity=1.25,
            skyTop=[0.3, 0.55, 0.9, 1], skyHorizon=[0.95, 0.88, 0.75, 1], groundColor=[0.7, 0.55, 0.35, 1],
            ambientIntensity=0.6, fogStart=80, fogEnd=420),
    4: dict(sunDirection=[-0.45, -0.7, 0.55], sunColor=[1, 0.9, 0.78, 1], sunIntensity=1.05,
            skyTop=[0.4, 0.58, 0.85, 1], skyHorizon=[0.82, 0.85, 0.88, 1], groundColor=[0.4, 0.4, 0.42, 1],
            ambientIntensity=0.5, fogStart=60, fogEnd=360),
    5: dict(sunDirection=[0.3, -0.85, 0.4], sunColor=[0.9, 0.94, 1.0, 1], sunIntensity=0.7,
            skyTop=[0.62, 0.7, 0.8, 1], skyHorizon=[0.85, 0.88, 0.92, 1], groundColor=[0.8, 0.84, 0.9, 1],
            ambientIntensity=0.75, fogStart=30, fogEnd=230),
    6: dict(sunDirection=[0.85, -0.25, -0.45], sunColor=[1, 0.6, 0.35, 1], sunIntensity=1.0,
            skyTop=[0.25, 0.22, 0.45, 1], skyHorizon=[1.0, 0.55, 0.35, 1], groundColor=[0.35, 0.28, 0.25, 1],
            ambientIntensity=0.45, fogStart=50, fogEnd=320),
    # Mission 7: a misty forest at dawn, the sun low and golden through the haze (mission 1 is midday).
    7: dict(sunDirection=[-0.55, -0.35, 0.6], sunColor=[1, 0.78, 0.55, 1], sunIntensity=0.95,
            skyTop=[0.45, 0.58, 0.7, 1], skyHorizon=[0.92, 0.8, 0.62, 1], groundColor=[0.22, 0.3, 0.18, 1],
            ambientIntensity=0.5, fogColor=[0.8, 0.76, 0.64, 1], fogStart=20, fogEnd=190),
    8: dict(sunDirection=[0.4, -0.6, -0.7], sunColor=[1, 0.5, 0.3, 1], sunIntensity=0.85,
            skyTop=[0.12, 0.05, 0.07, 1], skyHorizon=[0.6, 0.22, 0.1, 1], groundColor=[0.4, 0.15, 0.08, 1],
            ambientIntensity=0.6, fogStart=40, fogEnd=300),
    9: dict(sunDirection=[-0.6, -0.55, -0.55], sunColor=[1, 0.88, 0.7, 1], sunIntensity=1.15,
            skyTop=[0.2, 0.55, 0.9, 1], skyHorizon=[0.75, 0.9, 0.98, 1], groundColor=[0.75, 0.68, 0.5, 1],
            ambientIntensity=0.6, fogStart=80, fogEnd=420),
    10: dict(sunDirection=[0.3, -0.8, 0.5], sunColor=[0.7, 0.75, 1.0, 1], sunIntensity=0.75,
             skyTop=[0.05, 0.04, 0.16, 1], skyHorizon=[0.38, 0.2, 0.5, 1], groundColor=[0.3, 0.22, 0.4, 1],
             ambientIntensity=0.7, fogStart=50, fogEnd=320),
}
# The endless run's causeway: late afternoon over the sea, the sun low ahead of the camera.
ENDLESS_ENVIRONMENT = dict(sunDirection=[-0.3, -0.5, -0.8], sunColor=[1, 0.84, 0.62, 1], sunIntensity=1.05,
                           skyTop=[0.26, 0.48, 0.85, 1], skyHorizon=[1.0, 0.8, 0.6, 1],
                           groundColor=[0.33, 0.4, 0.3, 1], ambientIntensity=0.55, fogStart=90, fogEnd=460)
MENU_ENVIRONMENT = dict(sunDirection=[-0.4, -0.75, 0.55], sunColor=[1, 0.95, 0.88, 1], sunIntensity=1.1,
                        skyTop=[0.16, 0.22, 0.38, 1], skyHorizon=[0.55, 0.62, 0.75, 1],
                        groundColor=[0.3, 0.3, 0.34, 1], ambientIntensity=0.6, fogStart=30, fogEnd=160)


def load(rel):
    with open(os.path.join(ASSETS, rel)) as f:
        return json.load(f)


def save(rel, doc):
    path = os.path.join(ASSETS, rel)
    with open(path) as f:
        text = f.read()
    with open(path, "w") as f:
        f.write(jsonfmt.rewrite(text, doc))


def comp(obj, kind):
    for c in obj.get("components", []):
        if c["type"] == kind:
            return c
    return None


def child(obj, name):
    for c in obj.get("children", []):
        if c.get("name") == name:
            return c
    raise KeyError("%s has no child %s" % (obj.get("name"), name))


def find(obj, path):
    for part in path.split("/"):
        obj = child(obj, part)
    return obj


def renderer(model, node):
    return {"type": "MeshRenderer", "model": "asset:models/%s" % model, "node": node}


def drop_renderer(obj):
    obj["components"] = [c for c in obj.get("components", []) if c["type"] != "MeshRenderer"]
    if not obj["components"]:
        del obj["components"]


def ensure_child(obj, name, **fields):
    """The child called `name`, added at the end of the list when missing."""
    for c in obj.get("children", []):
        if c.get("name") == name:
            c.update(fields)
            return c
    c = {"name": name}
    c.update(fields)
    obj.setdefault("children", []).append(c)
    return c


def scale_bound(obj):
    return any(comp(obj, k) for k in SCALE_BOUND)


def set_model(obj, model, node, scale=None):
    """Draws `node` of `model` at `obj` in place of its primitive. The object's own scale goes unless a
    collider depends on it; then an added child "Model" undoes the scale and draws."""
    if scale_bound(obj):
        drop_renderer(obj)
        s = obj.get("scale", [1, 1, 1])
        holder = ensure_child(obj, "Model", scale=[round(1.0 / v, 6) for v in s])
        holder["components"] = [renderer(model, node)]
        return holder
    r = comp(obj, "MeshRenderer")
    if r is not None and r.get("model") == "asset:models/%s" % model and r.get("node") == node:
        return obj  # dressed already; a scale set since (by hand) is someone's choice
    if r is None:
        obj.setdefault("components", []).insert(0, renderer(model, node))
    else:
        for k in ("shape", "material"):
            r.pop(k, None)
        r["model"] = "asset:models/%s" % model
        r["node"] = node
    if scale is None:
        obj.pop("scale", None)
    else:
        obj["scale"] = scale
    return obj


def part(name, position, model, node, rotation=None):
    o = {"name": name, "position": [round(v, 4) for v in position]}
    if rotation:
        o["rotation"] = rotation
    o["components"] = [renderer(model, node)]
    return o


def robot_parts(n, barrels=()):
    rig = ROBOT_RIGS[n]
    out = [part(p, rig[p], "robot%d.glb" % n, p) for p in ROBOT_PARTS]
    for i, b in enumerate(barrels):
        out.append(part("Barrel%d" % i, b, "robot%d.glb" % n, "Barrel"))
    return out


def switch(obj, variants):
    """Gives `obj` one child per robot (Robot1..Robot3, each with `variants(n)` as its children) and the
    switch that shows the selected robot's."""
    names = []
    for n in (1, 2, 3):
        v = ensure_child(obj, "Robot%d" % n)
        v["children"] = variants(n)
        names.append(v["name"])
    return names


def add_switch(obj, path_prefix, names):
    comps = [c for c in obj.get("components", []) if c["type"] != "PreferenceSwitch"]
    comps.append({"type": "PreferenceSwitch", "key": "SelectedBus",
                  "options": ["%s/%s" % (path_prefix, n) for n in names]})
    obj["components"] = comps


def skinned(obj, path, model, node, position=None):
    """The form object's part `obj` drawn in the selected robot's colours (node `node` + robot number)."""
    drop_renderer(obj)
    obj.pop("scale", None)
    if position is not None:
        obj["position"] = list(position)
    names = switch(obj, lambda n: [part(node, (0, 0, 0), model, node + str(n))])
    add_switch(obj, path, names)


def add_env(obj, values):
    comps = [c for c in obj.get("components", []) if c["type"] != "Environment"]
    e = {"type": "Environment"}
    e.update(values)
    comps.append(e)
    obj["components"] = comps


def transformation_variant(n, vehicle):
    kids = robot_parts(n)
    if vehicle == "tank":
        kids += [part(p, TANK_RIG[p], "tank.glb", p + str(n)) for p in TANK_PARTS]
        kids.append(part("Barrel", TANK_BARREL, "tank.glb", "Barrel"))
    else:
        kids += [part(p, (BIRD_RIG[p][0], BIRD_RIG[p][1] + BIRD_LIFT, BIRD_RIG[p][2]), "bird.glb", p + str(n))
                 for p in BIRD_PARTS]
    return kids


def dress_transformation(obj, path, vehicle, controller=None):
    drop_renderer(obj)
    obj.pop("scale", None)
    names = switch(obj, lambda n: transformation_variant(n, vehicle))
    add_switch(obj, path, names)
    if controller:
        a = comp(obj, "Animator")
        if a is None:
            obj.setdefault("components", []).insert(0, {"type": "Animator", "controller": controller})
        else:
            a["controller"] = controller


def dress_player(scene):
    player = next(o for o in scene["objects"] if o["name"] == "Player")
    robot = child(player, "RoboPlayer")
    for name in ("Head", "Torso", "Hips", "LegLeft", "LegRight", "ArmLeft", "ArmRight", "Visor"):
        drop_renderer(child(robot, name))
    body = ensure_child(robot, "Body")
    names = switch(body, lambda n: robot_parts(n))
    add_switch(body, "Player/RoboPlayer/Body", names)
    apply_edits(robot, [("model", "Gun/Barrel0/Mesh", "robot1.glb", "Barrel"),
                        ("model", "Gun/Barrel1/Mesh", "robot1.glb", "Barrel"), ("model", "Wreck/Hull", "wreck.glb", "Scrap")])

    tank = child(player, "TankPlayer")
    for name in ("Turret", "Hull", "TrackLeft", "TrackRight"):
        skinned(child(tank, name), "Player/TankPlayer/" + name, "tank.glb", name, TANK_RIG[name])
    apply_edits(tank, [("model", "Gun/Barrel0/Mesh", "tank.glb", "Barrel"), ("model", "Wreck/Hull", "wreck.glb", "Scrap")])

    bird = child(player, "BirdPlayer")
    drop_renderer(bird)
    skinned(child(bird, "Body"), "Player/BirdPlayer/Body", "bird.glb", "Body", (0, BIRD_LIFT, 0))
    wings = child(bird, "Wings")
    drop_renderer(wings)
    wings.pop("scale", None)
    wings["position"] = [0, BIRD_LIFT, 0]
    names = switch(wings, lambda n: [part(p, BIRD_RIG[p], "bird.glb", p + str(n)) for p in ("WingLeft", "WingRight")])
    add_switch(wings, "Player/BirdPlayer/Wings", names)
    apply_edits(bird, [("model", "Wreck", "wreck.glb", "Scrap"), ("model", "Gun/Barrel0/Mesh", "bird.glb", "Barrel"),
                       ("model", "Gun/Barrel1/Mesh", "bird.glb", "Barrel")])

    for name, vehicle in (("RobotToTank", "tank"), ("RobotToBird", "bird"), ("TankToRobot", "tank"),
                          ("BirdToRobot", "bird")):
        dress_transformation(child(player, name), "Player/" + name, vehicle)


def dress_intro(scene):
    intro = next(o for o in scene["objects"] if o["name"] == "Intro")
    for n in (1, 2, 3):
        s = child(intro, "Showcase%d" % n)
        drop_renderer(s)
        s["children"] = robot_parts(n, barrels=((0.3, 1.3, 0.65), (-0.3, 1.3, 0.65)))


def dress_mission_boxes(root, n, model):
    """Ground, walls, cliffs, finish and ponds below `root` get the mission's models."""
    def walk(o, parent_y=0.0):
        name = o.get("name", "")
        tag = o.get("tag", "")
        kids = o.get("children", [])
        sc = tuple(o.get("scale", [1, 1, 1]))
        y = o.get("position", [0, 0, 0])[1]
        if (name in ("Ground", "Floor")) and comp(o, "MeshRenderer"):
            set_model(o, model, node_name("Ground", sc, y))
        elif (name.startswith("Rim") or name.startswith("Wall")) and comp(o, "MeshRenderer") and scale_bound(o):
            set_model(o, model, node_name("Wall", sc, y))
        elif name.startswith("Water") and comp(o, "MeshRenderer"):
            holder = ensure_child(o, "Shore", scale=[round(1.0 / v, 6) for v in sc])
            holder["components"] = [renderer(model, node_name("Shore", sc, y))]
        elif kids and kids[0].get("name") == "Marker" and comp(kids[0], "MeshRenderer"):
            msc = marker_size(kids[0])
            kind = None
            if tag == "Fail" or name.startswith("Cliff"):
                kind = "Rock"
            elif tag == "Finish" or name == "Finish":
                kind = "Gate"
            elif name == "LandingPad":
                kind = "Deck"
            if kind:
                set_model(kids[0], model, node_name(kind, msc, y))
        for k in kids:
            if k.get("name") != "Marker":
                walk(k, y)
    walk(root)


def dress_gameplay():
    scene = load("scenes/Gameplay.json")
    dress_player(scene)
    dress_intro(scene)
    objs = scene["objects"]
    env = next(o for o in objs if o["name"] == "Environment")
    zones = next(o for o in objs if o["name"] == "Zones")
    dress_mission_boxes(env, 1, "mission1.glb")
    dress_mission_boxes(zones, 1, "mission1.glb")
    scenery = next(o for o in objs if o["name"] == "Scenery")
    apply_edits(find(scenery, "CycleRoute/Cyclist"),
                [("model", "Frame", "cyclist.glb", "Frame"), ("model", "Rider", "cyclist.glb", "Rider"),
                 ("model", "Front/Tyre", "cyclist.glb", "Wheel"), ("model", "Back/Tyre", "cyclist.glb", "Wheel")])
    # Missions 1 and 2 play on the scene's own ground: their backdrop and light wake with the mission,
    # like the later missions' layouts.
    dressing = None
    for o in objs:
        if o["name"] == "MissionDressing":
            dressing = o
    if dressing is None:
        dressing = {"name": "MissionDressing"}
        idx = next(i for i, o in enumerate(objs) if o["name"] == "Missions")
        objs.insert(idx + 1, dressing)
    dressing["components"] = [{"type": "MissionLayouts", "firstMission": 1,
                               "layouts": ["MissionDressing/Mission1", "MissionDressing/Mission2"]}]
    kids = []
    for n in (1, 2):
        k = {"name": "Mission%d" % n, "active": False,
             "components": [{"type": "Environment"}, renderer("mission1.glb", "Backdrop")]}
        k["components"][0].update(ENVIRONMENTS[n])
        kids.append(k)
    dressing["children"] = kids
    missions = next(o for o in objs if o["name"] == "Missions")
    for inst in missions["children"]:
        n = int(inst["template"][len("Mission"):])
        for c in inst.get("children", []):
            dress_mission_boxes({"children": [c]}, n, "mission%d.glb" % n)
    save("scenes/Gameplay.json", scene)


def dress_missions():
    for n in range(3, 11):
        rel = "templates/Mission%d.json" % n
        t = load(rel)
        model = "mission%d.glb" % n
        dress_mission_boxes(t, n, model)
        s = ensure_child(t, "Scenery")
        s["components"] = [renderer(model, "Backdrop")]
        add_env(t, ENVIRONMENTS[n])
        save(rel, t)


def upper_relative(node):
    """An enemy robot's upper-body part: its rig pivot, relative to the "Upper" object it rides on."""
    return lambda doc: [ENEMY_RIG[node][0], round(ENEMY_RIG[node][1] - child(doc, "Upper")["position"][1], 4),
                        ENEMY_RIG[node][2]]


# The templates' edits, file by file, in order. Each is (what, path below the file's root, arguments):
#   "model" path FILE NODE [SCALE]  draw NODE of FILE in place of the object's primitive (set_model)
#   "drop"  path                    stop drawing: a neighbour's model covers this part now
#   "at"    path POSITION           move the object (a position, or a function of the file's document)
#   "unturn" path                   clear its rotation (the model is built the way the object faces)
#   "add"   path CHILD FILE NODE    an added child that draws NODE
TEMPLATE_EDITS = {
    "templates/EnemyRobot.json":
        [e for side, node in (("Left", "LegLeft"), ("Right", "LegRight"))
         for e in (("at", "Legs/" + side, list(ENEMY_RIG[node])), ("model", "Legs/" + side, "enemy_robot.glb", node))] +
        [e for node in ("Torso", "Head", "ArmLeft", "ArmRight")
         for e in (("at", "Upper/" + node, upper_relative(node)), ("model", "Upper/" + node, "enemy_robot.glb", node))] +
        [("model", "Gun/Barrel/Mesh", "enemy_robot.glb", "Barrel")],
    "templates/EnemyVehicle.json":
        [("at", "Hull", [0, 0, 0]), ("model", "Hull", "enemy_vehicle.glb", "Body"), ("drop", "Cabin")] +
        [e for w in ("WheelsFront", "WheelsBack") for e in (("unturn", w), ("model", w, "enemy_vehicle.glb", "Axle"))] +
        [("model", "Gun/Barrel/Mesh", "enemy_vehicle.glb", "Barrel"), ("add", "Gun", "Mount", "enemy_vehicle.glb", "GunMount")],
    "templates/TrafficRoute.json":
        [("model", "Car/Body", "car.glb", "Body"), ("drop", "Car/Body/Cabin")] +
        [e for i in range(1, 5) for e in (("unturn", "Car/Wheel%d/Tyre" % i), ("model", "Car/Wheel%d/Tyre" % i, "car.glb", "Wheel"))],
    "templates/TrafficDebris.json":
        [("model", name, "wreck.glb", node) for name, node in (("Shell", "Shell"), ("Door", "Door"), ("Bonnet", "Bonnet"),
                                                               ("Wheel", "Tyre"), ("Seat", "Seat"))],
    "templates/EnemyDebris.json":
        [("model", "Plate", "wreck.glb", "Plate"), ("model", "Chunk1", "wreck.glb", "Chunk", [0.55, 0.55, 0.55]),
         ("model", "Chunk2", "wreck.glb", "Chunk", [0.5, 0.45, 0.5])],
    "templates/LampPost.json":
        [("at", "Pole", [0, 0, 0]), ("model", "Pole", "lamp_post.glb", "Post"), ("drop", "Arm"),
         ("model", "Light", "lamp_post.glb", "Lamp")],
    "templates/NitroVolume.json": [("model", "Strip", "nitro_pad.glb", "Pad"), ("drop", "Arrow")],
    "templates/Fireworks.json":
        [("model", p, "fireworks.glb", "Post") for p in ("PostLeft", "PostRight")] +
        [("model", "Banner", "fireworks.glb", "Banner")] +
        [e for i in (1, 2, 3) for e in (("model", "Rocket%d" % i, "fireworks.glb", "Rocket"),
                                        ("model", "Rocket%d/Trail" % i, "fireworks.glb", "Stick"))],
}


def apply_edits(doc, edits):
    """Applies a list of edits (see TEMPLATE_EDITS) to a scene's object or a template's root."""
    for what, path, *args in edits:
        o = find(doc, path) if path else doc
        if what == "model":
            set_model(o, args[0], args[1], *args[2:])
        elif what == "drop":
            drop_renderer(o)
        elif what == "at":
            o["position"] = list(args[0](doc) if callable(args[0]) else args[0])
        elif what == "unturn":
            o.pop("rotation", None)
        elif what == "add":
            ensure_child(o, args[0])["components"] = [renderer(args[1], args[2])]
        else:
            raise ValueError("unknown edit '%s' of %s" % (what, path))


def dress_templates():
    for rel, edits in TEMPLATE_EDITS.items():
        t = load(rel)
        apply_edits(t, edits)
        save(rel, t)


def dress_menu():
    scene = load("scenes/MBL.json")
    room = next(o for o in scene["objects"] if o["name"] == "Showroom")
    stage = child(room, "Stage")
    set_model(stage, "showroom.glb", "Stage")
    ensure_child(room, "Backdrop")["components"] = [renderer("showroom.glb", "Backdrop")]
    add_env(room, MENU_ENVIRONMENT)
    robots = child(room, "Robots")
    for n in (1, 2, 3):
        bus = child(robots, "Bus%d" % n)
        bus["position"] = [0, 0, 0]
        bus["rotation"] = [0, 180, 0]  # facing the menu's camera
        drop_renderer(bus)
        # The showcase robot is the robot itself now, part by part (nothing addresses its old
        # capsule's head and gun).
        bus["children"] = robot_parts(n, barrels=((0.3, 1.3, 0.65), (-0.3, 1.3, 0.65)))
    add_switch(robots, "Showroom/Robots", ["Bus1", "Bus2", "Bus3"])
    show = child(room, "Transformation")
    # Beside the robot on display, turned toward the camera and large enough to follow the change.
    show["position"], show["rotation"], show["scale"] = [3.0, 0, 1.5], [0, 200, 0], [0.8, 0.8, 0.8]
    for name, vehicle in (("RobotToBird", "bird"), ("BirdToRobot", "bird"), ("RobotToTank", "tank"),
                          ("TankToRobot", "tank")):
        o = child(show, name)
        o["position"] = [0, 0, 0]
        dress_transformation(o, "Showroom/Transformation/" + name, vehicle,
                             "asset:animators/Showcase%s.json" % name)
    save("scenes/MBL.json", scene)


def dress_endless():
    """The endless run's tiles: the road, its markings and verges, the rims of its ponds and the sea's
    islands drawn by the endless model; the road keeps its textured material."""
    for name in ("EndlessTileStart", "EndlessTilePond", "EndlessTileLake"):
        rel = "templates/%s.json" % name
        t = load(rel)
        for o in t["children"]:
            n, tag = o.get("name", ""), o.get("tag", "")
            sc = tuple(o.get("scale", [1, 1, 1]))
            r = comp(o, "MeshRenderer")
            if r is not None and "model" in r or any(c.get("name") == "Model" for c in o.get("children", [])):
                continue  # dressed already: its scale is gone, and with it the size its node is named by
            if n == "Road":
                holder = set_model(o, "endless.glb", size_name("Road", sc))
                holder["components"][0]["material"] = "asset:materials/Road.json"
            elif n == "CentreLine":
                set_model(o, "endless.glb", "RoadMarks")
            elif n.startswith("Verge"):
                set_model(o, "endless.glb", size_name("Verge", sc))
                if n == "VergeRight":
                    o["rotation"] = [0, 180, 0]  # the same verge, its bank toward the sea on this side
            elif tag == "Water" and comp(o, "MeshRenderer"):
                holder = ensure_child(o, "Shore", scale=[round(1.0 / v, 6) for v in sc])
                holder["components"] = [renderer("endless.glb", size_name("Shore", sc))]
        ensure_child(t, "Scenery")["components"] = [renderer("endless.glb", "Islets")]
        save(rel, t)
    # The run has its own light, on the track that wakes when the run begins; the missions' layouts
    # (their scenery, light and enemies) sleep through it like the scene's own mission ground.
    scene = load("scenes/Gameplay.json")
    run = next(o for o in scene["objects"] if o["name"] == "Endless")
    script = comp(run, "EndlessRunScript")
    for name in ("Missions", "MissionDressing"):
        if name not in script["missionOnly"]:
            script["missionOnly"].append(name)
    add_env(child(run, "Track"), ENDLESS_ENVIRONMENT)
    save("scenes/Gameplay.json", scene)


def main():
    dress_gameplay()
    dress_missions()
    dress_templates()
    dress_menu()
    dress_endless()


if __name__ == "__main__":
    main()
