#!/usr/bin/env python3
"""Fails when a source file includes a header of a higher layer.

A file of src/<folder>/ may include headers of its own folder and of lower
layers. The codec families share one layer and may include each other.
"""
import pathlib
import re
import sys
import tempfile

RANKS = {
    "base": 0, "platform": 0,
    "bitmap": 1,
    "io": 2,
    "codecs": 3,
    "formats": 4,
    "proc": 5, "key": 5,
    "cli": 6, "widgets": 6,
    "app": 7,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/')


def violations(src):
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(src).parts[0]
        if folder not in RANKS:
            found.append(f"{path}: folder '{folder}' has no layer")
            continue
        for number, line in enumerate(path.read_text().splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if target == folder:
                continue
            if target not in RANKS or RANKS[target] >= RANKS[folder]:
                found.append(f"{path}:{number}: {folder} includes {target}")
    return found


def self_test():
    with tempfile.TemporaryDirectory() as root:
        src = pathlib.Path(root)
        (src / "io").mkdir()
        (src / "io" / "Up.cpp").write_text('#include "formats/X.h"\n#include "bitmap/Y.h"\n')
        (src / "proc").mkdir()
        (src / "proc" / "Side.cpp").write_text('#include "key/K.h"\n')
        got = violations(src)
        assert len(got) == 2 and "io includes formats" in got[0] and "proc includes key" in got[1], got


def main():
    self_test()
    found = violations(pathlib.Path(sys.argv[1]))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
