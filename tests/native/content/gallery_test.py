#!/usr/bin/env python3
"""The gallery of examples, run into a temporary folder: every example of
content/examples/ gives a picture of the frame's size that is not one flat
colour, and the contact sheet shows each picture under its name.

    gallery_test.py BUILD_DIR
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
BUILD = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(ROOT, "build", "native")
SIZE = (160, 90)


def picture_stats(path):
    """Width, height and the spread of the grey levels (0..1) of a PNG."""
    out = subprocess.run(["identify", "-format", "%m %w %h %[fx:standard_deviation]", path],
                         capture_output=True, text=True, check=True).stdout.split()
    return out[0], int(out[1]), int(out[2]), float(out[3])


class GalleryTest(unittest.TestCase):
    def test_every_example_is_drawn_and_named_on_the_sheet(self):
        names = sorted(f[:-5] for f in os.listdir(os.path.join(ROOT, "content", "examples")) if f.endswith(".json"))
        self.assertTrue(names)
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, os.path.join(ROOT, "tools", "gallery.py"), "--build", BUILD, "--out", out,
                            "--size", "%dx%d" % SIZE], check=True, stdout=subprocess.DEVNULL)
            with open(os.path.join(out, "index.html")) as f:
                sheet = f.read()
            for name in names:
                with self.subTest(example=name):
                    kind, width, height, spread = picture_stats(os.path.join(out, name + ".png"))
                    self.assertEqual((kind, width, height), ("PNG", *SIZE))
                    self.assertGreater(spread, 0.02, "a blank picture")
                    figure = re.search(r'<figure><img src="%s\.png"[^>]*>\s*<figcaption><b>%s</b>' % (name, name),
                                       sheet)
                    self.assertIsNotNone(figure, "the sheet does not show it under its name")
            self.assertEqual(sheet.count("<figure>"), len(names))

    def test_an_unknown_example_is_refused(self):
        with tempfile.TemporaryDirectory() as out:
            run = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "gallery.py"), "--build", BUILD,
                                  "--out", out, "no_such_example"], capture_output=True, text=True)
            self.assertNotEqual(run.returncode, 0)
            self.assertIn("no example no_such_example", run.stderr)
            self.assertFalse(os.path.exists(os.path.join(out, "index.html")))


if __name__ == "__main__":
    unittest.main()
