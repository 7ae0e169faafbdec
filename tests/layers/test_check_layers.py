#!/usr/bin/env python3
"""Cases of the layer check: small trees with a README table, each checked by scripts/check-layers.py."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers.py")

README = """# Tree

## Source layout

| folder | what |
|---|---|
| `app/`, `gui/` | programs side by side |
| `engine/high/` | upper stage |
| `engine/low/` | lower stage |
| `toolbox/` | bottom |

| folder | what |
|---|---|
| `lib/` | library apart |

## After
| `engine/high/` | not a layer row: another section |
"""


def run_tree(files):
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "README.md"), "w") as readme:
            readme.write(README)
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as source:
                source.write(text)
        run = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return run.returncode, run.stdout


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (files, expected status, text the report must hold)
            ({"engine/high/A.cpp": '#include "engine/low/B.h"\n#include "toolbox/T.h"\n#include <vector>\n'}, 0, ""),
            ({"engine/low/B.cpp": '#include "engine/low/B.h"\n#include "B2.h"\n'}, 0, ""),
            ({"app/main.cpp": '#include "engine/high/A.h"\n#include "lib/L.h"\n'}, 0, ""),
            ({"engine/low/B.cpp": '// first\n#include "engine/high/A.h"\n'}, 1,
             "engine/low/B.cpp:2: includes engine/high/A.h"),
            ({"toolbox/T.cpp": '  #  include "app/Commands.h"\n'}, 1, "toolbox/T.cpp:1:"),
            ({"engine/high/A.cpp": '#include "lib/L.h"\n'}, 1, "lib/ is not below engine/high/"),
            ({"lib/L.cpp": '#include "toolbox/T.h"\n'}, 1, "lib/L.cpp:1:"),
            # Includes are resolved to files of the tree before they are judged: relative paths,
            # angled names and ".." inside a path all reach the folder they point into.
            ({"engine/high/A.h": "", "engine/low/B.cpp": '#include "../high/A.h"\n'}, 1,
             "engine/low/B.cpp:1: includes ../high/A.h: engine/high/ is not below engine/low/"),
            ({"engine/low/B.cpp": '#include <engine/high/A.h>\n'}, 1, "engine/low/B.cpp:1:"),
            ({"engine/low/B.cpp": '#include "engine/low/../high/A.h"\n'}, 1, "engine/high/ is not below"),
            ({"engine/low/B.cpp": '#include "../../app/Commands.h"\n'}, 1, "app/ is not below engine/low/"),
            ({"engine/high/A.cpp": '#include "../low/B.h"\n#include <engine/low/B.h>\n#include <vector>\n'}, 0, ""),
            # The two programs of the first row use everything below, never each other.
            ({"gui/W.cpp": '#include "engine/high/A.h"\n#include "lib/L.h"\n#include "gui/V.h"\n'}, 0, ""),
            ({"gui/W.cpp": '#include "app/Commands.h"\n'}, 1, "gui/W.cpp:1: includes app/Commands.h: app/ stands beside gui/"),
            ({"app/main.cpp": '#include "../gui/W.h"\n'}, 1, "app/main.cpp:1: includes ../gui/W.h: gui/ stands beside app/"),
            ({"engine/low/B.cpp": '#include "gui/W.h"\n'}, 1, "gui/ is not below engine/low/"),
            # A file beside the source is found there first, even when root has one of that name.
            ({"engine/low/app/X.h": "", "engine/low/B.cpp": '#include "app/X.h"\n'}, 0, ""),
        ]
        for index, (files, status, text) in enumerate(cases):
            with self.subTest(case=index):
                code, report = run_tree(files)
                self.assertEqual(code, status, report)
                self.assertIn(text, report)


if __name__ == "__main__":
    unittest.main()
