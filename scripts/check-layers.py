#!/usr/bin/env python3
"""Checks that every include of the sources points down the layers of the README's source layout.

usage: check-layers.py [ROOT]   (ROOT: the repository, default the folder above this script)

The "Source layout" section of ROOT/README.md holds two tables, each listing its folders top to
bottom: the programs with the engine under them, then the libraries apart. A source file may include
headers of its own folder and of the folders listed below it in its table; the programs (the first
row) may also include the libraries. Folders named in one row stand side by side: each uses the rows
below, never another folder of its own row (the command line and the window program). Every include that points up, or into the other table, is
printed as FILE:LINE with the folders involved, and the exit status is 1.

Every include, quoted or angled, is first resolved to a file of the tree as the compiler would find
it: beside the including file (quoted only), else from ROOT (the one include folder of the build),
with ".." folded; so "../music/X.h" and "engine/staff/../music/X.h" are judged as engine/music/X.h.
Includes that resolve to no listed folder (system headers, a file beside the source that lies in
its own folder) are not checked."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
FOLDER_CELL = re.compile(r"`([A-Za-z0-9_./-]+)/`")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")


def read_tables(readme):
    """The layer tables of the source-layout section: lists of folders, top first."""
    tables, current, in_section = [], None, False
    with open(readme, encoding="utf-8") as text:
        for line in text:
            if line.startswith("## "):
                in_section = line.strip().lower() == "## source layout"
                continue
            if not in_section:
                continue
            if not line.startswith("|"):
                current = None
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            folders = FOLDER_CELL.findall(cells[0]) if cells else []
            if not folders:
                continue  # header or separator row
            if current is None:
                current = []
                tables.append(current)
            current.append(folders)
    return tables


def layer_of(path, rows):
    """Index of the row whose folder holds `path` (the longest matching folder wins), or None."""
    best, best_len = None, -1
    for index, folders in enumerate(rows):
        for folder in folders:
            if (path == folder or path.startswith(folder + "/")) and len(folder) > best_len:
                best, best_len = index, len(folder)
    return best


def folder_of(path, folders):
    """The folder of `folders` that holds `path` (the longest one), or None."""
    best = None
    for folder in folders:
        if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def resolve(root, source, name, quoted):
    """The paths, relative to root and with ".." folded, that `#include name` in `source` may reach.

    A quoted name is looked for beside the source first, then from root; an angled one from root.
    When one of them is a file of the tree, it alone is returned; else all of them are, root's
    first (the include is judged by the first that lies in a listed folder, so that a missing
    header that names a layer is still judged)."""
    candidates = []
    if quoted:
        candidates.append(os.path.join(os.path.dirname(source), name))
    candidates.append(os.path.join(root, name))
    relatives = [os.path.relpath(os.path.normpath(c), root).replace(os.sep, "/") for c in candidates]
    for candidate, relative in zip(candidates, relatives):
        if os.path.isfile(candidate):
            return [relative]
    return relatives[::-1]  # as the build would look for it: from root, then beside the source


def check(root):
    tables = read_tables(os.path.join(root, "README.md"))
    if len(tables) < 1:
        print("check-layers: README.md has no source-layout table", file=sys.stderr)
        return 2
    # One list of (table, row, folders) so that a header's folder can be found in any table.
    rows = [(t, r, folders) for t, table in enumerate(tables) for r, folders in enumerate(table)]
    flat = [folders for _, _, folders in rows]
    problems = 0
    for _, _, folders in rows:
        for folder in folders:
            top = os.path.join(root, folder)
            for directory, _, files in os.walk(top):
                for name in sorted(files):
                    if not name.endswith(SOURCE_SUFFIXES):
                        continue
                    source = os.path.join(directory, name)
                    relative = os.path.relpath(source, root)
                    own = layer_of(relative, flat)
                    if own is None or flat[own] is not folders:
                        continue  # a folder nested here with a row of its own is checked by that row
                    own_table, own_row, own_folders = rows[own]
                    with open(source, encoding="utf-8", errors="replace") as text:
                        for number, line in enumerate(text, 1):
                            match = INCLUDE.match(line)
                            if not match:
                                continue
                            quoted = match.group(1) is not None
                            name = match.group(1) if quoted else match.group(2)
                            targets = [layer_of(path, flat) for path in resolve(root, source, name, quoted)
                                       if not path.startswith("../")]
                            target = next((t for t in targets if t is not None), None)
                            if target is None:
                                continue
                            table, row, target_folders = rows[target]
                            program_uses_library = own_table == 0 and own_row == 0 and table > 0
                            own_folder = folder_of(relative.replace(os.sep, "/"), own_folders) or own_folders[0]
                            target_path = next(p for p in resolve(root, source, name, quoted)
                                               if layer_of(p, flat) == target)
                            target_folder = folder_of(target_path, target_folders) or target_folders[0]
                            beside = table == own_table and row == own_row and target_folder != own_folder
                            if ((table == own_table and row > own_row) or program_uses_library or
                                    (table == own_table and row == own_row and not beside)):
                                continue
                            where = "beside" if beside else "below"
                            print(f"{relative}:{number}: includes {name}: {target_folder}/ is not "
                                  f"{where} {own_folder}/ in the README's source layout"
                                  if not beside else
                                  f"{relative}:{number}: includes {name}: {target_folder}/ stands beside "
                                  f"{own_folder}/ in the README's source layout, not below it")
                            problems += 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(check(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
