"""Traffic, street furniture and pickups: the car and its wreck, the cyclist, the lamp post, the nitro
pad, the fireworks rack, and the debris pieces. Each node is built around the point where the scene
object that draws it stands, at the size of that object's collider or old primitive."""
import math

from glb import Mesh, Model
from parts import palette, wheel as tyre_and_hub

PALETTE = palette(
    car_red={"color": (0.85, 0.12, 0.1), "rough": 0.35, "metal": 0.3},
    car_blue={"color": (0.12, 0.35, 0.8), "rough": 0.35, "metal": 0.3},
    glass={"color": (0.12, 0.2, 0.28), "rough": 0.1, "metal": 0.5},
    head_light={"color": (1.0, 0.95, 0.8), "emissive": (1.0, 0.92, 0.7)},
    tail_light={"color": (1.0, 0.1, 0.08), "emissive": (0.9, 0.05, 0.03)},
    burnt={"color": (0.22, 0.17, 0.14), "rough": 1.0},
    ember={"color": (1.0, 0.4, 0.1), "emissive": (1.0, 0.35, 0.05)},
    lamp={"color": (1.0, 0.9, 0.6), "emissive": (1.0, 0.85, 0.5)},
    pad={"color": (0.12, 0.13, 0.16), "rough": 0.6},
    nitro={"color": (0.2, 0.85, 1.0), "emissive": (0.15, 0.75, 1.0)},
    nitro_edge={"color": (1.0, 0.55, 0.1), "emissive": (0.9, 0.45, 0.05)},
    banner={"color": (0.95, 0.85, 0.2), "rough": 0.6},
    banner_dark={"color": (0.15, 0.15, 0.18), "rough": 0.6},
    rocket_red={"color": (0.9, 0.15, 0.15), "rough": 0.5},
    rocket_white={"color": (0.95, 0.95, 0.95), "rough": 0.5},
    wood={"color": (0.45, 0.3, 0.17), "rough": 0.9},
    bike={"color": (0.1, 0.7, 0.35), "rough": 0.4, "metal": 0.4},
    skin={"color": (0.85, 0.62, 0.45), "rough": 0.8},
    shirt={"color": (0.95, 0.6, 0.1), "rough": 0.8},
    jeans={"color": (0.18, 0.25, 0.45), "rough": 0.85},
    helmet={"color": (0.95, 0.95, 0.95), "rough": 0.4},
)


def car_body(paint):
    """Car body around the Body object's origin, 1.1 m above the road; 2 m wide and 4.2 m long."""
    m = Mesh()
    m.box((0, -0.28, 0), (1.96, 0.62, 4.16), paint, taper=(0.97, 0.96))
    m.box((0, 0.32, -0.25), (1.64, 0.58, 2.1), paint, taper=(0.86, 0.72))
    m.box((0, 0.33, 0.81), (1.5, 0.42, 0.04), "glass", rot=(-35, 0, 0))
    m.box((0, 0.33, -1.31), (1.5, 0.4, 0.04), "glass", rot=(30, 0, 0))
    m.box((-0.82, 0.32, -0.25), (0.04, 0.36, 1.7), "glass", taper=(1, 0.8))
    m.box((0.82, 0.32, -0.25), (0.04, 0.36, 1.7), "glass", taper=(1, 0.8))
    m.box((0, -0.52, 2.1), (2.0, 0.18, 0.1), "chrome")
    m.box((0, -0.52, -2.1), (2.0, 0.18, 0.1), "chrome")
    for x in (-0.7, 0.7):
        m.box((x, -0.22, 2.09), (0.36, 0.14, 0.04), "head_light")
        m.box((x, -0.22, -2.09), (0.36, 0.12, 0.04), "tail_light")
    for z in (1.4, -1.4):
        for x in (-0.99, 0.99):
            m.box((x, -0.42, z), (0.04, 0.34, 1.0), "rubber")
    return m


def wheel(radius=0.45, width=0.28, sides=10):
    return tyre_and_hub(Mesh(), (0, 0, 0), radius, width, sides, radius * 0.55, width + 0.04, rot=(0, 0, 90))


def wreck_pieces():
    shell = Mesh()
    shell.box((0, -0.15, 0), (1.95, 0.5, 3.9), "burnt", taper=(0.95, 0.9))
    shell.box((0, 0.25, -0.3), (1.5, 0.36, 1.8), "char", taper=(0.8, 0.7), shift=(0.1, 0.1))
    shell.box((0.3, 0.1, 1.2), (0.6, 0.1, 0.6), "rust")
    shell.box((-0.5, 0.44, -0.5), (0.4, 0.08, 0.5), "ember")
    shell.box((0, -0.38, 0), (1.7, 0.1, 3.6), "char")
    door = Mesh()
    door.box((0, 0, 0), (0.1, 0.8, 1.2), "burnt", taper=(1, 0.9))
    door.box((0.04, 0.2, 0), (0.04, 0.3, 0.9), "char")
    bonnet = Mesh()
    bonnet.box((0, 0, 0), (1.8, 0.1, 1.0), "burnt", taper=(0.95, 0.9))
    bonnet.box((0.3, 0.05, 0.1), (0.6, 0.04, 0.4), "rust")
    tyre = tyre_and_hub(Mesh(), (0, 0, 0), 0.45, 0.3, 10, 0.25, 0.32, 8, hub="rust")
    seat = Mesh()
    seat.box((0, -0.15, 0), (0.6, 0.3, 0.6), "char")
    seat.box((0, 0.15, -0.22), (0.6, 0.3, 0.16), "char", rot=(-10, 0, 0))
    plate = Mesh()
    plate.box((0, 0, 0), (1.6, 0.3, 1.4), "burnt", taper=(0.85, 0.8))
    plate.box((0.3, 0.16, -0.2), (0.5, 0.06, 0.4), "ember")
    plate.box((-0.4, 0.16, 0.3), (0.4, 0.08, 0.3), "rust")
    chunk = Mesh()
    chunk.box((0, 0, 0), (1.0, 0.9, 0.8), "char", taper=(0.7, 0.8), shift=(0.1, 0))
    chunk.box((0, 0.3, 0.3), (0.4, 0.3, 0.3), "rust")
    scrap = Mesh()
    scrap.box((0, -0.05, 0), (1.1, 0.4, 1.1), "char", taper=(0.8, 0.75))
    scrap.box((0.2, 0.2, -0.1), (0.5, 0.2, 0.4), "burnt", rot=(10, 30, 15))
    scrap.box((-0.3, 0.15, 0.25), (0.3, 0.15, 0.3), "ember", rot=(0, 20, 0))
    return {"Shell": shell, "Door": door, "Bonnet": bonnet, "Tyre": tyre, "Seat": seat,
            "Plate": plate, "Chunk": chunk, "Scrap": scrap}


def cyclist():
    frame = Mesh()  # around (0, 0.6, 0)
    frame.box((0, 0.0, 0.0), (0.06, 0.06, 1.0), "bike")
    frame.box((0, 0.12, 0.32), (0.06, 0.06, 0.5), "bike", rot=(60, 0, 0))
    frame.box((0, 0.12, -0.25), (0.06, 0.5, 0.06), "bike", rot=(-15, 0, 0))
    frame.box((0, 0.4, -0.3), (0.16, 0.06, 0.3), "rubber")
    frame.box((0, 0.45, 0.45), (0.6, 0.04, 0.04), "chrome")
    frame.box((0, -0.1, 0.6), (0.04, 0.4, 0.04), "chrome")
    frame.box((0, -0.1, -0.6), (0.04, 0.4, 0.04), "chrome")
    rider = Mesh()  # around (0, 1.3, -0.1)
    rider.box((0, -0.1, 0.05), (0.36, 0.5, 0.26), "shirt", rot=(25, 0, 0), taper=(1.1, 1))
    rider.sphere((0, 0.32, 0.2), 0.15, "skin", rings=3, sides=6)
    rider.sphere((0, 0.38, 0.18), 0.17, "helmet", rings=3, sides=6, scale=(1, 0.7, 1.1))
    for x in (-0.12, 0.12):
        rider.box((x, -0.45, 0.15), (0.12, 0.45, 0.14), "jeans", rot=(-30, 0, 0))
        rider.box((x, -0.78, 0.2), (0.1, 0.4, 0.1), "jeans", rot=(10, 0, 0))
        rider.box((x * 1.8, 0.02, 0.38), (0.08, 0.08, 0.42), "skin", rot=(25, 0, 0))
    w = tyre_and_hub(Mesh(), (0, 0, 0), 0.35, 0.05, 12, 0.28, 0.06)  # the Tyre object's frame: axle along its y
    w.prism((0, 0, 0), 0.05, 0.1, 6, "metal_dark")
    return {"Frame": frame, "Rider": rider, "Wheel": w}


def lamp_post():
    post = Mesh()  # the post's ground point
    post.prism((0, 0.2, 0), 0.22, 0.4, 8, "pole")
    post.prism((0, 3.0, 0), 0.1, 5.2, 8, "pole", top_radius=0.07)
    post.box((0, 5.85, 0.55), (0.1, 0.1, 1.2), "pole")
    post.box((0, 5.75, 0.05), (0.08, 0.3, 0.08), "pole", rot=(-40, 0, 0))
    head = Mesh()  # around (0, 5.7, 1.2)
    head.box((0, 0.12, 0), (0.36, 0.16, 0.56), "pole", taper=(0.7, 0.8))
    head.box((0, 0.02, 0), (0.3, 0.06, 0.46), "lamp")
    return {"Post": post, "Lamp": head}


def nitro_pad():
    m = Mesh()  # ground point at the pad's centre; 8 x 12
    m.box((0, 0.03, 0), (7.6, 0.06, 11.6), "pad")
    for x in (-3.7, 3.7):
        m.box((x, 0.07, 0), (0.2, 0.05, 11.6), "nitro_edge")
    for i in range(4):
        z = -4.0 + i * 2.7
        for side in (-1, 1):
            m.box((side * 1.1, 0.08, z), (2.6, 0.04, 0.5), "nitro", rot=(0, -side * 35, 0))
    return {"Pad": m}


def fireworks():
    post = Mesh()  # around the post's middle, 5 m tall
    post.prism((0, 0, 0), 0.18, 5.0, 8, "pole")
    post.prism((0, -2.35, 0), 0.32, 0.3, 8, "banner_dark")
    post.prism((0, 2.6, 0), 0.25, 0.2, 8, "banner")
    banner = Mesh()  # 10.5 x 0.8, checkered
    n = 14
    for i in range(n):
        w = 10.5 / n
        x = -5.25 + w * (i + 0.5)
        for row, y in enumerate((-0.2, 0.2)):
            mat = "banner" if (i + row) % 2 == 0 else "banner_dark"
            banner.box((x, y, 0), (w, 0.4, 0.2), mat)
    rocket = Mesh()
    rocket.prism((0, -0.1, 0), 0.14, 0.6, 6, "rocket_red")
    rocket.prism((0, 0.35, 0), 0.14, 0.3, 6, "rocket_white", top_radius=0.0)
    for a in (0, 120, 240):
        rocket.box((0.16 * math.sin(math.radians(a)), -0.35, 0.16 * math.cos(math.radians(a))),
                   (0.04, 0.2, 0.14), "rocket_white", rot=(0, a, 0))
    stick = Mesh()
    stick.prism((0, 0, 0), 0.03, 4.0, 4, "wood")
    return {"Post": post, "Banner": banner, "Rocket": rocket, "Stick": stick}


def showroom():
    stage = Mesh()  # the stage's centre, 0.25 m below the floor it makes
    stage.prism((0, 0, 0), 4.2, 0.5, 12, "pad", phase=0.26)
    stage.prism((0, 0.26, 0), 3.6, 0.04, 12, "banner_dark", phase=0.26)
    stage.prism((0, 0.2, 0), 4.26, 0.08, 12, "nitro", phase=0.26)
    back = Mesh(floor=-0.5)
    back.box((0, -0.3, 0), (80, 0.4, 80), "banner_dark")
    for k in range(12):
        a = 2 * math.pi * k / 12
        x, z = 13 * math.cos(a), 13 * math.sin(a)
        back.box((x, 2.5, z), (0.8, 5.0, 0.8), "pole")
        back.box((x, 5.1, z), (1.0, 0.2, 1.0), "lamp")
        back.box((x * 1.1, 1.5, z * 1.1), (4.0, 3.0, 0.3), "pad", rot=(0, 90 - math.degrees(a), 0))
        back.box((x * 1.09, 2.4, z * 1.09), (3.6, 0.12, 0.32), "nitro_edge" if k % 2 else "nitro",
                 rot=(0, 90 - math.degrees(a), 0))
    return {"Stage": stage, "Backdrop": back}


def build(out):
    sizes = {}
    m = Model(PALETTE)
    m.node("Body", car_body("car_red"))
    m.node("Wheel", wheel())
    sizes["car.glb"] = m.write(out + "/car.glb")
    m = Model(PALETTE)
    for k, v in wreck_pieces().items():
        m.node(k, v)
    sizes["wreck.glb"] = m.write(out + "/wreck.glb")
    for name, parts in (("cyclist", cyclist()), ("lamp_post", lamp_post()), ("nitro_pad", nitro_pad()),
                        ("fireworks", fireworks()), ("showroom", showroom())):
        m = Model(PALETTE)
        for k, v in parts.items():
            m.node(k, v)
        sizes[name + ".glb"] = m.write(out + "/%s.glb" % name)
    return sizes
