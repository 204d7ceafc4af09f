#!/usr/bin/env python3
"""The include check on a tiny tree of its own: a low library, a higher one, a shared folder,
and what each may include; each case plants one change and says what the check must answer."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_check  # noqa: E402

TABLE = '''# Fixture

## Libraries

| Library | Folder | What | Includes from |
|---|---|---|---|
| `low` | `low/` | the bottom | - |
| `mid_a`, `mid_b` | `mid/` | two libraries in one folder | `low/` |
| `top` | `top/` | uses a header of mid only | `low/`, `mid/config.h` |
| `gen` | `low/gen/` | a folder below low | - |

## After
| Library | Folder | What | Includes from |
|---|---|---|---|
| `top` | `elsewhere/` | not the Libraries table | - |
'''

# The tree every case starts from: it passes the check.
FILES = {
    'low/log.cpp': '#include "low/log.h"\n',
    'low/log.h': '#pragma once\n',
    'low/gen/table.cpp': '#include "table.h"\n',
    'low/gen/table.h': '#pragma once\n',
    'mid/a.cpp': '#include "mid/a.h"\n#include "low/log.h"\n',
    'mid/a.h': '#pragma once\n',
    'mid/b.cpp': '#include "mid/b.h"\n',
    'mid/b.h': '#pragma once\n#include <vector>\n',
    'mid/config.h': '#pragma once\n',
    'mid/internal.h': '#pragma once\n',
    'top/main.cpp': '#include "top/main.h"\n#include "mid/config.h"\n#include "low/log.h"\n',
    'top/main.h': '#pragma once\n',
}
# Each library's CMake folder and its sources there, as cmake/IncludeCheck.cmake lists them.
LIBRARIES = {
    'low': ('low', ['log.cpp']),
    'gen': ('low/gen', ['table.cpp']),
    'mid_a': ('mid', ['a.cpp']),
    'mid_b': ('mid', ['b.cpp']),
    'top': ('top', ['main.cpp']),
}


def run_check(files, libraries, table):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), 'w') as f:
                f.write(text)
        listing = os.path.join(root, 'libraries.txt')
        with open(listing, 'w') as f:
            for name, (folder, sources) in libraries.items():
                f.write('%s\t%s\t%s\n' % (name, os.path.join(root, folder), ';'.join(sources)))
        doc = os.path.join(root, 'architecture.md')
        with open(doc, 'w') as f:
            f.write(table)
        return include_check.check(include_check.read_libraries(listing, root),
                                   include_check.read_table(doc), root)


class IncludeCheck(unittest.TestCase):
    def test_the_fixture_tree_passes(self):
        self.assertEqual(run_check(FILES, LIBRARIES, TABLE), [])

    def test_includes(self):
        # (what, file, line added, the problem's start or None when allowed)
        cases = [
            ('an arrow back up from a source', 'low/log.cpp', '#include "mid/a.h"',
             'low/log.cpp:2: "mid/a.h": low may not include from mid/'),
            ('an arrow back up from a header of the folder', 'low/log.h', '#include "top/main.h"',
             'low/log.h:2: "top/main.h": low may not include from top/'),
            ('a folder allowed by the row', 'mid/b.cpp', '#include "low/log.h"', None),
            ('the one header allowed', 'top/main.h', '#include "mid/config.h"', None),
            ('another header of that folder', 'top/main.cpp', '#include "mid/internal.h"',
             'top/main.cpp:4: "mid/internal.h": top may not include from mid/'),
            ('a folder below an allowed one', 'mid/a.cpp', '#include "low/gen/table.h"',
             'mid/a.cpp:3: "low/gen/table.h": mid_a may not include from low/gen/'),
            ('a header beside the file, named without its folder', 'low/log.cpp', '#include "log.h"',
             None),
            ('a header of the folder with no source of its stem: any library of the folder',
             'mid/internal.h', '#include "low/log.h"', None),
            ('a header goes with the source of its stem', 'mid/b.h', '#include "top/main.h"',
             'mid/b.h:3: "top/main.h": mid_b may not include from top/'),
            ('an include commented out', 'low/log.cpp', '// #include "top/main.h"', None),
            ('system headers', 'low/log.cpp', '#include <top/main.h>', None),
        ]
        for what, path, line, problem in cases:
            with self.subTest(what):
                files = dict(FILES)
                files[path] = files[path] + line + '\n'
                problems = run_check(files, LIBRARIES, TABLE)
                if problem is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertTrue(problems[0].startswith(problem), problems[0])

    def test_the_table_against_the_libraries(self):
        # (what, the table's change, libraries added, the problem's start)
        cases = [
            ('a new library without a row', None, {'new': ('new', ['new.cpp'])},
             'library new (new/) has no row'),
            ('a row with another folder', ('| `low` | `low/` |', '| `low` | `base/` |'), {},
             'library low sits in low/, its row (line 7) says base/'),
            ('a row that allows a folder that is gone', ('`low/`, `mid/config.h`', '`old/`'), {},
             'the row of top (line 9) allows old/, which does not exist'),
            ('a row that allows a header that is gone', ('`mid/config.h`', '`mid/gone.h`'), {},
             'the row of top (line 9) allows mid/gone.h, which does not exist'),
        ]
        for what, change, added, problem in cases:
            with self.subTest(what):
                table = TABLE.replace(*change) if change else TABLE
                libraries = dict(LIBRARIES, **added)
                files = dict(FILES, **{'new/new.cpp': '\n'} if added else {})
                problems = run_check(files, libraries, table)
                self.assertTrue(problems and problems[0].startswith(problem), problems)

    def test_a_library_without_sources_needs_no_row(self):
        libraries = dict(LIBRARIES, headers_only=('low', []))
        self.assertEqual(run_check(FILES, libraries, TABLE), [])


if __name__ == '__main__':
    unittest.main()
