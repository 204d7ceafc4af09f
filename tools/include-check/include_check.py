#!/usr/bin/env python3
"""Checks that each library includes only from the folders its row of the Libraries table in
docs/architecture.md allows, so that no include arrow runs back up the stack.

    tools/include-check/include_check.py --libraries FILE --table docs/architecture.md --root DIR

FILE is written by CMake at configure time (cmake/IncludeCheck.cmake), one library a line:
name, its CMake folder and its sources, tab-separated, the sources ';'-separated. A library's
folders are those of its sources; a header there belongs to the library whose source has the
same stem, else to every library of its folder. A library may include from its own folders and
from what its row names: a folder ("platform/", not the folders below it) or one header
("daemon/settings.h"). Prints each include that is not allowed and exits 1 on any.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
HEADER_SUFFIXES = ('.h', '.hpp')
SOURCE_SUFFIXES = ('.c', '.cc', '.cpp') + HEADER_SUFFIXES


class Library:
    def __init__(self, name, sources):
        self.name = name
        self.sources = sources        # relative to the root
        self.folders = sorted({folder_of(source) for source in sources})


class Row:
    def __init__(self, names, folders, allowed, line):
        self.names = names
        self.folders = folders        # folders end in '/', relative to the root
        self.allowed = allowed        # folders as above, and single headers
        self.line = line


def folder_of(path):
    folder = os.path.dirname(path)
    return folder + '/' if folder else ''


def folders_in(cell):
    return sorted(f if f.endswith('/') else f + '/' for f in re.findall(r'`([^`]+)`', cell))


def read_libraries(path, root):
    """The project's own libraries that have sources under the root."""
    libraries = []
    with open(path, encoding='utf-8') as listing:
        for line in listing:
            fields = line.rstrip('\n').split('\t')
            if len(fields) != 3:
                continue
            name, source_dir, sources = fields
            paths = []
            for source in filter(None, sources.split(';')):
                full = os.path.normpath(os.path.join(source_dir, source))
                relative = os.path.relpath(full, root)
                if relative.startswith('..') or not relative.endswith(SOURCE_SUFFIXES):
                    continue
                if os.path.isfile(full):
                    paths.append(relative)
            if paths:
                libraries.append(Library(name, paths))
    return libraries


def read_table(path):
    """The rows of the table under the "## Libraries" heading, by library name."""
    with open(path, encoding='utf-8') as doc:
        lines = doc.read().split('\n')
    rows = {}
    columns = None
    in_section = False
    for number, line in enumerate(lines, 1):
        if line.startswith('## '):
            in_section = line.strip() == '## Libraries'
            continue
        if not in_section or not line.startswith('|'):
            continue
        cells = [cell.strip() for cell in line.strip().strip('|').split('|')]
        if columns is None:
            columns = cells
            continue
        if set(''.join(cells)) <= set('-: '):
            continue
        cell = dict(zip(columns, cells))
        names = re.findall(r'`([^`]+)`', cell.get('Library', ''))
        row = Row(names, folders_in(cell.get('Folder', '')),
                  re.findall(r'`([^`]+)`', cell.get('Includes from', '')), number)
        for name in names:
            rows[name] = row
    if columns is None or 'Includes from' not in columns:
        raise SystemExit('include-check: %s has no Libraries table with an "Includes from" column'
                         % path)
    return rows


def included_path(include, file_path, root):
    """The header an include names, relative to the root: a path that exists beside the
    including file is found there first, as the compiler does."""
    beside = os.path.normpath(os.path.join(os.path.dirname(file_path), include))
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    return os.path.normpath(include)


def files_by_library(libraries, root):
    """Each checked file with the libraries it belongs to."""
    owners = {}
    for library in libraries:
        for source in library.sources:
            owners.setdefault(source, []).append(library)
    by_folder = {}
    for library in libraries:
        for folder in library.folders:
            by_folder.setdefault(folder, []).append(library)
    for folder, members in by_folder.items():
        directory = os.path.join(root, folder)
        for entry in sorted(os.listdir(directory)):
            path = folder + entry
            if not entry.endswith(HEADER_SUFFIXES) or path in owners:
                continue
            stem = os.path.splitext(entry)[0]
            same_stem = [library for library in members
                         if any(os.path.splitext(s)[0] == folder + stem for s in library.sources)]
            owners[path] = same_stem or members
    return owners


def check(libraries, rows, root):
    """The problems found, one line each."""
    problems = []
    for library in libraries:
        row = rows.get(library.name)
        if row is None:
            problems.append('library %s (%s) has no row in the Libraries table'
                            % (library.name, ' '.join(library.folders)))
        elif row.folders != library.folders:
            problems.append('library %s sits in %s, its row (line %d) says %s'
                            % (library.name, ' '.join(library.folders), row.line,
                               ' '.join(row.folders) or 'nothing'))
    seen_rows = {id(row): row for row in rows.values()}
    for row in seen_rows.values():
        for allowed in row.allowed:
            exists = os.path.isdir if allowed.endswith('/') else os.path.isfile
            if not exists(os.path.join(root, allowed)):
                problems.append('the row of %s (line %d) allows %s, which does not exist'
                                % (', '.join(row.names), row.line, allowed))
    if problems:
        return problems
    for path, owners in sorted(files_by_library(libraries, root).items()):
        allowed = set()
        for library in owners:
            allowed.update(library.folders)
            allowed.update(rows[library.name].allowed)
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header = included_path(match.group(1), path, root)
                if folder_of(header) not in allowed and header not in allowed:
                    problems.append('%s:%d: "%s": %s may not include from %s'
                                    % (path, number, match.group(1),
                                       ', '.join(library.name for library in owners),
                                       folder_of(header) or 'the top folder'))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--libraries', required=True)
    parser.add_argument('--table', required=True)
    parser.add_argument('--root', required=True)
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    problems = check(read_libraries(args.libraries, root), read_table(args.table), root)
    for problem in problems:
        print('include-check: ' + problem)
    if problems:
        print('include-check: see the Libraries table in docs/architecture.md for what each '
              'library may include from')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
