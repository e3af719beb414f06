#!/usr/bin/env python3
"""The floor plan of the back end, checked: core < db < cmd < modules < app and platform < bin.

A source under src/ may include headers of its own floor and of the floors below it, never of a floor
above; a library target may link only targets of its own floor or below, and no set of targets may link
each other in a cycle. The include rule reads the quoted includes of src/; the link rule reads the graph
CMake wrote at configure time (cmake/link_graph.cmake). Known violations sit in an allow-list that may
only shrink: an entry that no longer matches anything is an error too, so a fix must remove it.
"""

import argparse
import re
import sys
from pathlib import Path

FLOOR_NAMES = ["core", "db", "cmd", "modules", "app and platform", "bin"]

# Longest prefix wins. Paths are relative to src/, as the includes are written.
PATH_FLOORS = {
    "core/": 0,
    "db/": 1,
    "cmd/": 2,
    "modules/": 3,
    "app/": 4,
    "platform/": 4,
    "bin/": 5,
}

# Library and program targets by name; targets that match none (tests, tools) are not checked.
TARGET_FLOORS = [
    (re.compile(r"^varno_core$"), 0),
    (re.compile(r"^varno_db$"), 1),
    (re.compile(r"^varno_command$"), 2),
    (re.compile(r"^varno_mod_\w+$"), 3),
    (re.compile(r"^varno_(app|platform|assets|headless|os)$"), 4),
    (re.compile(r"^(varno|samplefill|varno_samplefill)$"), 5),
]

INCLUDE_RE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}


def path_floor(rel):
    best = None
    for prefix, floor in PATH_FLOORS.items():
        if rel.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, floor)
    return None if best is None else best[1]


def target_floor(name):
    for pattern, floor in TARGET_FLOORS:
        if pattern.match(name):
            return floor
    return None


def include_violations(src):
    """Lines "include <file> -> <header>" for every include that climbs to a higher floor."""
    found = set()
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        rel = path.relative_to(src).as_posix()
        own = path_floor(rel)
        if own is None:
            continue
        for header in INCLUDE_RE.findall(path.read_text(encoding="utf-8", errors="replace")):
            other = path_floor(header)
            if other is not None and other > own:
                found.add(f"include src/{rel} -> {header}")
    return found


def read_links(links_file):
    graph = {}
    for line in links_file.read_text(encoding="utf-8").splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        target, _, deps = line.partition(":")
        graph[target.strip()] = deps.split()
    return graph


def cycles(graph):
    """Strongly connected components of more than one target (or a target linking itself), Tarjan's way."""
    index, low, on_stack, stack, out = {}, {}, set(), [], []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for dep in graph.get(node, []):
            if dep not in graph:
                continue
            if dep not in index:
                visit(dep)
                low[node] = min(low[node], low[dep])
            elif dep in on_stack:
                low[node] = min(low[node], index[dep])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1 or node in graph.get(node, []):
                out.append(sorted(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return out


def link_violations(graph):
    found = set()
    for target, deps in graph.items():
        own = target_floor(target)
        for dep in deps:
            other = target_floor(dep)
            if own is not None and other is not None and other > own:
                found.add(f"link {target} -> {dep}")
    for component in cycles(graph):
        found.add("cycle " + " ".join(component))
    return found


def read_allow(allow_file):
    if allow_file is None or not allow_file.exists():
        return set()
    entries = set()
    for line in allow_file.read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            entries.add(" ".join(line.split()))
    return entries


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--src", type=Path, required=True, help="the src/ folder")
    parser.add_argument("--links", type=Path, required=True, help="the link graph CMake wrote")
    parser.add_argument("--allow", type=Path, help="known violations, one a line")
    args = parser.parse_args(argv)

    found = include_violations(args.src) | link_violations(read_links(args.links))
    allowed = read_allow(args.allow)
    new = sorted(found - allowed)
    stale = sorted(allowed - found)
    for line in new:
        print(f"floor plan broken: {line}")
    for line in stale:
        print(f"allow-list entry no longer needed, remove it: {line}")
    if new or stale:
        print(f"floors, lowest first: {' < '.join(FLOOR_NAMES)}")
        return 1
    print(f"floor plan kept ({len(allowed)} known violations allowed)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
