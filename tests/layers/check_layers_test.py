#!/usr/bin/env python3
"""The floor-plan check itself: it must fail on what breaks the plan (an include that climbs, a link that
climbs, a link cycle, an allow-list entry left behind) and pass on the real tree. Every case runs the
script as ctest does, on a folder of its own."""

import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(sys.argv[1])
REAL_SRC = Path(sys.argv[2])
REAL_LINKS = Path(sys.argv[3])
REAL_ALLOW = Path(sys.argv[4])

CLEAN_LINKS = """varno_core:
varno_db: varno_core
varno_command: varno_db
varno_mod_users: varno_command
varno_mod_sales: varno_command varno_mod_users
varno_app: varno_mod_sales varno_mod_users
varno: varno_app
"""


def run(src, links, allow=None):
    cmd = [sys.executable, str(SCRIPT), "--src", str(src), "--links", str(links)]
    if allow is not None:
        cmd += ["--allow", str(allow)]
    done = subprocess.run(cmd, capture_output=True, text=True)
    return done.returncode, done.stdout


class FakeTree:
    """A src/ folder of one-line files, a link graph and an allow-list in a temporary folder."""

    def __init__(self, files, links=CLEAN_LINKS, allow=""):
        self.dir = Path(tempfile.mkdtemp())
        self.src = self.dir / "src"
        for rel, text in files.items():
            path = self.src / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        self.links = self.dir / "links.txt"
        self.links.write_text(links)
        self.allow = self.dir / "allow.txt"
        self.allow.write_text(allow)

    def run(self):
        return run(self.src, self.links, self.allow)

    def close(self):
        shutil.rmtree(self.dir)


CLEAN_FILES = {
    "core/a.h": '#include <string>\n#include "core/b.h"\n',
    "db/pool.h": '#include "core/a.h"\n',
    "cmd/command.h": '#include "db/pool.h"\n',
    "modules/users/service.h": '#include "cmd/command.h"\n#include "modules/sales/records.h"\n',
    "app/run.cpp": '#include "modules/users/service.h"\n#include "platform/shell.h"\n',
    "platform/shell.cpp": '#include "cmd/command.h"\n',
    "bin/varno/main.cpp": '#include "app/run.h"\n',
}


class CheckLayers(unittest.TestCase):
    def test_the_real_tree_keeps_its_plan(self):
        code, out = run(REAL_SRC, REAL_LINKS, REAL_ALLOW)
        self.assertEqual(code, 0, out)

    def test_a_wrong_include_planted_in_a_copy_of_the_real_tree_fails(self):
        with tempfile.TemporaryDirectory() as tmp:
            src = Path(tmp) / "src"
            shutil.copytree(REAL_SRC, src)
            planted = src / "core" / "decimal.h"
            planted.write_text(planted.read_text() + '\n#include "modules/sales/records.h"\n')
            code, out = run(src, REAL_LINKS, REAL_ALLOW)
        self.assertEqual(code, 1, out)
        self.assertIn("floor plan broken: include src/core/decimal.h -> modules/sales/records.h", out)

    def test_cases(self):
        cases = [
            # name, files changed or added, link graph, allow-list, expected code, expected line
            ("clean tree passes", {}, CLEAN_LINKS, "", 0, "floor plan kept"),
            ("db includes the command layer", {"db/pool.cpp": '#include "cmd/command.h"\n'}, CLEAN_LINKS, "", 1,
             "floor plan broken: include src/db/pool.cpp -> cmd/command.h"),
            ("command layer includes a module", {"cmd/state.h": '#  include "modules/users/service.h"\n'},
             CLEAN_LINKS, "", 1, "floor plan broken: include src/cmd/state.h -> modules/users/service.h"),
            ("module includes the assembly", {"modules/sales/x.cpp": '#include "app/run.h"\n'}, CLEAN_LINKS, "", 1,
             "floor plan broken: include src/modules/sales/x.cpp -> app/run.h"),
            ("module includes the platform", {"modules/sales/y.h": '#include "platform/shell.h"\n'}, CLEAN_LINKS,
             "", 1, "floor plan broken: include src/modules/sales/y.h -> platform/shell.h"),
            ("platform includes a program", {"platform/z.cpp": '#include "bin/varno/main.h"\n'}, CLEAN_LINKS, "",
             1, "floor plan broken: include src/platform/z.cpp -> bin/varno/main.h"),
            ("a commented-out include is no include", {"core/c.h": '// #include "db/pool.h"\n'}, CLEAN_LINKS, "",
             0, "floor plan kept"),
            ("modules link each other in a cycle", {},
             CLEAN_LINKS + "varno_mod_catalog: varno_mod_users\nvarno_mod_users: varno_command varno_mod_catalog\n",
             "", 1, "floor plan broken: cycle varno_mod_catalog varno_mod_users"),
            ("three modules in a ring", {},
             CLEAN_LINKS + "varno_mod_a: varno_mod_b\nvarno_mod_b: varno_mod_c\nvarno_mod_c: varno_mod_a\n", "", 1,
             "floor plan broken: cycle varno_mod_a varno_mod_b varno_mod_c"),
            ("the command layer links a module", {}, CLEAN_LINKS + "varno_command: varno_db varno_mod_users\n", "", 1,
             "floor plan broken: link varno_command -> varno_mod_users"),
            ("a known violation on the allow-list passes", {"db/pool.cpp": '#include "cmd/command.h"\n'},
             CLEAN_LINKS, "include src/db/pool.cpp -> cmd/command.h  # until the pool moves\n", 0,
             "floor plan kept (1 known violations allowed)"),
            ("an allow-list entry with nothing left to allow fails", {}, CLEAN_LINKS,
             "include src/db/pool.cpp -> cmd/command.h\n", 1,
             "allow-list entry no longer needed, remove it: include src/db/pool.cpp -> cmd/command.h"),
        ]
        for name, extra, links, allow, want_code, want_line in cases:
            with self.subTest(name):
                tree = FakeTree({**CLEAN_FILES, **extra}, links, allow)
                try:
                    code, out = tree.run()
                finally:
                    tree.close()
                self.assertEqual(code, want_code, out)
                self.assertIn(want_line, out)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
