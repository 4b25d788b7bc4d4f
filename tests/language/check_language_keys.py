#!/usr/bin/env python3
"""Checks that the shipped language files hold every text the code asks for.

Arguments: the src/ folder, the data/Language folder, and the file of keys made
at run time (run_time_keys.txt beside this script).

- Both shipped files (English.lng, "Chinese (Simplified).lng") have the same
  sections and keys, every key has a Caption, and a caption's %1, %2 ... are the
  same in both files.
- Every section and key the sources look up exists in both files. A lookup is a
  call of LookupText, LookupTexts or Tr, or of a function that passes its own
  parameter on to one of them (found in the sources, so wrappers of wrappers
  count too). A key given as a literal is taken as it is; a key that is the
  objectName of a control passed in is the control's name (controls keep their
  design names). Any other key made at run time must be listed in the run-time
  key file, which names where its keys are written.
Prints every problem and exits 1 when there is one."""
import os
import re
import sys
import xml.etree.ElementTree as ET

LANGUAGE_FILES = ['English.lng', 'Chinese (Simplified).lng']
PLACEHOLDER = re.compile(r'%\d')
IDENT = re.compile(r'^[A-Za-z_]\w*$')
STRING = re.compile(r'^(?:u8|L)?"((?:[^"\\]|\\.)*)"$')
CONSTANT = re.compile(r'\bconst(?:expr)?\b[^;=(){}]*?\b(\w+)\s*(?:\[\])?\s*=\s*"((?:[^"\\]|\\.)*)"\s*;')


def strip_comments(text):
  """Blanks out comments, keeping strings, characters and line numbers."""
  out = []
  i, n = 0, len(text)
  while i < n:
    c = text[i]
    if c == '/' and i + 1 < n and text[i + 1] == '/':
      j = text.find('\n', i)
      j = n if j < 0 else j
      out.append(' ' * (j - i))
      i = j
    elif c == '/' and i + 1 < n and text[i + 1] == '*':
      j = text.find('*/', i + 2)
      j = n if j < 0 else j + 2
      out.append(re.sub(r'[^\n]', ' ', text[i:j]))
      i = j
    elif c in '"\'':
      j = i + 1
      while j < n and text[j] != c:
        j += 2 if text[j] == '\\' else 1
      out.append(text[i:j + 1])
      i = j + 1
    else:
      out.append(c)
      i += 1
  return ''.join(out)


def split_args(text, start):
  """The arguments of the call whose '(' is at start, and the end of the call."""
  args, depth, i, begin = [], 0, start, start + 1
  while i < len(text):
    c = text[i]
    if c in '"\'':
      j = i + 1
      while j < len(text) and text[j] != c:
        j += 2 if text[j] == '\\' else 1
      i = j
    elif c in '([{':
      depth += 1
    elif c in ')]}':
      depth -= 1
      if depth == 0:
        args.append(text[begin:i].strip())
        return args, i
    elif c == ',' and depth == 1:
      args.append(text[begin:i].strip())
      begin = i + 1
    i += 1
  return args, len(text)


def line_of(text, pos):
  return text.count('\n', 0, pos) + 1


def param_names(params):
  names = []
  for p in split_args('(' + params + ')', 0)[0]:
    p = p.split('=')[0].strip()
    m = re.search(r'(\w+)\s*$', p)
    names.append(m.group(1) if m and (' ' in p or '*' in p or '&' in p) else None)
  return names


def functions(text):
  """(name, parameter names, body start, body end) of every function and lambda."""
  found = []
  for m in re.finditer(r'(?:\b(\w+)(?:::\w+)?|\bauto\s+(\w+)\s*=\s*\[[^\]]*\])\s*\(([^()]*)\)\s*(?:const\s*)?'
                       r'(?:->[^{;]*)?\{', text):
    name = m.group(1) or m.group(2)
    if name in ('if', 'for', 'while', 'switch', 'catch', 'return'):
      continue
    if m.group(1) and '::' in m.group(0)[:m.start(3) - m.start()]:
      name = re.match(r'\w+::(\w+)', m.group(0)).group(1)
    open_at = m.end() - 1
    _, close = split_args(text, open_at)
    found.append((name, param_names(m.group(3)), open_at, close))
  return found


def enclosing(funcs, pos):
  best = None
  for f in funcs:
    if f[2] < pos < f[3] and (best is None or f[2] > best[2]):
      best = f
  return best


class Source:

  def __init__(self, path, rel):
    self.rel = rel
    with open(path, encoding='utf-8') as f:
      self.text = strip_comments(f.read())
    self.constants = dict(CONSTANT.findall(self.text))
    self.funcs = functions(self.text)


def load_sources(src):
  sources = {}
  for folder, _, files in os.walk(src):
    for f in sorted(files):
      if f.endswith(('.h', '.cpp')):
        path = os.path.join(folder, f)
        rel = os.path.relpath(path, src).replace(os.sep, '/')
        sources[rel] = Source(path, rel)
  return sources


def value_of(expr, source, sources):
  """A literal string, or a constant of this unit (its .cpp and .h), else None."""
  m = STRING.match(expr)
  if m:
    return m.group(1)
  name = re.sub(r'^(?:\w+::)+', '', expr)
  if not IDENT.match(name):
    return None
  stem = source.rel.rsplit('.', 1)[0]
  for rel in (source.rel, stem + '.h', stem + '.cpp'):
    if rel in sources and name in sources[rel].constants:
      return sources[rel].constants[name]
  return None


def object_name_param(expr, params):
  """The parameter whose objectName the expression is."""
  m = re.match(r'^(\w+)\s*(?:->|\.)\s*objectName\(\)', expr)
  if m and m.group(1) in params:
    return params.index(m.group(1))
  return None


def analyse(sources, listed):
  """Every (section, key, file, line) looked up, and the run-time keys left."""
  # name -> (section: str or ('param', i), key index, key kind, scope file stem or None)
  lookups = {'Tr': [(('param', 0), 1, 'text', None)], 'LookupTexts': [(('param', 0), 1, 'text', None)],
             'LookupText': [(('param', 1), 2, 'text', None)]}
  found, dynamic = set(), set()
  changed = True
  while changed:
    changed = False
    found, dynamic = set(), set()
    for rel, source in sources.items():
      text = source.text
      stem = rel.rsplit('.', 1)[0]
      for name, forms in list(lookups.items()):
        for m in re.finditer(r'(?<![\w.>:])' + name + r'\s*\(', text):
          before = text[max(0, m.start() - 40):m.start()]
          if re.search(r'(?:[\w>&*]\s+|::)$', before) and not re.search(r'\breturn\s+$|[=(,]\s*$', before):
            continue  # a declaration or definition, not a call
          args, _ = split_args(text, m.end() - 1)
          for section_form, key_index, kind, scope in forms:
            if scope is not None and scope != stem:
              continue
            if len(args) <= key_index:
              continue
            func = enclosing(source.funcs, m.start())
            params = func[1] if func else []
            if isinstance(section_form, tuple):
              sec_expr = args[section_form[1]] if len(args) > section_form[1] else ''
              section = value_of(sec_expr, source, sources)
              section_param = params.index(sec_expr) if sec_expr in params else None
            else:
              section, section_param = section_form, None
            key_expr = args[key_index]
            line = line_of(text, m.start())
            if kind == 'object':
              # The control's name, unless the control is chosen at run time.
              key = key_expr if IDENT.match(key_expr) and (rel, key_expr) not in listed else None
              key_param = params.index(key_expr) if key_expr in params else None
              key_kind = 'object' if key_param is not None else None
            else:
              key = value_of(key_expr, source, sources)
              key_param = params.index(key_expr) if key_expr in params else None
              key_kind = 'text'
              if key is None and key_param is None:
                obj = object_name_param(key_expr, params)
                if obj is not None:
                  key_param, key_kind = obj, 'object'
            if key_param is not None and func and (section is not None or section_param is not None):
              # A wrapper: its callers name the key (and maybe the section).
              form = (section if section_param is None else ('param', section_param), key_param, key_kind,
                      None if section_param is not None else stem)
              if form not in lookups.setdefault(func[0], []):
                lookups[func[0]].append(form)
                changed = True
              continue
            if section is None or key is None:
              if key_param is None and section_param is None:
                dynamic.add((rel, key_expr, section, line))
              continue
            found.add((section, key, rel, line))
  return found, dynamic


def read_run_time_keys(path, sources, src):
  """{(file, key expression): [(section, key)]} from the run-time key file."""
  listed = {}
  problems = []
  with open(path, encoding='utf-8') as f:
    for number, raw in enumerate(f, 1):
      line = raw.strip()
      if not line or line.startswith('#'):
        continue
      parts = line.split(' | ', 3)
      if len(parts) != 4:
        problems.append(f'{path}:{number}: expected "file | key expression | section | pattern"')
        continue
      rel, expr, section, pattern = (p.strip() for p in parts)
      keys = []
      files = [r for r in sources if re.fullmatch(rel.replace('*', '[^/]*'), r)]
      for r in files:
        with open(os.path.join(src, r), encoding='utf-8') as src_file:
          for m in re.finditer(pattern, strip_comments(src_file.read())):
            keys += [g for g in m.groups() if g][:1]
      if not keys:
        problems.append(f'{path}:{number}: the pattern finds no key in {rel}')
      listed.setdefault((files[0] if files else rel, expr), []).extend((section, k) for k in keys)
  return listed, problems


def language_keys(path):
  root = ET.parse(path).getroot()
  keys, seen = {}, set()
  for section in root:
    if section.tag in seen:
      continue  # only the first section of a name is read
    seen.add(section.tag)
    for key in section:
      caption = key.find('Caption')
      keys.setdefault((section.tag, key.tag), (caption.text or '') if caption is not None else None)
  return keys


def main(src, language_folder, run_time_file):
  problems = []
  files = {}
  for name in LANGUAGE_FILES:
    files[name] = language_keys(os.path.join(language_folder, name))
  first, second = (files[n] for n in LANGUAGE_FILES)
  for mine, other, mine_name, other_name in ((first, second, *LANGUAGE_FILES), (second, first,
                                                                               *LANGUAGE_FILES[::-1])):
    for key in sorted(set(mine) - set(other)):
      problems.append(f'{key[0]}/{key[1]} is in {mine_name} but not in {other_name}')
  for key in sorted(set(first) & set(second)):
    for name in LANGUAGE_FILES:
      if files[name][key] is None:
        problems.append(f'{key[0]}/{key[1]} has no Caption in {name}')
    if first[key] is not None and second[key] is not None:
      if sorted(PLACEHOLDER.findall(first[key])) != sorted(PLACEHOLDER.findall(second[key])):
        problems.append(f'{key[0]}/{key[1]}: the files fill in different placeholders '
                        f'({" ".join(sorted(PLACEHOLDER.findall(first[key])))} and '
                        f'{" ".join(sorted(PLACEHOLDER.findall(second[key])))})')

  sources = load_sources(src)
  listed, listed_problems = read_run_time_keys(run_time_file, sources, src)
  found, dynamic = analyse(sources, listed)
  problems += listed_problems
  used = set()
  for rel, expr, section, line in sorted(dynamic, key=lambda d: (d[0], d[3])):
    entry = listed.get((rel, expr))
    if entry is None:
      problems.append(f'{rel}:{line}: the key {expr} is made at run time; list where its keys are written in '
                      f'{os.path.basename(run_time_file)}')
      continue
    used.add((rel, expr))
    for sec, key in entry:
      found.add((sec, key, rel, line))
  for rel, expr in sorted(set(listed) - used):
    problems.append(f'{os.path.basename(run_time_file)}: {rel} | {expr} is no longer looked up there')
  for section, key, rel, line in sorted(found):
    for name in LANGUAGE_FILES:
      if (section, key) not in files[name]:
        problems.append(f'{rel}:{line}: {section}/{key} is not in {name}')
  for p in problems:
    print(p)
  print(f'{len(set((s, k) for s, k, _, _ in found))} keys looked up, {len(first)} keys in each file')
  return 1 if problems else 0


if __name__ == '__main__':
  if len(sys.argv) != 4:
    print('usage: check_language_keys.py SRC LANGUAGE_FOLDER RUN_TIME_KEYS', file=sys.stderr)
    sys.exit(2)
  sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3]))
