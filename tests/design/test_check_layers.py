#!/usr/bin/env python3
"""design/check_layers.py on a tiny tree: the tree as written passes, and each break of it fails with its line.
The real tree is checked by its own CTest case."""
import copy
import json
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'design', 'check_layers.py')

LAYERS = {
    'sources': {'extensions': ['.h', '.cpp'], 'skip folders': ['tests/']},
    'include dirs': [''],
    'display headers': ['FL/', 'X11/'],
    'levels': ['base', 'window', 'program'],
    'parts': {
        'Core': {'level': 0, 'display-free': True, 'is': ['core/']},
        'Log': {'level': 0, 'is': ['util/Log.cpp']},
        'Gui': {'level': 1, 'is': ['gui/']},
        'App': {'level': 2, 'is': ['app/main.cpp']},
    },
    'groups': {'low': ['Core', 'Log']},
    'arrows': [['Core', 'Log', 'the core logs']],
    'never': [['App', 'low', 'the program goes through the window']],
    'known': [{'file': 'core/Glue.cpp', 'include': 'gui/Window.h', 'why': 'to be removed: glue climbs'}],
    'other folders': {'docs/': 'pictures'},
}

TREE = {
    'core/Maths.h': '#pragma once\n#include <cmath>\n',
    'core/Maths.cpp': '#include "core/Maths.h"\n#include "Maths.h"\n',
    'core/Glue.cpp': '#include "gui/Window.h"\n',
    'util/Log.h': '#pragma once\n',
    'util/Log.cpp': '#include "util/Log.h"\n',
    'gui/Window.h': '#pragma once\n#include <FL/Fl.H>\n#include "core/Maths.h"\n',
    'gui/Window.cpp': '#include "gui/Window.h"\n#include "util/Log.h"\n',
    'app/main.cpp': '#include "gui/Window.h"\n',
    'docs/notes.txt': 'not a source\n',
    'README.md': ('# Tiny\n\n## Layout\n\n| Folder | What |\n|---|---|\n| `core/` | maths |\n| `util/` | log |\n'
                  '| `gui/` | window |\n| `app/` | program |\n| `docs/` | pictures |\n\n## Next\n\n| `stray/` | not layout |\n'),
}


def add(path, text):
    return lambda tree, layers: tree.__setitem__(path, tree.get(path, '') + text)


def write(path, text):
    return lambda tree, layers: tree.__setitem__(path, text)


def list_in(part, entry):
    return lambda tree, layers: layers['parts'][part]['is'].append(entry)


def readme(old, new):
    return lambda tree, layers: tree.__setitem__('README.md', tree['README.md'].replace(old, new))


# (what is done to the tree, a line the checker must print; None: it must pass)
CASES = [
    ('tree as written', [], None),
    ('build folders and tests are no sources', [add('build-x/Stray.cpp', ''), add('tests/Stray.cpp', '')], None),
    ('file in no part', [add('extra/New.cpp', '')], 'unlisted: extra/New.cpp is in no part'),
    ('header in no part', [add('util/Other.h', '')], 'unlisted: util/Other.h is in no part'),
    ('file in two parts', [list_in('Gui', 'core/Maths.cpp')], 'twice: core/Maths.h is in Core and Gui'),
    ('listed file missing', [list_in('App', 'app/Gone.cpp')], 'missing: file app/Gone.cpp of part App'),
    ('listed folder missing', [list_in('App', 'cli/')], 'missing: folder cli/ of part App'),
    ('never rule through a group', [add('app/main.cpp', '#include "util/Log.h"\n')],
     'app/main.cpp:2: #include "util/Log.h": never App -> Log: the program goes through the window'),
    ('climbing include', [add('core/Maths.cpp', '#include "gui/Window.h"\n')],
     'core/Maths.cpp:3: #include "gui/Window.h": Core (level 0) climbs to Gui (level 1)'),
    ('same level without an arrow', [add('util/Log.cpp', '#include "core/Maths.h"\n')],
     'Log -> Core within level 0 without an arrow'),
    ('display header in a display-free part', [add('core/Maths.h', '#include <X11/Xlib.h>\n')],
     'core/Maths.h:3: #include <X11/Xlib.h>: display-free part Core takes a display header'),
    ('display part from a display-free part', [add('core/Maths.cpp', '#include "util/Log.h"\n')],
     'display-free part Core reaches Log, which is not'),
    ('include of no file', [add('gui/Window.cpp', '#include "gui/Gone.h"\n')], '"gui/Gone.h" is no file of the tree'),
    ('known break gone', [write('core/Glue.cpp', '')],
     'known break gone: core/Glue.cpp no longer breaks a rule with #include "gui/Window.h"'),
    ('known break without a reason', [lambda tree, layers: layers['known'][0].update(why='later')],
     'the reason must start "to be removed: "'),
    ('arrow that climbs', [lambda tree, layers: layers['arrows'].append(['Log', 'Gui'])], 'arrow Log -> Gui climbs'),
    ('README without a folder', [readme('| `gui/` | window |\n', '')], 'README: the Layout table has no row for gui/'),
    ('README with a folder the layers lack', [readme('| `docs/` | pictures |\n', '| `docs/` | pictures |\n| `po/` | text |\n')],
     'README: the Layout table row po/ is not in design/layers.json'),
]


def run(tree, layers):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, 'design'))
        with open(os.path.join(root, 'design', 'layers.json'), 'w', encoding='utf-8') as f:
            json.dump(layers, f)
        for path, text in tree.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECKER, '--root', root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        for name, edits, expected in CASES:
            with self.subTest(name):
                tree, layers = dict(TREE), copy.deepcopy(LAYERS)
                for edit in edits:
                    edit(tree, layers)
                code, out = run(tree, layers)
                if expected is None:
                    self.assertEqual(code, 0, out)
                    self.assertIn('note: known break core/Glue.cpp:1: #include "gui/Window.h"', out)
                else:
                    self.assertEqual(code, 1, out)
                    self.assertIn(expected, out)


if __name__ == '__main__':
    unittest.main()
