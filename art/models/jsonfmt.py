"""Rewrites a JSON asset file after a scripted edit while keeping every untouched part of it exactly
as it was written (hand-laid-out files, each with its own line breaks), so the diff shows only what
the script meant to change and other people's edits of the same file still merge."""
import json

WIDTH = 120


class Node:
    __slots__ = ("start", "end", "kids", "multiline")

    def __init__(self, start, end, kids, multiline):
        self.start, self.end, self.kids, self.multiline = start, end, kids, multiline


def _ws(t, i):
    while i < len(t) and t[i] in " \t\r\n":
        i += 1
    return i


def parse(t, i=0):
    """(value, Node) of the JSON value starting at or after i; Node.kids maps keys or indices to Nodes."""
    i = _ws(t, i)
    c = t[i]
    if c == "{":
        j, kids, val = i + 1, {}, {}
        j = _ws(t, j)
        if t[j] == "}":
            return val, Node(i, j + 1, kids, False)
        while True:
            j = _ws(t, j)
            key, k_end = json.decoder.scanstring(t, j + 1)
            j = _ws(t, k_end)
            assert t[j] == ":"
            v, n = parse(t, j + 1)
            val[key], kids[key] = v, n
            j = _ws(t, n.end)
            if t[j] == ",":
                j += 1
                continue
            assert t[j] == "}"
            return val, Node(i, j + 1, kids, "\n" in t[i:j])
    if c == "[":
        j, kids, val = i + 1, {}, []
        j = _ws(t, j)
        if t[j] == "]":
            return val, Node(i, j + 1, kids, False)
        while True:
            v, n = parse(t, j)
            kids[len(val)] = n
            val.append(v)
            j = _ws(t, n.end)
            if t[j] == ",":
                j += 1
                continue
            assert t[j] == "]"
            return val, Node(i, j + 1, kids, "\n" in t[i:j])
    v, end = json.JSONDecoder().raw_decode(t, i)
    return v, Node(i, end, {}, False)


def _one_line(v):
    return json.dumps(v, ensure_ascii=False, separators=(", ", ": "))


def fresh(v, indent, prefix=0):
    """Layout for new content: one line when it fits, else one member or item a line; objects that
    name a game object always open up, as the hand-written files do."""
    line = _one_line(v)
    named = isinstance(v, dict) and "name" in v and len(v) > 1
    if not isinstance(v, (dict, list)) or not v or (not named and indent + prefix + len(line) <= WIDTH):
        return line
    pad = " " * (indent + 2)
    if isinstance(v, dict):
        items = [pad + json.dumps(k, ensure_ascii=False) + ": " + fresh(x, indent + 2, len(k) + 4) for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    return "[\n" + ",\n".join(pad + fresh(x, indent + 2, 1) for x in v) + "\n" + " " * indent + "]"


def _indent_at(t, pos):
    line_start = t.rfind("\n", 0, pos) + 1
    k = line_start
    while k < len(t) and t[k] == " ":
        k += 1
    return k - line_start


def emit(new, old, node, t, indent):
    if node is not None and new == old and type(new) == type(old):
        return t[node.start:node.end]
    if node is None or not isinstance(new, (dict, list)) or type(new) != type(old):
        return fresh(new, indent)
    if not node.multiline and indent + len(_one_line(new)) <= WIDTH:
        return _one_line(new)
    pad = " " * (indent + 2)
    if isinstance(new, dict):
        items = []
        for k, v in new.items():
            key = json.dumps(k, ensure_ascii=False) + ": "
            if k in old:
                items.append(pad + key + emit(v, old[k], node.kids[k], t, indent + 2))
            else:
                items.append(pad + key + fresh(v, indent + 2, len(key)))
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = []
    # Items are matched by position, or by name for lists of named objects (children lists).
    by_name = {}
    for i, o in enumerate(old):
        if isinstance(o, dict) and "name" in o:
            by_name.setdefault(o["name"], i)
    for i, v in enumerate(new):
        j = None
        if isinstance(v, dict) and "name" in v and v["name"] in by_name:
            j = by_name[v["name"]]
        elif i < len(old) and not (isinstance(old[i], dict) and "name" in old[i]):
            j = i
        if j is not None and j in node.kids:
            items.append(pad + emit(v, old[j], node.kids[j], t, indent + 2))
        else:
            items.append(pad + fresh(v, indent + 2, 1))
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def rewrite(text, new):
    """`new` laid out like `text` (the file's old content) wherever it did not change."""
    old, node = parse(text)
    out = emit(new, old, node, text, 0)
    return out + ("\n" if text.endswith("\n") else "")
