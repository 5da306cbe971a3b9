#!/usr/bin/env python3
"""Draws a .glb (all nodes, or the ones named) to a PNG with a tiny software rasteriser, so a model can
be judged without the game:

    python3 art/models/preview.py assets/models/robot1.glb /tmp/robot1.png [--yaw 30] [--pitch 15] [--node Torso]...

Flat shading from one sun and a sky/ground ambient, the same look as the game's renderer aims for.
Several nodes can be placed with --at NAME=x,y,z (to assemble a rig at its pivots).
"""
import argparse
import json
import math
import struct
import zlib


def read_glb(path):
    data = open(path, "rb").read()
    jlen = struct.unpack_from("<I", data, 12)[0]
    doc = json.loads(data[20:20 + jlen])
    blob = data[20 + jlen + 8:]
    return doc, blob


def accessor(doc, blob, i):
    a = doc["accessors"][i]
    v = doc["bufferViews"][a["bufferView"]]
    off = v.get("byteOffset", 0) + a.get("byteOffset", 0)
    n = a["count"]
    if a["type"] == "VEC3":
        return [struct.unpack_from("<3f", blob, off + 12 * k) for k in range(n)]
    fmt = {5121: "B", 5123: "H", 5125: "I"}[a["componentType"]]
    return list(struct.unpack_from("<%d%s" % (n, fmt), blob, off))


def triangles(doc, blob, names, at):
    out = []
    for node in doc["nodes"]:
        if names and node["name"] not in names:
            continue
        off = at.get(node["name"], (0, 0, 0))
        for p in doc["meshes"][node["mesh"]]["primitives"]:
            pos = accessor(doc, blob, p["attributes"]["POSITION"])
            idx = accessor(doc, blob, p["indices"])
            mat = doc["materials"][p["material"]]
            col = mat["pbrMetallicRoughness"]["baseColorFactor"][:3]
            emi = mat.get("emissiveFactor", [0, 0, 0])
            for k in range(0, len(idx), 3):
                # glTF's frame has x mirrored against the game's (see glb.py): undo it, and the winding.
                g = [pos[idx[k + j]] for j in (0, 2, 1)]
                tri = [(-p[0] + off[0], p[1] + off[1], p[2] + off[2]) for p in g]
                out.append((tri, col, emi))
    return out


def render(tris, w, h, yaw, pitch, fit=None):
    cy, sy, cp, sp = math.cos(math.radians(yaw)), math.sin(math.radians(yaw)), math.cos(math.radians(pitch)), \
        math.sin(math.radians(pitch))

    def view(p):
        # Camera in front of the model (at +z, looking toward -z), turned by yaw about y and pitch about x.
        x, y, z = p
        x, z = x * cy - z * sy, x * sy + z * cy
        y, z = y * cp - z * sp, y * sp + z * cp
        return (-x, y, z)  # the camera looks along -z, so the model's right shows on the left

    pts = [view(p) for t, _, _ in tris for p in t]
    if not pts:
        raise SystemExit("nothing to draw")
    minx, maxx = min(p[0] for p in pts), max(p[0] for p in pts)
    miny, maxy = min(p[1] for p in pts), max(p[1] for p in pts)
    scale = fit or 0.9 * min(w / max(maxx - minx, 1e-6), h / max(maxy - miny, 1e-6))
    cx, cyy = (minx + maxx) / 2, (miny + maxy) / 2
    zbuf = [-1e30] * (w * h)
    img = bytearray()
    for y in range(h):
        t = y / h
        sky = (0.55 + 0.3 * t, 0.7 + 0.15 * t, 0.9)
        for x in range(w):
            img += bytes(int(255 * c) for c in sky)
    sun = (-0.4, 0.8, 0.45)
    n_s = math.sqrt(sum(c * c for c in sun))
    sun = tuple(c / n_s for c in sun)
    for tri, col, emi in tris:
        a, b, c = tri
        n = (
            (b[1] - a[1]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[1] - a[1]),
            (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]),
            (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]),
        )
        ln = math.sqrt(sum(k * k for k in n)) or 1
        n = tuple(k / ln for k in n)
        vn = view(n)
        if vn[2] <= 0:  # facing away from the camera (which sits at +z)
            continue
        lit = max(0.0, sum(n[i] * sun[i] for i in range(3)))
        amb = 0.35 + 0.15 * n[1]
        shade = [min(1.0, col[i] * (amb + 0.75 * lit) + emi[i]) for i in range(3)]
        rgb = bytes(int(255 * (s ** (1 / 1.6))) for s in shade)
        sp_ = [view(p) for p in tri]
        sc = [((p[0] - cx) * scale + w / 2, h / 2 - (p[1] - cyy) * scale, p[2]) for p in sp_]
        x0, x1 = max(0, int(min(p[0] for p in sc))), min(w - 1, int(max(p[0] for p in sc)) + 1)
        y0, y1 = max(0, int(min(p[1] for p in sc))), min(h - 1, int(max(p[1] for p in sc)) + 1)
        (ax, ay, az), (bx, by, bz), (qx, qy, qz) = sc
        den = (by - qy) * (ax - qx) + (qx - bx) * (ay - qy)
        if abs(den) < 1e-9:
            continue
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                px, py = x + 0.5, y + 0.5
                l1 = ((by - qy) * (px - qx) + (qx - bx) * (py - qy)) / den
                l2 = ((qy - ay) * (px - qx) + (ax - qx) * (py - qy)) / den
                l3 = 1 - l1 - l2
                if l1 < 0 or l2 < 0 or l3 < 0:
                    continue
                z = l1 * az + l2 * bz + l3 * qz
                i = y * w + x
                if z > zbuf[i]:
                    zbuf[i] = z
                    img[3 * i:3 * i + 3] = rgb
    return img


def write_png(path, w, h, img):
    raw = b"".join(b"\x00" + bytes(img[3 * w * y:3 * w * (y + 1)]) for y in range(h))

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("glb")
    ap.add_argument("png")
    ap.add_argument("--yaw", type=float, default=30)
    ap.add_argument("--pitch", type=float, default=15)
    ap.add_argument("--size", type=int, default=360)
    ap.add_argument("--node", action="append", default=[])
    ap.add_argument("--at", action="append", default=[])
    args = ap.parse_args()
    at = {}
    for s in args.at:
        k, v = s.split("=")
        at[k] = tuple(float(c) for c in v.split(","))
    doc, blob = read_glb(args.glb)
    tris = triangles(doc, blob, set(args.node), at)
    img = render(tris, args.size, args.size, args.yaw, args.pitch)
    write_png(args.png, args.size, args.size, img)


if __name__ == "__main__":
    main()
