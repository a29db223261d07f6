#!/usr/bin/env python3
"""Fails, naming file and line, on any include that the tables in README.md
do not allow.

The layer table (between <!-- layers --> markers) lists each folder with the
folders it may include (a folder may always include itself). Files in a
layer's tests/ folder may also include `testing/`, `fuzz/` and `log/`, the
support they check their layer with.

A layer may order its own sub-folders in a sub-folder table (between
<!-- subfolders <folder>/ --> and <!-- /subfolders --> markers), bottom up:
each row names a sub-folder and, in its last column, the sub-folders of the
same layer it may include, all of them rows above it ("every row above"
allows them all). Inside such a layer every sub-folder
needs its row; files at the layer's top (beside the sub-folders) and its
tests/ may include every sub-folder, and no sub-folder includes them. A
sub-folder's own tests/ (`<layer>/<sub-folder>/tests/`) counts as the
layer's tests.

The layer table is in layer order: a row may name only rows above it, so no
include runs back up. A header without a source of its name beside it may
not share its name with a source of another layer's folder (the interface
header of a lower layer named for the interface, not for the class above
that implements it); the rigs, fuzz bodies, benchmarks and tools are free.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROW = re.compile(r"^\|\s*`([a-z_/]+/)`\s*\|(.*)\|\s*$")
FOLDER = re.compile(r"`([a-z_/]+/)`")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SUBFOLDERS = re.compile(r"<!--\s*subfolders\s+([a-z_/]+/)\s*-->")
TEST_EXTRAS = ("testing/", "fuzz/", "log/")
ANY = "any"
EVERY_ROW_ABOVE = "every row above"


def read_readme():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        return f.read().splitlines()


def read_layers(lines):
    table = {}
    inside = False
    for line in lines:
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


def check_layer_order(lines, errors):
    """Every row of the layer table names only rows above it."""
    above = []
    inside = False
    for number, line in enumerate(lines, 1):
        if "<!-- layers -->" in line:
            inside = True
            continue
        if "<!-- /layers -->" in line:
            break
        m = ROW.match(line.strip()) if inside else None
        if not m:
            continue
        if "any layer" not in m.group(2):
            for other in FOLDER.findall(m.group(2)):
                if other not in above:
                    errors.append(f"README.md:{number}: {m.group(1)} may include {other}, "
                                  f"which is no row above it in the layer table")
        above.append(m.group(1))


FREE_OF_NAME_CLASHES = ("testing/", "fuzz/", "bench/", "tools/")


def check_name_clashes(table, errors):
    """A lone header (no source of its name beside it) named like a source
    of another folder of the layer table."""
    folders = sorted(table)
    sources = {}
    headers = []
    for dirpath, dirnames, filenames in os.walk(ROOT):
        rel_dir = os.path.relpath(dirpath, ROOT).replace(os.sep, "/")
        dirnames[:] = [d for d in dirnames
                       if not d.startswith(".") and d != "tests" and not (rel_dir == "." and d == "build")]
        for name in filenames:
            stem, ext = os.path.splitext(name)
            rel = f"{rel_dir}/{name}" if rel_dir != "." else name
            if ext == ".cpp":
                sources.setdefault(stem, []).append(rel)
            elif ext == ".h" and stem + ".cpp" not in filenames:
                headers.append((stem, rel))
    for stem, rel in sorted(headers):
        own = folder_of(rel, folders)
        if own is None or own in FREE_OF_NAME_CLASHES:
            continue
        for other in sorted(sources.get(stem, [])):
            theirs = folder_of(other, folders)
            if theirs is not None and theirs != own and theirs not in FREE_OF_NAME_CLASHES:
                errors.append(f"{rel}: a header named like {other} of {theirs}; name it for what it declares")


def read_subfolders(lines, layers, errors):
    """{layer: {sub-folder: allowed sub-folders}} for every sub-folder table."""
    tables = {}
    layer = None
    for number, line in enumerate(lines, 1):
        m = SUBFOLDERS.search(line)
        if m:
            layer = m.group(1)
            if layer not in layers:
                errors.append(f"README.md:{number}: sub-folder table of {layer}, which is no folder of the layer table")
            if layer in tables:
                errors.append(f"README.md:{number}: a second sub-folder table of {layer}")
            tables[layer] = {}
            continue
        if "<!-- /subfolders -->" in line:
            layer = None
            continue
        if layer is None:
            continue
        row = ROW.match(line.strip())
        if not row:
            continue
        table = tables[layer]
        sub = row.group(1)
        # The last column says what the row may include.
        last = row.group(2).split("|")[-1]
        allowed = set(table) if EVERY_ROW_ABOVE in last else set(FOLDER.findall(last))
        for other in sorted(allowed):
            if other not in table:
                errors.append(f"README.md:{number}: {layer}{sub} may include {other}, "
                              f"which is no row above it in the sub-folder table")
        if sub in table:
            errors.append(f"README.md:{number}: {layer}{sub} has two rows")
        table[sub] = allowed
    if layer is not None:
        errors.append(f"README.md: the sub-folder table of {layer} has no <!-- /subfolders --> marker")
    return tables


def folder_of(path, folders):
    best = None
    for folder in folders:
        if path.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def in_tests(rest):
    """Whether a path inside its layer is test code: the layer's tests/ or
    a sub-folder's own tests/."""
    return rest.startswith("tests/") or re.match(r"^[a-z_]+/tests/", rest) is not None


def subfolder_of(rest):
    """The sub-folder of a path inside its layer, None at the layer's top."""
    return rest.split("/")[0] + "/" if "/" in rest else None


def check_subfolder(rel, number, own, target_path, subtables, errors):
    table = subtables.get(own)
    if table is None:
        return
    rest = rel[len(own):]
    if in_tests(rest):
        return
    mine = subfolder_of(rest)
    theirs = subfolder_of(target_path[len(own):])
    if mine is None or mine == theirs:
        return
    if mine not in table:
        return  # reported once per file by the caller
    if theirs is None:
        errors.append(f"{rel}:{number}: {own}{mine} may not include {target_path}, "
                      f"which sits at the top of {own}")
    elif theirs not in table[mine]:
        errors.append(f"{rel}:{number}: {own}{mine} may not include {target_path} "
                      f"(the sub-folder table of {own} in README.md)")


def main():
    lines = read_readme()
    table = read_layers(lines)
    errors = []
    subtables = read_subfolders(lines, table, errors)
    check_layer_order(lines, errors)
    check_name_clashes(table, errors)
    folders = sorted(table)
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
            is_test = in_tests(rel[len(own):])
            sub = subfolder_of(rel[len(own):])
            if own in subtables and not is_test and sub is not None and sub not in subtables[own]:
                errors.append(f"{rel}: {own}{sub} has no row in the sub-folder table of {own}")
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
                    if target == own:
                        check_subfolder(rel, number, own, m.group(1), subtables, errors)
                        continue
                    if allowed == ANY or target in allowed:
                        continue
                    if is_test and target in TEST_EXTRAS:
                        continue
                    errors.append(f"{rel}:{number}: {own} may not include {m.group(1)}")
    for e in errors:
        print(e)
    if errors:
        print(f"check-layers: {len(errors)} fault(s) against the layer and sub-folder tables in README.md")
        return 1
    subs = sum(len(t) for t in subtables.values())
    print(f"check-layers: every include follows the layer table ({len(folders)} folders) "
          f"and the sub-folder tables ({subs} sub-folders of {len(subtables)} layers)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
