"""Parts and paints that every model set shares: the robots, the traffic, the missions' scenery and
the endless run's causeway are built from these, so a wheel, a boulder or the dark metal look the
same wherever they appear."""
import math

from glb import Mesh

# Paints used by more than one model set; each set's palette adds its own to these.
MATERIALS = {
    "metal_dark": {"color": (0.13, 0.14, 0.16), "rough": 0.45, "metal": 0.6},
    "metal": {"color": (0.52, 0.55, 0.58), "rough": 0.4, "metal": 0.7},
    "chrome": {"color": (0.75, 0.76, 0.78), "rough": 0.25, "metal": 0.9},
    "rubber": {"color": (0.07, 0.07, 0.08), "rough": 0.95},
    "char": {"color": (0.09, 0.08, 0.08), "rough": 1.0},
    "rust": {"color": (0.38, 0.18, 0.09), "rough": 1.0},
    "pole": {"color": (0.28, 0.3, 0.33), "rough": 0.5, "metal": 0.6},
    "glow_cyan": {"color": (0.35, 0.95, 1.0), "emissive": (0.3, 0.9, 1.0), "rough": 0.3},
    "glow_amber": {"color": (1.0, 0.7, 0.2), "emissive": (1.0, 0.6, 0.12), "rough": 0.3},
    "glow_red": {"color": (1.0, 0.15, 0.1), "emissive": (1.0, 0.1, 0.05), "rough": 0.3},
    "glow_white": {"color": (1.0, 0.95, 0.85), "emissive": (1.0, 0.92, 0.75)},
    "water_edge": {"color": (0.75, 0.72, 0.62), "rough": 0.9},
    "sea": {"color": (0.1, 0.32, 0.48), "rough": 0.15, "metal": 0.2},
}


def palette(**own):
    """The shared paints with a set's own added (or replacing a shared one of the same name)."""
    p = dict(MATERIALS)
    p.update(own)
    return p


def mirror(mesh):
    """The part for the other side: x mirrored, faces kept looking out."""
    return mesh.transformed(scale=(-1, 1, 1))


def pair(m, x, y, z, size, mat, **kw):
    """Two boxes placed symmetrically about x = 0 (lights, vents, rails)."""
    for sx in (-x, x):
        m.box((sx, y, z), size, mat, **kw)


def wheel(m, centre, radius, width, sides, hub_radius, hub_width, hub_sides=None, rot=None, tyre="rubber",
          hub="chrome"):
    """A tyre with its hub, axle along y unless turned by `rot` ((0, 0, 90) lays it along x)."""
    m.prism(centre, radius, width, sides, tyre, rot=rot)
    m.prism(centre, hub_radius, hub_width, hub_sides or sides, hub, rot=rot)
    return m


def boulder(m, centre, size, rng, mat="rock"):
    """A faceted stone narrowing upward, turned at random about y."""
    m.box(centre, size, mat, rot=(0, rng.uniform(0, 90), 0), taper=(0.6, 0.6))


def barrel(length=1.05, radius=0.07, back=0.45):
    """A gun barrel along +z from z = -back, drawn around the barrel object's origin."""
    m = Mesh()
    front = length - back
    m.box((0, 0, -back + 0.15), (radius * 3.2, radius * 3.2, 0.3), "metal_dark")
    m.prism((0, 0, (front - back + 0.3) / 2), radius, length - 0.3, 6, "metal", rot=(90, 0, 0))
    m.prism((0, 0, front - 0.06), radius * 1.45, 0.12, 6, "metal_dark", rot=(90, 0, 0))
    return m


def tree(m, x, z, rng, kind, y=0.0):
    """A tree standing at (x, y, z) in a landscape's style: "pine" (snow, forest; `snowy` tops on the
    second tier), "palm", "cactus" or the round "leafy" one of parks and verges."""
    s = rng.uniform(0.8, 1.4)
    if kind in ("pine", "snowy"):
        m.prism((x, y + 0.8 * s, z), 0.3 * s, 1.6 * s, 4, "trunk")
        for k, (r, h) in enumerate(((2.4, 3.4), (1.7, 3.0))):
            m.prism((x, y + (2.6 + k * 2.2) * s, z), r * s, h * s, 6,
                    "rock_top" if (kind == "snowy" and k == 1) else "leaf", top_radius=0.0, phase=rng.random())
    elif kind == "palm":
        h = rng.uniform(6, 9)
        lean = rng.uniform(-12, 12)
        m.prism((x, y + h / 2, z), 0.22, h, 4, "trunk", top_radius=0.16, rot=(lean, 0, lean * 0.5))
        top = (x + math.sin(math.radians(lean * 0.5)) * -h / 2, y + h, z + math.sin(math.radians(lean)) * h / 2)
        for a in range(0, 360, 72):
            m.box((top[0] + 1.4 * math.sin(math.radians(a)), top[1] - 0.3, top[2] + 1.4 * math.cos(math.radians(a))),
                  (0.8, 0.08, 3.0), "leaf", rot=(20, a, 0), taper=(0.2, 1.0))
    elif kind == "cactus":
        h = rng.uniform(2.5, 4.5)
        m.prism((x, y + h / 2, z), 0.35, h, 5, "leaf")
        m.prism((x + 0.6, y + h * 0.55, z), 0.22, 1.4, 5, "leaf")
    else:
        m.prism((x, y + 1.2 * s, z), 0.3 * s, 2.4 * s, 4, "trunk")
        m.sphere((x, y + 3.6 * s, z), 2.0 * s, "leaf", rings=3, sides=5, scale=(1, 0.9, 1))
