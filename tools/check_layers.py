#!/usr/bin/env python3
"""Fails when a file of src/ includes a header of a layer its own may not use.

The layers and their edges come from layers.txt, which the build writes from
the orvalen_layer() calls of src/CMakeLists.txt: a layer may use the layers
it names and, through them, everything they may use. Files directly in src/
(the process entry) may use every layer.
"""
import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def read_layers(path):
    layers = {}  # name -> (folder, uses)
    for line in pathlib.Path(path).read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        name, folder, *uses = line.split()
        layers[name] = (folder, uses)
    return layers


def reach(layers):
    """Every layer each layer may use, itself included."""
    allowed = {}
    for name in layers:  # declared bottom first, so the uses are known
        seen = {name}
        for used in layers[name][1]:
            seen |= allowed[used]
        allowed[name] = seen
    return allowed


def layer_of(relative, folders):
    """The layer whose folder holds the file, or None."""
    return folders.get(relative.parent.as_posix())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--layers", required=True)
    parser.add_argument("--src", required=True)
    args = parser.parse_args()

    layers = read_layers(args.layers)
    allowed = reach(layers)
    folders = {folder: name for name, (folder, _) in layers.items()}
    src = pathlib.Path(args.src)
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        relative = path.relative_to(src)
        own = layer_of(relative, folders)
        if own is None:
            if relative.parent != pathlib.Path("."):
                faults.append(f"{relative}: in no layer's folder (add it to src/CMakeLists.txt)")
            continue
        text = path.read_text(encoding="utf-8")
        for match in INCLUDE.finditer(text):
            header = pathlib.PurePosixPath(match.group(1))
            used = layer_of(header, folders)
            if used is None:
                continue  # not a header of ours
            if used not in allowed[own]:
                line = text.count("\n", 0, match.start()) + 1
                faults.append(f"{relative}:{line}: layer {own} includes {header} of layer {used}, "
                              f"which it may not use (it may use: {', '.join(sorted(allowed[own]))})")
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_layers: {len(faults)} include(s) against the layering", file=sys.stderr)
        return 1
    print(f"check_layers: {len(layers)} layers, every include goes down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
