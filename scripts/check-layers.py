#!/usr/bin/env python3
"""Fails when a source file includes a header of a higher layer, or names a
type of a higher layer in a forward declaration. The layers, lowest first:
  platform files track physics race robots net sound render ui editor core
A layer may include its own headers and those of every layer below it. The
simulation's layers (files to net) include no window, GL or audio header.
"""
import glob
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
LAYERS = "platform files track physics race robots net sound render ui editor core".split()
RANK = {name: n for n, name in enumerate(LAYERS)}
SIMULATION = "files track physics race robots net".split()

INCLUDE = re.compile(r'^\s*#\s*include\s*"([a-z_]*)/.*"')
DEFINED = re.compile(r"^(?:struct|class|enum)\s+([A-Za-z_][A-Za-z0-9_]*)(?:\s*:[^;]*)?\s*\{")
DECLARED = re.compile(r"^\s*(?:struct|class)\s+([A-Za-z_][A-Za-z0-9_]*)\s*;")
WINDOW_HEADER = re.compile(r'#\s*include\s*[<"](SDL|GL/|GL\.h|AL/)')


def sources(layer, patterns=("*.cpp", "*.h")):
    found = []
    for pattern in patterns:
        found += sorted(glob.glob(os.path.join(ROOT, "src", layer, pattern)))
    return found


def main():
    status = 0
    text = {}
    for layer in LAYERS:
        for path in sources(layer):
            with open(path, encoding="utf-8") as f:
                text[path] = (layer, f.read().split("\n"))

    def name(path):
        return os.path.relpath(path, ROOT)

    # Includes of a higher layer's headers.
    for path, (layer, lines) in text.items():
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if match and RANK.get(match.group(1), -1) > RANK[layer]:
                print(f"{name(path)}:{number}: {layer} includes a header of the higher layer {match.group(1)}")
                status = 1

    # Forward declarations of a type a higher layer's header defines.
    homes = {}
    for path, (layer, lines) in text.items():
        if path.endswith(".h"):
            for line in lines:
                match = DEFINED.match(line)
                if match:
                    homes.setdefault(match.group(1), set()).add(layer)
    for path, (layer, lines) in text.items():
        declared = sorted({m.group(1) for m in map(DECLARED.match, lines) if m})
        for type_name in declared:
            for home in sorted(homes.get(type_name, ())):
                if RANK[home] > RANK[layer]:
                    print(f"{name(path)}: {layer} declares {type_name}, a type of the higher layer {home}")
                    status = 1

    # The simulation draws nothing and plays nothing.
    for layer in SIMULATION:
        bad = [(path, number, line) for path, (owner, lines) in text.items() if owner == layer
               for number, line in enumerate(lines, 1) if WINDOW_HEADER.search(line)]
        for path, number, line in bad:
            print(f"{name(path)}:{number}:{line}")
        if bad:
            print(f"the simulation layer {layer} includes a window, GL or audio header")
            status = 1

    if status == 0:
        print("layers: every include points down")
    return status


if __name__ == "__main__":
    sys.exit(main())
