"""Minimal binary glTF 2.0 writer and low-poly mesh builder (Python 3 standard library only).

Every part is built in the engine's own frame (metres, x right, y up, z forward, left-handed), with
triangles wound so that cross(b - a, c - a) points out of the solid. glTF's frame is right-handed
with +x to the model's left, so the writer mirrors x and reverses the winding; the game's loader
does the opposite and gets back exactly what was built here. Faces are flat: the files carry no normals,
so a reader makes one per triangle (as glTF asks of it), which gives the faceted low-poly look without
textures.

A model is a list of named top-level nodes, each with one mesh of one primitive per material and an
identity transform: a node's geometry is already where it belongs relative to the point the scene
object that draws it stands on (a part's pivot, or the model's ground point), so a node drawn alone
and the whole model drawn at once agree.
"""
import json
import math
import struct


def v_add(a, b): return (a[0] + b[0], a[1] + b[1], a[2] + b[2])
def v_sub(a, b): return (a[0] - b[0], a[1] - b[1], a[2] - b[2])
def v_mul(a, s): return (a[0] * s, a[1] * s, a[2] * s)
def v_cross(a, b): return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
def v_dot(a, b): return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def sum_pts(pts):
    x = y = z = 0.0
    for p in pts:
        x, y, z = x + p[0], y + p[1], z + p[2]
    return (x, y, z)


def v_norm(a):
    n = math.sqrt(v_dot(a, a))
    return (0.0, 1.0, 0.0) if n < 1e-12 else (a[0] / n, a[1] / n, a[2] / n)


def rot_matrix(euler_deg):
    """Rotation by Euler degrees (x, y, z) composed as Ry * Rx * Rz, the engine's convention."""
    x, y, z = (math.radians(a) for a in euler_deg)
    cx, sx, cy, sy, cz, sz = math.cos(x), math.sin(x), math.cos(y), math.sin(y), math.cos(z), math.sin(z)
    # Left-handed frame with right-hand-rule angles about each axis as the engine defines them:
    # positive yaw turns +z toward +x, positive pitch tilts +z downward, positive roll lifts +x.
    rz = ((cz, -sz, 0), (sz, cz, 0), (0, 0, 1))
    rx = ((1, 0, 0), (0, cx, -sx), (0, sx, cx))
    ry = ((cy, 0, sy), (0, 1, 0), (-sy, 0, cy))

    def mm(a, b):
        return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))
    return mm(ry, mm(rx, rz))


def m_apply(m, p):
    return (m[0][0] * p[0] + m[0][1] * p[1] + m[0][2] * p[2],
            m[1][0] * p[0] + m[1][1] * p[1] + m[1][2] * p[2],
            m[2][0] * p[0] + m[2][1] * p[1] + m[2][2] * p[2])


class Mesh:
    """Triangles grouped by material name; shapes are placed by centre, size and Euler rotation."""

    def __init__(self, floor=None):
        self.tris = {}  # material -> list of (a, b, c)
        # Faces looking straight down from at or below this height rest on the ground and are
        # never seen; they are left out.
        self.floor = floor

    def tri(self, a, b, c, mat):
        if self.floor is not None and max(a[1], b[1], c[1]) <= self.floor + 0.02:
            n = v_norm(v_cross(v_sub(b, a), v_sub(c, a)))
            if n[1] < -0.95:
                return
        self.tris.setdefault(mat, []).append((a, b, c))

    def quad_face(self, centre, right, up, mat, facing=(0, 1, 0)):
        """One flat rectangle (half extents `right` and `up`) that looks toward `facing`."""
        c, r, u = centre, right, up
        self.poly([v_sub(v_sub(c, r), u), v_add(v_sub(c, r), u), v_add(v_add(c, r), u), v_add(v_sub(c, u), r)],
                  mat, inside=v_sub(c, facing))

    def disc(self, centre, radius, sides, mat, phase=0.0):
        """Flat upward polygon lying on y = centre's y."""
        pts = [(centre[0] + radius * math.cos(phase + 2 * math.pi * i / sides), centre[1],
                centre[2] - radius * math.sin(phase + 2 * math.pi * i / sides)) for i in range(sides)]
        self.poly(pts, mat, inside=(centre[0], centre[1] - 1, centre[2]))

    def poly(self, pts, mat, inside=None):
        """Convex polygon, points in front-facing order; with `inside` (a point within the solid the
        face bounds) the order is turned if needed so the face looks away from it."""
        if inside is not None and len(pts) >= 3:
            n = (0.0, 0.0, 0.0)
            for i in range(1, len(pts) - 1):
                n = v_add(n, v_cross(v_sub(pts[i], pts[0]), v_sub(pts[i + 1], pts[0])))
            c = v_mul(sum_pts(pts), 1.0 / len(pts))
            if v_dot(n, v_sub(c, inside)) < 0:
                pts = list(reversed(pts))
        for i in range(1, len(pts) - 1):
            self.tri(pts[0], pts[i], pts[i + 1], mat)

    def solid(self, rings, mat, cap_top=True, cap_bottom=True, mats=None):
        """Convex ruled solid between rings of equal point count, listed bottom to top, each ring's
        points in order around it; faces are turned to look outward."""
        n = len(rings[0])
        allp = [p for r in rings for p in r]
        inside = v_mul(sum_pts(allp), 1.0 / len(allp))
        for r in range(len(rings) - 1):
            lo, hi = rings[r], rings[r + 1]
            m = mats[r] if mats else mat
            for i in range(n):
                j = (i + 1) % n
                self._quad(lo[i], lo[j], hi[j], hi[i], m, inside)
        if cap_bottom:
            self.poly(list(rings[0]), mat, inside)
        if cap_top:
            self.poly(list(rings[-1]), mat, inside)

    def _quad(self, a, b, c, d, mat, inside=None):
        if inside is not None:
            n = v_add(v_cross(v_sub(b, a), v_sub(c, a)), v_cross(v_sub(c, a), v_sub(d, a)))
            centre = v_mul(sum_pts((a, b, c, d)), 0.25)
            if v_dot(n, v_sub(centre, inside)) < 0:
                a, b, c, d = d, c, b, a
        # Skip degenerate halves (rings that meet at a point).
        if v_dot(v_cross(v_sub(b, a), v_sub(c, a)), v_cross(v_sub(b, a), v_sub(c, a))) > 1e-14:
            self.tri(a, b, c, mat)
        if v_dot(v_cross(v_sub(c, a), v_sub(d, a)), v_cross(v_sub(c, a), v_sub(d, a))) > 1e-14:
            self.tri(a, c, d, mat)

    def _place(self, pts, centre, rot):
        m = rot_matrix(rot) if rot else None
        return [v_add(m_apply(m, p) if m else p, centre) for p in pts]

    def box(self, centre, size, mat, rot=None, taper=(1.0, 1.0), shift=(0.0, 0.0), mats=None):
        """Box of `size`; `taper` scales the top face's x and z, `shift` moves it (x, z)."""
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        tx, tz = hx * taper[0], hz * taper[1]
        bottom = [(-hx, -hy, -hz), (-hx, -hy, hz), (hx, -hy, hz), (hx, -hy, -hz)]
        top = [(-tx + shift[0], hy, -tz + shift[1]), (-tx + shift[0], hy, tz + shift[1]),
               (tx + shift[0], hy, tz + shift[1]), (tx + shift[0], hy, -tz + shift[1])]
        b = self._place(bottom, centre, rot)
        t = self._place(top, centre, rot)
        self.solid([b, t], mat, mats=mats)

    def prism(self, centre, radius, height, sides, mat, rot=None, top_radius=None, phase=0.0, cap_mat=None):
        """Cylinder (or frustum / cone with top_radius) of `sides` faces standing on y, centred."""
        tr = radius if top_radius is None else top_radius
        h = height / 2
        ring = lambda r, y: [(r * math.cos(a), y, -r * math.sin(a))
                             for a in (phase + 2 * math.pi * i / sides for i in range(sides))]
        b = self._place(ring(radius, -h), centre, rot)
        t = self._place(ring(tr, h), centre, rot)
        inside = tuple(centre)
        if tr < 1e-6:
            apex = t[0]
            for i in range(sides):
                j = (i + 1) % sides
                self.poly([b[i], b[j], apex], mat, inside)
            self.poly(b, cap_mat or mat, inside)
            return
        n = sides
        for i in range(n):
            j = (i + 1) % n
            self._quad(b[i], b[j], t[j], t[i], mat, inside)
        self.poly(b, cap_mat or mat, inside)
        self.poly(t, cap_mat or mat, inside)

    def sphere(self, centre, radius, mat, rings=4, sides=8, scale=(1, 1, 1)):
        """Low-poly UV sphere, optionally squashed by `scale`."""
        rs = []
        for r in range(1, rings):
            phi = math.pi * r / rings
            y = -math.cos(phi) * radius
            rr = math.sin(phi) * radius
            rs.append([(rr * math.cos(a) * scale[0] + centre[0], y * scale[1] + centre[1],
                        -rr * math.sin(a) * scale[2] + centre[2])
                       for a in (2 * math.pi * i / sides + (math.pi / sides if r % 2 else 0) * 0 for i in range(sides))])
        south = (centre[0], centre[1] - radius * scale[1], centre[2])
        north = (centre[0], centre[1] + radius * scale[1], centre[2])
        for i in range(sides):
            j = (i + 1) % sides
            self.tri(south, rs[0][j], rs[0][i], mat)
            self.tri(north, rs[-1][i], rs[-1][j], mat)
        for r in range(len(rs) - 1):
            lo, hi = rs[r], rs[r + 1]
            for i in range(sides):
                j = (i + 1) % sides
                self._quad(lo[i], lo[j], hi[j], hi[i], mat)

    def wedge(self, centre, size, mat, rot=None):
        """Ramp: full height at -z, down to nothing at +z, so driving along -z climbs it."""
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        a = self._place([(-hx, -hy, -hz), (-hx, -hy, hz), (hx, -hy, hz), (hx, -hy, -hz),
                         (-hx, hy, -hz), (hx, hy, -hz)], centre, rot)
        inside = v_mul(sum_pts(a), 1.0 / len(a))
        self.poly([a[0], a[1], a[2], a[3]], mat, inside)  # bottom
        self.poly([a[4], a[5], a[2], a[1]], mat, inside)  # slope
        self.poly([a[0], a[3], a[5], a[4]], mat, inside)  # back
        self.poly([a[0], a[4], a[1]], mat, inside)        # left
        self.poly([a[3], a[2], a[5]], mat, inside)        # right

    def transformed(self, rot=None, move=(0, 0, 0), scale=(1, 1, 1)):
        out = Mesh()
        m = rot_matrix(rot) if rot else None
        flip = scale[0] * scale[1] * scale[2] < 0
        for mat, tris in self.tris.items():
            for t in tris:
                pts = [v_add(m_apply(m, (p[0] * scale[0], p[1] * scale[1], p[2] * scale[2])) if m else
                             (p[0] * scale[0], p[1] * scale[1], p[2] * scale[2]), move) for p in t]
                out.tri(*(reversed(pts) if flip else pts), mat)
        return out

    def merge(self, other):
        for mat, tris in other.tris.items():
            self.tris.setdefault(mat, []).extend(tris)
        return self


class Model:
    """Named nodes (each a Mesh) and a palette of materials, written as one .glb."""

    def __init__(self, palette):
        self.palette = palette  # name -> dict(color=(r,g,b), rough=, metal=, emissive=(r,g,b))
        self.nodes = []         # (name, Mesh)

    def node(self, name, mesh):
        self.nodes.append((name, mesh))
        return mesh

    def write(self, path):
        used = []
        for _, mesh in self.nodes:
            for mat in mesh.tris:
                if mat not in used:
                    used.append(mat)
        mat_index = {m: i for i, m in enumerate(used)}
        # Shared views: every position, every one-byte index, every two-byte index and every texture
        # coordinate of the file, each primitive an accessor into them. A view per accessor costs more
        # JSON than its data.
        pos_blob, idx8_blob, idx16_blob, uv_blob = bytearray(), bytearray(), bytearray(), bytearray()
        accessors, meshes, nodes = [], [], []
        shared, mesh_of = {}, {}
        for name, mesh in self.nodes:
            prims = []
            for mat, tris in mesh.tris.items():
                # No normals are stored: a glTF reader makes flat ones when a primitive has none, which is
                # the faceted look these models are built for, so corners that share a place share a vertex
                # whatever faces meet there. Places are kept to a tenth of a millimetre.
                pos, idx, seen = [], [], {}
                for a, b, c in tris:
                    for p in (a, c, b):
                        q = (round(-p[0], 4) + 0.0, round(p[1], 4) + 0.0, round(p[2], 4) + 0.0)
                        if q not in seen:
                            seen[q] = len(pos)
                            pos.append(q)
                        idx.append(seen[q])
                # A triangle whose corners met when rounded has no face to show.
                idx = [v for k in range(0, len(idx), 3) for v in idx[k:k + 3]
                       if len({idx[k], idx[k + 1], idx[k + 2]}) == 3]
                if not idx:
                    continue
                pdata = b"".join(struct.pack("<3f", *p) for p in pos)
                # A surface material ("uv": metres per repeat) gets texture coordinates laid flat from
                # above in the engine's frame, the way the renderer lays a texture on a primitive's top.
                tile = self.palette[mat].get("uv")
                uvdata = b"".join(struct.pack("<2f", -p[0] / tile, p[2] / tile) for p in pos) if tile else b""
                width = 1 if len(pos) <= 256 else 2 if len(pos) <= 65536 else 4
                idata = struct.pack("<%d%s" % (len(idx), "BHI"[width // 2]), *idx)
                key = (pdata, idata, uvdata)
                if key in shared:
                    # The same shape in another paint (the robots' tanks and birds): stored once.
                    pa, ia, ta = shared[key]
                else:
                    mins = [min(p[k] for p in pos) for k in range(3)]
                    maxs = [max(p[k] for p in pos) for k in range(3)]
                    accessors.append({"bufferView": 0, "byteOffset": len(pos_blob), "componentType": 5126,
                                      "count": len(pos), "type": "VEC3", "min": mins, "max": maxs})
                    pos_blob.extend(pdata)
                    pa = len(accessors) - 1
                    target = idx8_blob if width == 1 else idx16_blob if width == 2 else None
                    if target is None:
                        raise ValueError("%s: a primitive of %d vertices" % (name, len(pos)))
                    while width == 2 and len(target) % 2:
                        target.append(0)
                    accessors.append({"bufferView": 1 if width == 1 else 2, "byteOffset": len(target),
                                      "componentType": 5121 if width == 1 else 5123, "count": len(idx),
                                      "type": "SCALAR"})
                    target.extend(idata)
                    ia = len(accessors) - 1
                    ta = None
                    if uvdata:
                        accessors.append({"bufferView": 3, "byteOffset": len(uv_blob), "componentType": 5126,
                                          "count": len(pos), "type": "VEC2"})
                        uv_blob.extend(uvdata)
                        ta = len(accessors) - 1
                    shared[key] = (pa, ia, ta)
                attrs = {"POSITION": pa}
                if ta is not None:
                    attrs["TEXCOORD_0"] = ta
                prims.append({"attributes": attrs, "indices": ia, "material": mat_index[mat]})
            # Identical nodes (one prop under several names) draw one mesh.
            mkey = json.dumps(prims)
            if mkey not in mesh_of:
                meshes.append({"primitives": prims})
                mesh_of[mkey] = len(meshes) - 1
            nodes.append({"name": name, "mesh": mesh_of[mkey]})

        blob = bytearray()
        views, view_of = [], {}
        for k, (data, extra) in enumerate(((pos_blob, {"byteStride": 12, "target": 34962}),
                                           (idx8_blob, {"target": 34963}), (idx16_blob, {"target": 34963}),
                                           (uv_blob, {"byteStride": 8, "target": 34962}))):
            if not data:
                continue
            while len(blob) % 4:
                blob.append(0)
            v = {"buffer": 0, "byteOffset": len(blob), "byteLength": len(data)}
            v.update(extra)
            view_of[k] = len(views)
            views.append(v)
            blob.extend(data)
        for a in accessors:
            a["bufferView"] = view_of[a["bufferView"]]

        materials = []
        for m in used:
            spec = self.palette[m]
            c = spec["color"]
            pbr = {"baseColorFactor": [c[0], c[1], c[2], 1.0], "metallicFactor": spec.get("metal", 0.0),
                   "roughnessFactor": spec.get("rough", 0.8)}
            out = {"name": m, "pbrMetallicRoughness": pbr}
            if "emissive" in spec:
                out["emissiveFactor"] = list(spec["emissive"])
            materials.append(out)

        doc = {"asset": {"version": "2.0", "generator": "trimorph art/models"},
               "scene": 0, "scenes": [{"nodes": list(range(len(nodes)))}],
               "nodes": nodes, "meshes": meshes, "materials": materials,
               "accessors": accessors, "bufferViews": views, "buffers": [{"byteLength": len(blob)}]}
        js = json.dumps(doc, separators=(",", ":")).encode()
        while len(js) % 4:
            js += b" "
        while len(blob) % 4:
            blob.append(0)
        total = 12 + 8 + len(js) + 8 + len(blob)
        with open(path, "wb") as f:
            f.write(struct.pack("<III", 0x46546C67, 2, total))
            f.write(struct.pack("<II", len(js), 0x4E4F534A))
            f.write(js)
            f.write(struct.pack("<II", len(blob), 0x004E4942))
            f.write(blob)
        return total
