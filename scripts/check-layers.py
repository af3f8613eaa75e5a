#!/usr/bin/env python3
"""Checks that the folders under src/ are the libraries and depend only downward.

For each folder: every project header its sources include (with quotes or angle brackets)
belongs to the folder itself or to a library the folder's CMakeLists.txt links directly; every
strativo_* library it links is one it includes from; all of them come earlier in the top
CMakeLists.txt's order of libraries; and its include directories are its own folder (and its
build folder) only. Prints each violation and exits 1 if there is any.

--self-test: plants one violation of each kind in a copy of the tree and checks that each is
reported.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def self_test(top):
    plants = [
        ('src/base/FileIO.cpp', '#include "TxIniFiles.h"\n', 'includes TxIniFiles.h'),
        ('src/cli/CalcProgram.cpp', '#include <TxFields.h>\n', 'includes TxFields.h'),
        ('src/calc/WallCalc.cpp', '#include "../ui/TxFmtEdit.h"\n', 'includes ../ui/TxFmtEdit.h'),
        ('src/units/CMakeLists.txt', 'target_link_libraries(strativo_units PUBLIC strativo_calc)\n',
         'comes after it'),
        ('src/base/CMakeLists.txt',
         'target_include_directories(strativo_base PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/../ini)\n',
         'include directory'),
    ]
    failed = 0
    for path, line, expected in plants:
        with tempfile.TemporaryDirectory() as tmp:
            shutil.copytree(os.path.join(top, 'src'), os.path.join(tmp, 'src'))
            shutil.copy(os.path.join(top, 'CMakeLists.txt'), tmp)
            with open(os.path.join(tmp, path), 'a') as f:
                f.write(line)
            run = subprocess.run([sys.executable, __file__, tmp], capture_output=True, text=True)
            if run.returncode != 1 or expected not in run.stdout:
                print('not reported: %s in %s (exit %d: %s)' % (line.strip(), path, run.returncode,
                                                                 run.stdout.strip()))
                failed += 1
    clean = subprocess.run([sys.executable, __file__, top], capture_output=True, text=True)
    if clean.returncode != 0:
        print('the tree itself: ' + clean.stdout.strip())
        failed += 1
    print('%d planted violations, %d not reported' % (len(plants), failed))
    sys.exit(1 if failed else 0)


if len(sys.argv) > 1 and sys.argv[1] == '--self-test':
    self_test(os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), '..')))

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
            text = open(path, errors='replace').read()
            for header in re.findall(r'^\s*#\s*include\s*["<]([^">]+)[">]', text, re.M):
                home = owner.get(os.path.basename(header))
                if home is None or home == folder:
                    continue
                included.add(home)
                if home not in links:
                    problems.append('%s includes %s from src/%s, which src/%s does not link'
                                    % (os.path.relpath(path, top), header, home, folder))
    for block in re.findall(r'target_include_directories\(([^)]*)\)', cmake):
        for word in block.split()[1:]:
            if word in ('PUBLIC', 'PRIVATE', 'INTERFACE', 'BEFORE', 'AFTER', 'SYSTEM'):
                continue
            if word not in ('${CMAKE_CURRENT_SOURCE_DIR}', '${CMAKE_CURRENT_BINARY_DIR}'):
                problems.append('src/%s has the include directory %s, not its own folder'
                                % (folder, word))
    for dep in sorted(links - included):
        problems.append('src/%s links src/%s but includes nothing from it' % (folder, dep))
    for dep in sorted(links):
        if order.index(dep) > order.index(folder):
            problems.append('src/%s depends on src/%s, which comes after it' % (folder, dep))

for p in problems:
    print(p)
sys.exit(1 if problems else 0)
