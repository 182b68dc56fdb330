#!/usr/bin/env bash
# Modules (a name.h and name.cpp in one folder) that include each other cannot be
# understood, tested or moved one at a time; this fails naming each cycle among them.
set -euo pipefail
cd "$(dirname "$0")/.."

exec python3 - <<'PY'
import os, re, subprocess, sys
from collections import defaultdict

TOPS = ["src", "common", "kit", "tests", "fuzz", "bench"]
# Tracked files and new ones git does not ignore, so a check before a commit sees them too.
listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", "--"] + TOPS,
                        check=True, capture_output=True, text=True).stdout.splitlines()
files = sorted({f for f in listed if f.endswith((".h", ".cpp")) and os.path.isfile(f)})
headers = {f for f in files if f.endswith(".h")}

# kalvrex_library(NAME PREFIX p ...) in folder F makes "p/x.h" stand for F/x.h.
roots = {}
for f in listed:
    if os.path.basename(f) == "CMakeLists.txt" and os.path.isfile(f):
        text = open(f, encoding="utf-8").read()
        for prefix in re.findall(r"kalvrex_library\(\s*\S+\s+PREFIX\s+(\S+)", text):
            roots[prefix] = os.path.dirname(f)

def resolve(including, name):
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
    if beside in headers:
        return beside
    for prefix in sorted(roots, key=len, reverse=True):
        if name.startswith(prefix + "/"):
            there = os.path.normpath(os.path.join(roots[prefix], name[len(prefix) + 1:]))
            if there in headers:
                return there
    return None  # a system header, or one this tree does not hold

def module(path):
    return os.path.splitext(path)[0]

include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
needs = defaultdict(dict)  # module -> {module it includes: the first line that does}
for f in files:
    with open(f, encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            m = include.match(line)
            target = m and resolve(f, m.group(1))
            if target and module(target) != module(f):
                needs[module(f)].setdefault(module(target), "%s:%d" % (f, number))
modules = sorted({module(f) for f in files})

# Tarjan's strongly connected parts, without recursion: each part of more
# than one module holds at least one cycle.
order, low, on_stack, stack, knots = {}, {}, set(), [], []
for root in modules:
    if root in order:
        continue
    order[root] = low[root] = len(order)
    stack.append(root); on_stack.add(root)
    work = [(root, iter(sorted(needs[root])))]
    while work:
        node, ahead = work[-1]
        for w in ahead:
            if w not in order:
                order[w] = low[w] = len(order)
                stack.append(w); on_stack.add(w)
                work.append((w, iter(sorted(needs[w]))))
                break
            if w in on_stack:
                low[node] = min(low[node], order[w])
        else:
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == order[node]:
                part = []
                while not part or part[-1] != node:
                    part.append(stack.pop()); on_stack.discard(part[-1])
                if len(part) > 1:
                    knots.append(sorted(part))

def shortest_cycle(start, part):
    inside, came, queue = set(part), {start: None}, [start]
    for v in queue:
        for w in sorted(needs[v]):
            if w == start:
                path = [v]
                while came[path[-1]] is not None:
                    path.append(came[path[-1]])
                return path[::-1] + [start]
            if w in inside and w not in came:
                came[w] = v
                queue.append(w)

if not knots:
    print("check-include-cycles: ok, %d modules, no include cycle" % len(modules))
    sys.exit(0)
print("check-include-cycles: %d include cycle(s) among %d modules:" % (len(knots), len(modules)))
for part in sorted(knots):
    cycle = shortest_cycle(part[0], part)
    print("  " + " -> ".join(cycle))
    for a, b in zip(cycle, cycle[1:]):
        print("    %s includes %s" % (needs[a][b], b))
    # A knot with more includes than modules holds more than this one cycle.
    if sum(len(set(needs[v]) & set(part)) for v in part) > len(part):
        print("    and other cycles among: " + ", ".join(part))
sys.exit(1)
PY
