"""Scenery of the endless run: the causeway its tiles lay over the sea. One model serves the three
tiles (assets/templates/EndlessTile*.json): the road and its markings, the grass verges with their
trees and the stone bank down to the sea, and the stone rims of the ponds and lakes on the road.

Sizes come from the tile files, as the missions' do, so a node always covers the box it dresses:
"Road_620.5x1x30" is drawn around the road box's centre, "Verge_..." around a verge's (the right-hand
verge is the same node turned round), "Shore_WxHxD" around a pond's water box.
"""
import json
import math
import random

from glb import Mesh, Model
from missions import marker_size, shore, size_name
from parts import boulder, palette, tree

PALETTE = palette(
    # Asphalt is white here: the road's renderer tints it and lays the road texture on it.
    asphalt={"color": (1.0, 1.0, 1.0), "rough": 0.9, "uv": 4.0},
    kerb={"color": (0.72, 0.72, 0.7), "rough": 0.85},
    paint_white={"color": (0.95, 0.95, 0.9), "rough": 0.7},
    paint_yellow={"color": (0.98, 0.78, 0.15), "rough": 0.7},
    grass={"color": (0.3, 0.56, 0.22), "rough": 0.9},
    patch={"color": (0.4, 0.64, 0.26), "rough": 0.9},
    leaf={"color": (0.2, 0.48, 0.2), "rough": 0.85},
    trunk={"color": (0.42, 0.28, 0.16), "rough": 0.9},
    rock={"color": (0.52, 0.5, 0.47), "rough": 0.9},
    rock_top={"color": (0.36, 0.58, 0.26), "rough": 0.9},
    post={"color": (0.9, 0.9, 0.88), "rough": 0.6},
    stripe={"color": (0.85, 0.15, 0.1), "rough": 0.6},
)

SEA_TOP = -10.0  # the sea's surface (the Sea box of the gameplay scene)


def load(path):
    with open(path) as f:
        return json.load(f)


def tile_boxes(assets):
    """(kind, size, centre) of the boxes the three tiles dress, each size once."""
    out = {}
    for name in ("EndlessTileStart", "EndlessTilePond", "EndlessTileLake"):
        for o in load(assets + "/templates/%s.json" % name).get("children", []):
            n, tag = o.get("name", ""), o.get("tag", "")
            size, pos = tuple(o.get("scale", [1, 1, 1])), tuple(o.get("position", [0, 0, 0]))
            kind = "Road" if n == "Road" else "Verge" if n.startswith("Verge") else "Shore" if tag == "Water" else None
            if kind:
                # Once dressed, a verge has lost its scale to the model; its node's name still holds the size.
                size = marker_size(o) if any(c.get("node", "").startswith(kind + "_")
                                             for c in o.get("components", [])) else size
                out.setdefault(size_name(kind, size), (kind, size, pos))
    return out


def road(size):
    """The asphalt: its top and the sides down to the box's bottom, with texture coordinates."""
    m = Mesh(floor=-size[1] / 2)
    m.box((0, 0, 0), size, "asphalt")
    return m


def marks(length, width):
    """Lines and kerbs on the road, around the centre line's object (just above the road's top)."""
    m = Mesh()
    hl, hw = length / 2, width / 2
    dash, gap = 3.0, 6.0
    x = -hl + gap / 2
    while x + dash < hl:
        m.quad_face((x + dash / 2, 0.0, 0), (dash / 2, 0, 0), (0, 0, 0.12), "paint_white")
        x += dash + gap
    for side in (-1, 1):
        m.quad_face((0, 0.0, side * (hw - 1.2)), (hl, 0, 0), (0, 0, 0.1), "paint_yellow")
        m.box((0, 0.06, side * (hw - 0.2)), (length, 0.14, 0.4), "kerb")
    return m


def verge(size, rng):
    """A grass verge (the box's centre at the origin) with trees along its outer half and a stone bank
    from its outer edge down into the sea, the road on its -z side."""
    sx, sy, sz = size
    top = sy / 2
    m = Mesh(floor=-sy / 2)
    m.box((0, 0, 0), size, "grass")
    hl = sx / 2
    for _ in range(int(sx / 14)):
        m.disc((rng.uniform(-hl + 3, hl - 3), top + 0.01, rng.uniform(-sz / 2 + 2, sz / 2 - 1.5)),
               rng.uniform(1.0, 2.4), rng.choice((5, 6, 7)), "patch", phase=rng.random())
    # The bank: a slope of stone from the verge's edge to below the sea, and boulders at its foot.
    edge = sz / 2
    drop = SEA_TOP - 0.5 - (-0.45)  # from the verge's centre height (-0.45 in the tile) to under the sea
    m.poly([(-hl, top, edge), (hl, top, edge), (hl, drop, edge + 7), (-hl, drop, edge + 7)], "rock",
           inside=(0, drop, edge))
    x = -hl + rng.uniform(2, 8)
    while x < hl - 2:
        c = (x, drop + rng.uniform(0.3, 1.2), edge + rng.uniform(5.5, 8.5))
        boulder(m, c, (rng.uniform(1.5, 3.5), rng.uniform(1.2, 2.5), rng.uniform(1.4, 3.0)), rng)
        x += rng.uniform(6, 16)
    # Trees and bushes on the outer half (the lamp posts stand on the inner half, by the road).
    x = -hl + rng.uniform(2, 10)
    while x < hl - 3:
        z = rng.uniform(0.5, sz / 2 - 1.5)
        if rng.random() < 0.7:
            tree(m, x, z, rng, "leafy", y=top)
        else:
            m.sphere((x, top + 0.5, z), 1.1, "leaf", rings=3, sides=6, scale=(1.3, 0.7, 1.0))
        x += rng.uniform(9, 22)
    # Marker posts at the verge's inner edge, striped, every 50 m.
    for k in range(int(sx / 50) + 1):
        px = -hl + 5 + k * 50
        if px > hl - 1:
            break
        m.box((px, top + 0.5, -sz / 2 + 0.6), (0.16, 1.0, 0.16), "post")
        m.box((px, top + 0.85, -sz / 2 + 0.6), (0.18, 0.14, 0.18), "stripe")
    return m


def islets(rng, half_length):
    """A few rocky islands out in the sea beyond the left-hand verge (the node is drawn by each tile's
    scenery object, which stands at the tile's centre on the road's top)."""
    m = Mesh(floor=SEA_TOP - 1)
    for _ in range(4):
        x = rng.uniform(-half_length, half_length)
        z = rng.choice((-1, 1)) * rng.uniform(70, 150)
        r, h = rng.uniform(8, 18), rng.uniform(5, 14)
        m.prism((x, SEA_TOP + h * 0.35 - 1, z), r, h * 0.7 + 2, 7, "rock", top_radius=r * 0.6, phase=rng.random())
        m.prism((x, SEA_TOP + h * 0.7 + 0.2, z), r * 0.6, 0.4, 7, "rock_top", phase=rng.random())
        for _ in range(rng.randrange(1, 4)):
            a, d = rng.uniform(0, 2 * math.pi), rng.uniform(0, r * 0.4)
            tree(m, x + d * math.cos(a), z + d * math.sin(a), rng, "leafy", y=SEA_TOP + h * 0.7 + 0.4)
    return m


def build(out, assets):
    rng = random.Random(2024)
    model = Model(PALETTE)
    length = 620.5
    for name, (kind, size, pos) in sorted(tile_boxes(assets).items()):
        if kind == "Road":
            length = size[0]
            model.node(name, road(size))
            model.node("RoadMarks", marks(size[0], size[2]))
        elif kind == "Verge":
            model.node(name, verge(size, rng))
        elif kind == "Shore":
            model.node(name, shore(size, rng))
    model.node("Islets", islets(rng, length / 2))
    return {"endless.glb": model.write(out + "/endless.glb")}
