#!/usr/bin/env python3
"""Checks the include rules of the sources (argument: the src/ folder).

- core never includes Qt, the program (app/) or the library (nubra/);
- a core role folder includes only its own folder and the folders below it;
- the units of core include each other without a circle;
- the library (nubra/) never includes the program (app/).
Prints every broken rule and exits 1 when there is one."""
import os
import re
import sys

CORE_ORDER = ['base', 'xml', 'settings', 'formats', 'store', 'channels', 'net', 'extended', 'sync', 'update', 'reader',
              'desktop']
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def sources(root):
  for folder, _, files in os.walk(root):
    for f in files:
      if f.endswith(('.h', '.cpp')):
        yield os.path.join(folder, f)


def main(src):
  problems = []
  graph = {}
  for path in sources(src):
    rel = os.path.relpath(path, src).replace(os.sep, '/')
    parts = rel.split('/')
    text = open(path, encoding='utf-8', errors='replace').read()
    includes = INCLUDE.findall(text)
    if parts[0] == 'core':
      role = parts[1] if len(parts) > 2 else None
      if role not in CORE_ORDER:
        problems.append(f'{rel}: core sources live in one of the role folders {CORE_ORDER}')
        continue
      unit = 'core/' + role + '/' + os.path.splitext(parts[-1])[0]
      deps = graph.setdefault(unit, set())
      for kind, inc in includes:
        if kind == '<' and (inc.startswith('Q') or inc.startswith('qt')):
          problems.append(f'{rel}: core includes Qt ({inc})')
        if kind != '"':
          continue
        if inc.startswith(('app/', 'nubra/')):
          problems.append(f'{rel}: core includes {inc}')
        elif inc.startswith('core/'):
          other = inc.split('/')
          if len(other) != 3 or other[1] not in CORE_ORDER:
            problems.append(f'{rel}: unknown core include {inc}')
            continue
          if CORE_ORDER.index(other[1]) > CORE_ORDER.index(role):
            problems.append(f'{rel}: {role}/ includes the higher folder {other[1]}/ ({inc})')
          dep = 'core/' + other[1] + '/' + os.path.splitext(other[2])[0]
          if dep != unit:
            deps.add(dep)
        else:
          problems.append(f'{rel}: includes "{inc}"; core sources include "core/<role>/<Unit>.h"')
    elif parts[0] == 'nubra':
      for kind, inc in includes:
        if kind == '"' and inc.startswith('app/'):
          problems.append(f'{rel}: the library includes the program ({inc})')

  # Circles among core units (depth-first search with colours).
  colour = {}
  stack = []

  def visit(u):
    colour[u] = 1
    stack.append(u)
    for d in sorted(graph.get(u, ())):
      if colour.get(d) == 1:
        problems.append('circle: ' + ' -> '.join(stack[stack.index(d):] + [d]))
      elif d not in colour:
        visit(d)
    stack.pop()
    colour[u] = 2

  for u in sorted(graph):
    if u not in colour:
      visit(u)

  for p in problems:
    print(p)
  print(f'{len(graph)} core units checked, {len(problems)} problems')
  return 1 if problems else 0


if __name__ == '__main__':
  sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else 'src'))
