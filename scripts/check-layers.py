#!/usr/bin/env python3
"""Checks that the folders under src/ are the libraries and depend only downward.

For each folder: every project header its sources include belongs to the folder itself or to a
library the folder's CMakeLists.txt links directly; every strativo_* library it links is one it
includes from; and all of them come earlier in the top CMakeLists.txt's order of libraries.
Prints each violation and exits 1 if there is any.
"""
import os
import re
import sys

top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
src = os.path.join(top, 'src')

cmake_top = open(os.path.join(top, 'CMakeLists.txt')).read()
order = []
for name in ('STRATIVO_CORE_LIBRARIES', 'STRATIVO_GUI_LIBRARIES'):
    m = re.search(r'set\(%s ([^)]*)\)' % name, cmake_top)
    if not m:
        sys.exit('check-layers: %s not found in CMakeLists.txt' % name)
    order += m.group(1).split()

folders = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
problems = []
if sorted(order) != folders:
    problems.append('the libraries in CMakeLists.txt (%s) are not the folders of src/ (%s)'
                    % (' '.join(order), ' '.join(folders)))

owner = {}
for folder in folders:
    for name in os.listdir(os.path.join(src, folder)):
        if name.endswith('.h'):
            if name in owner:
                problems.append('%s is in both src/%s and src/%s' % (name, owner[name], folder))
            owner[name] = folder

# A library target named strativo_<folder> belongs to its folder; strativo_version is the version
# record env builds.
target_folder = {'strativo_' + f: f for f in folders}
target_folder['strativo_version'] = 'env'

for folder in folders:
    cmake = open(os.path.join(src, folder, 'CMakeLists.txt')).read()
    links = set()
    for block in re.findall(r'target_link_libraries\(([^)]*)\)', cmake):
        for word in block.split()[1:]:
            if word in target_folder and target_folder[word] != folder:
                links.add(target_folder[word])
            elif word.startswith('strativo_') and word not in target_folder:
                problems.append('src/%s links %s, which is no folder\'s library' % (folder, word))
    included = set()
    for root, _, names in os.walk(os.path.join(src, folder)):
        for name in names:
            if not name.endswith(('.h', '.cpp', '.in')):
                continue
            path = os.path.join(root, name)
            for header in re.findall(r'^\s*#\s*include\s+"([^"]+)"', open(path, errors='replace').read(), re.M):
                home = owner.get(os.path.basename(header))
                if home is None or home == folder:
                    continue
                included.add(home)
                if home not in links:
                    problems.append('%s includes %s from src/%s, which src/%s does not link'
                                    % (os.path.relpath(path, top), header, home, folder))
    for dep in sorted(links - included):
        problems.append('src/%s links src/%s but includes nothing from it' % (folder, dep))
    for dep in sorted(links):
        if order.index(dep) > order.index(folder):
            problems.append('src/%s depends on src/%s, which comes after it' % (folder, dep))

for p in problems:
    print(p)
sys.exit(1 if problems else 0)
