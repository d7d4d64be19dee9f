#!/usr/bin/env python3
"""Checks the source tree against design/layers.json.

usage: design/check_layers.py [--root DIR]

Prints one line per problem and exits 1 when: a source file is in no part or
in two; a file or folder the layer file lists is missing; an include climbs to
a higher level, crosses within a level without an arrow, follows a "never"
rule, or takes a display header or a display part into a display-free part;
a "known" break no longer occurs; the README's Layout table and the layer file
name different folders. Known breaks are printed as notes. Standard library
only: CI runs it with a bare python3.
"""
import argparse
import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
TABLE_ROW = re.compile(r'^\|\s*`([^`]+/)`\s*\|')


def stem(path):
    return os.path.splitext(path)[0]


class Check:
    def __init__(self, root):
        self.root = root
        with open(os.path.join(root, 'design', 'layers.json'), encoding='utf-8') as f:
            self.layers = json.load(f)
        self.parts = self.layers['parts']
        self.groups = self.layers.get('groups', {})
        self.never = {}
        for a, b, why in self.pairs('never'):
            self.never.setdefault((a, b), why)
        self.arrows = {(a, b) for a, b, _ in self.pairs('arrows')}
        self.problems = []
        self.notes = []
        self.files = []

    def problem(self, text):
        self.problems.append(text)

    def members(self, name):
        """A part, or the parts of a group."""
        return self.groups.get(name, [name])

    def pairs(self, key):
        for rule in self.layers.get(key, []):
            for a in self.members(rule[0]):
                for b in self.members(rule[1]):
                    yield a, b, rule[2] if len(rule) > 2 else ''

    # -- the layer file itself ----------------------------------------------------
    def check_rules(self):
        """False when the file is too broken to check the tree against."""
        exts = tuple(self.layers['sources']['extensions'])
        nlevels = len(self.layers['levels'])
        levels_ok = True
        for name, part in self.parts.items():
            if not isinstance(part.get('level'), int) or not 0 <= part['level'] < nlevels:
                self.problem(f'part {name}: level {part.get("level")} is not one of the {nlevels} levels')
                levels_ok = False
            for entry in part['is']:
                path = os.path.join(self.root, entry)
                if entry.endswith('/'):
                    if not os.path.isdir(path):
                        self.problem(f'missing: folder {entry} of part {name} does not exist')
                elif not entry.endswith(exts):
                    self.problem(f'part {name}: {entry} is not a source file')
                elif not os.path.isfile(path):
                    self.problem(f'missing: file {entry} of part {name} does not exist')
        for group, names in self.groups.items():
            if group in self.parts:
                self.problem(f'group {group} has the name of a part')
            for n in names:
                if n not in self.parts:
                    self.problem(f'group {group}: no part {n}')
        for key in ('arrows', 'never'):
            for rule in self.layers.get(key, []):
                for end in rule[:2]:
                    if end not in self.parts and end not in self.groups:
                        self.problem(f'{key} {rule[0]} -> {rule[1]}: no part or group {end}')
        for a, b in sorted(self.arrows):
            if levels_ok and a in self.parts and b in self.parts:
                if self.parts[b]['level'] > self.parts[a]['level']:
                    self.problem(f'arrow {a} -> {b} climbs from level {self.parts[a]["level"]} '
                                 f'to {self.parts[b]["level"]}')
                if (a, b) in self.never:
                    self.problem(f'arrow {a} -> {b} contradicts a "never" rule')
        for k in self.layers.get('known', []):
            if not k.get('why', '').startswith('to be removed: '):
                self.problem(f'known {k["file"]} -> {k["include"]}: the reason must start "to be removed: "')
        return levels_ok

    # -- which part a file is in ---------------------------------------------------
    def find_sources(self):
        exts = tuple(self.layers['sources']['extensions'])
        skip = set(self.layers['sources']['skip folders'])
        for here, dirs, names in os.walk(self.root):
            rel = os.path.relpath(here, self.root).replace(os.sep, '/')
            rel = '' if rel == '.' else rel + '/'
            # Build folders come and go under many names (build/, build-asan/, ...) at the top.
            dirs[:] = sorted(d for d in dirs if not d.startswith('.') and not (rel == '' and d.startswith('build'))
                             and rel + d + '/' not in skip)
            self.files += [rel + n for n in sorted(names) if n.endswith(exts)]
        self.file_set = set(self.files)

    def parts_of(self, path):
        return sorted({name for name, part in self.parts.items() for entry in part['is']
                       if (path.startswith(entry) if entry.endswith('/') else stem(entry) == stem(path))})

    # -- includes ------------------------------------------------------------------
    def resolve(self, src, kind, name):
        dirs = list(self.layers['include dirs'])
        if kind == '"':
            dirs.insert(0, os.path.dirname(src) + '/' if os.path.dirname(src) else '')
        for d in dirs:
            cand = os.path.normpath(d + name).replace(os.sep, '/')
            if os.path.isfile(os.path.join(self.root, cand)):
                return cand
        return None

    def breaks(self, a, kind, name, target, owner):
        """Why an include of part a is not allowed; empty when it is."""
        pa = self.parts[a]
        if target is None:  # a system header
            if pa.get('display-free') and name.startswith(tuple(self.layers['display headers'])):
                return [f'display-free part {a} takes a display header']
            return []
        if target not in self.file_set:
            return [] if pa.get('test helpers') else [f'{a} reaches outside the source folders']
        if target not in owner:
            return []  # reported as in no part or in two
        b = owner[target]
        if b == a:
            return []
        pb = self.parts[b]
        why = [f'never {a} -> {b}: {self.never[(a, b)]}'] if (a, b) in self.never else []
        if pb['level'] > pa['level']:
            why.append(f'{a} (level {pa["level"]}) climbs to {b} (level {pb["level"]})')
        elif pb['level'] == pa['level'] and (a, b) not in self.arrows:
            why.append(f'{a} -> {b} within level {pa["level"]} without an arrow')
        if pa.get('display-free') and not pb.get('display-free'):
            why.append(f'display-free part {a} reaches {b}, which is not')
        return why

    def check_sources(self):
        owner = {}
        for f in self.files:
            found = self.parts_of(f)
            if not found:
                self.problem(f'unlisted: {f} is in no part')
            elif len(found) > 1:
                self.problem(f'twice: {f} is in {" and ".join(found)}')
            else:
                owner[f] = found[0]
        known = {(k['file'], k['include']): k['why'] for k in self.layers.get('known', [])}
        seen = set()
        for src, a in owner.items():
            with open(os.path.join(self.root, src), encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, name = m.groups()
                    target = self.resolve(src, kind, name)
                    if kind == '"' and target is None:
                        self.problem(f'{src}:{number}: #include "{name}" is no file of the tree')
                        continue
                    why = self.breaks(a, kind, name, target, owner)
                    if not why:
                        continue
                    shown = f'"{name}"' if kind == '"' else f'<{name}>'
                    if (src, name) in known:
                        seen.add((src, name))
                        self.notes.append(f'note: known break {src}:{number}: #include {shown}: '
                                          f'{"; ".join(why)} ({known[(src, name)]})')
                    else:
                        self.problem(f'{src}:{number}: #include {shown}: {"; ".join(why)}')
        for src, name in sorted(set(known) - seen):
            self.problem(f'known break gone: {src} no longer breaks a rule with #include "{name}"; '
                         f'remove it from "known"')

    # -- the README's Layout table ---------------------------------------------------
    def check_readme(self):
        rows, inside = set(), False
        with open(os.path.join(self.root, 'README.md'), encoding='utf-8') as f:
            for line in f:
                if line.startswith('## '):
                    inside = line.strip() == '## Layout'
                elif inside and TABLE_ROW.match(line):
                    rows.add(TABLE_ROW.match(line).group(1))
        mine = {entry.split('/')[0] + '/' for part in self.parts.values() for entry in part['is']}
        mine |= set(self.layers.get('other folders', {}))
        for folder in sorted(mine - rows):
            self.problem(f'README: the Layout table has no row for {folder}')
        for folder in sorted(rows - mine):
            self.problem(f'README: the Layout table row {folder} is not in design/layers.json')

    def run(self):
        if self.check_rules():
            self.find_sources()
            self.check_sources()
            self.check_readme()
        for line in self.notes + self.problems:
            print(line)
        if self.problems:
            print(f'layers: {len(self.problems)} problem(s); design/layers.json says how the tree is layered')
            return 1
        print(f'layers: ok, {len(self.files)} source files in {len(self.parts)} parts, '
              f'{len(self.notes)} known break(s)')
        return 0


def main():
    ap = argparse.ArgumentParser(description='Checks the source tree against design/layers.json.')
    ap.add_argument('--root', default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                    help='the project folder (default: the one this script is in)')
    return Check(ap.parse_args().root).run()


if __name__ == '__main__':
    sys.exit(main())
