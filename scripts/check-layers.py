#!/usr/bin/env python3
"""Fails, naming file and line, on any include of a folder that the layer
table in README.md does not allow.

The table lists each folder with the folders it may include (a folder may
always include itself). Files in a layer's tests/ folder may also include
`testing/`, `fuzz/` and `log/`, the support they check their layer with.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROW = re.compile(r"^\|\s*`([a-z_/]+/)`\s*\|(.*)\|\s*$")
FOLDER = re.compile(r"`([a-z_/]+/)`")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
TEST_EXTRAS = ("testing/", "fuzz/", "log/")
ANY = "any"


def read_table():
    table = {}
    inside = False
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        for line in f:
            if "<!-- layers -->" in line:
                inside = True
                continue
            if "<!-- /layers -->" in line:
                break
            if not inside:
                continue
            m = ROW.match(line.strip())
            if not m:
                continue
            allowed = m.group(2)
            if "any layer" in allowed:
                table[m.group(1)] = ANY
            else:
                table[m.group(1)] = set(FOLDER.findall(allowed))
    if not table:
        sys.exit("check-layers: no layer table between <!-- layers --> markers in README.md")
    return table


def folder_of(path, folders):
    best = None
    for folder in folders:
        if path.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def main():
    table = read_table()
    folders = sorted(table)
    errors = []
    for dirpath, dirnames, filenames in os.walk(ROOT):
        rel_dir = os.path.relpath(dirpath, ROOT)
        dirnames[:] = [d for d in dirnames
                       if not d.startswith(".") and not (rel_dir == "." and d == "build")]
        for name in filenames:
            if not name.endswith((".h", ".cpp")):
                continue
            rel = os.path.relpath(os.path.join(dirpath, name), ROOT).replace(os.sep, "/")
            own = folder_of(rel, folders)
            if own is None:
                errors.append(f"{rel}: not in any folder of the layer table")
                continue
            allowed = table[own]
            is_test = rel[len(own):].startswith("tests/")
            with open(os.path.join(ROOT, rel), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = folder_of(m.group(1), folders)
                    if target is None:
                        # A generated header or one beside the file: only
                        # paths from the repository root are checked.
                        if "/" in m.group(1) and not m.group(1).startswith("."):
                            first = m.group(1).split("/")[0] + "/"
                            if os.path.isdir(os.path.join(ROOT, first)):
                                errors.append(f"{rel}:{number}: includes {m.group(1)}, "
                                              f"whose folder is not in the layer table")
                        continue
                    if target == own or allowed == ANY or target in allowed:
                        continue
                    if is_test and target in TEST_EXTRAS:
                        continue
                    errors.append(f"{rel}:{number}: {own} may not include {m.group(1)}")
    for e in errors:
        print(e)
    if errors:
        print(f"check-layers: {len(errors)} include(s) against the layer table in README.md")
        return 1
    print(f"check-layers: every include follows the layer table ({len(folders)} folders)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
