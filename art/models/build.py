#!/usr/bin/env python3
"""Builds every model under assets/models and the part tracks of the transformation, flap and walk
clips under assets/animators.

    python3 art/models/build.py

Python 3 standard library only; the outputs are committed, so building the game never runs this.
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import characters  # noqa: E402
import endless  # noqa: E402
import missions  # noqa: E402
import props  # noqa: E402
from animations import write_animators  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
ASSETS = os.path.join(ROOT, "assets")


def main():
    out = os.path.join(ASSETS, "models")
    os.makedirs(out, exist_ok=True)
    sizes = {}
    sizes.update(characters.build(out))
    sizes.update(props.build(out))
    sizes.update(missions.build(out, ASSETS))
    sizes.update(endless.build(out, ASSETS))
    write_animators(os.path.join(ASSETS, "animators"))
    total = sum(sizes.values())
    for name in sorted(sizes):
        print("%-22s %7d bytes" % (name, sizes[name]))
    print("%-22s %7d bytes" % ("total", total))


if __name__ == "__main__":
    main()
